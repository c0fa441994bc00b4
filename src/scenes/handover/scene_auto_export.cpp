/*
 * Shows the automatic sending of calls and keeps its controller alive long enough to finish after
 * the screen closes. Input in the toolbar goes to the controller, whose changed signal makes
 * redraw copy the controller's state back into the widgets. The controller lives in a runner that
 * also acts as its host, passing dialogs and progress on to the screen while there is one.
 * onInitState has to create the runner before the body is built, since building the toolbar uses
 * it unchecked. At the end of the screen the runner detaches itself and deletes itself once the
 * controller has nothing in flight.
 */
#include "scenes/handover/scene_auto_export.h"

#include "app/app_style.h"
#include "app/colors.h"
#include "bridge_client/ferrol_link.h"
#include "core/handover/auto_export_controller.h"
#include "core/home/data_home.h"
#include "core/net/detached_commands.h"
#include "core/handover/man_call_port_conf_controller.h"
#include "core/screen_base/screen_host.h"
#include "core/net/server_transport.h"
#include "core/screen_base/wall_clock.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

namespace tavlin {

namespace {

constexpr int kLongPressMs = 600;

// " 자동전송": a long press shows or hides the hidden switch.
class LongPressLabel final : public QLabel
{
public:
    LongPressLabel(const QString &text, std::function<void()> longPressed, QWidget *parent)
        : QLabel(text, parent), m_longPressed(std::move(longPressed))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_held.start();
        QLabel::mousePressEvent(event);
    }
    // The press is judged on release, without a timer: holding longer than needed does nothing
    // until the button goes up. 600 ms counts as long, 599 ms does not.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // isValid() rules out a release for which no press was timed; the invalidate() below
        // restores that state after each release.
        if (m_held.isValid() && m_held.elapsed() >= kLongPressMs)
            m_longPressed();
        m_held.invalidate();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_longPressed;
    QElapsedTimer m_held;
};

// A switch's box: a tap anywhere on it, its label too, toggles the switch.
class SwitchBox final : public QFrame
{
public:
    explicit SwitchBox(QWidget *parent) : QFrame(parent), m_box(new QCheckBox(this)) {}
    QCheckBox *box() const { return m_box; }

protected:
    // Accepted here so that the press does not travel on to the parent widget, as it would by
    // default.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    // Dragging off the box before letting go cancels the tap. A left click on the check box itself
    // is handled there and does not arrive here, so it does not toggle twice.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_box->click();
    }

private:
    QCheckBox *m_box;
};

// The toolbar's lock: shut while the automatic mode is on, open while it is off.
QPixmap lockPixmap(bool shut)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(primaryIconColor, 2));
    // The shackle: over the body when shut, swung up and aside when open.
    const QRectF shackle = shut ? QRectF(6, 2, 10, 12) : QRectF(10, 0, 10, 12);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
    // ellipse, starting at its right end.
    p.drawArc(shackle, 0, 180 * 16);
    // The right leg goes down from the end of the arc. When shut it runs from (16, 8) to (16, 11),
    // one unit into the body, whose top is at 10, so no gap shows. The left leg is drawn only when
    // shut.
    p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), 11));
    if (shut)
        p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), 11));
    p.setPen(Qt::NoPen);
    p.setBrush(primaryIconColor);
    p.drawRoundedRect(QRectF(3, 10, 16, 11), 2, 2);
    return pixmap;
}

} // namespace

// The chain, its worker runner and its host. The chain's commands go out on their own, so a
// start log or a worker still under way when the screen ends is closed on the server; the
// runner stays until then. Dialogs, notices and the wait overlay are the screen's while it
// lives.
class AutoExportRunner final : public QObject, public ScreenHost
{
public:
    // Starts as a child of the screen. The sign-in state is fetched from the screen's host now,
    // because it is still asked for when the screen is gone.
    explicit AutoExportRunner(AutoExportSceneState *screen)
        : QObject(screen), m_screen(screen), m_signedIn(screen->host().signedInState()), m_ferrol(this),
          m_controller(*this,
                       [this](int programType, ExportWorkerMessage message, QObject *context,
                              Ferrol::Answer answered, Ferrol::Overdue overdue) {
                           return m_ferrol.startExport(programType, std::move(message), context,
                                                       std::move(answered), std::move(overdue));
                       },
                       this)
    {
    }

    AutoExportController &controller() { return m_controller; }

    // The screen ends: stays until what is in flight has been closed.
    void screenEnded()
    {
        // Without this the screen's destruction would delete the runner as its child. m_screen is
        // cleared before onDispose, so that whatever the controller asks of its host from then on
        // finds no screen.
        setParent(nullptr);
        m_screen = nullptr;
        // True means that nothing is left in flight and the runner can go at once; otherwise it
        // waits for the controller's finished signal.
        if (m_controller.onDispose())
            deleteLater();
        else
            connect(&m_controller, &AutoExportController::finished, this, &QObject::deleteLater);
    }

    ServerCommands &commands() override { return m_commands; }
    void notice(const QString &text) override
    {
        if (m_screen)
            m_screen->host().notice(text);
    }
    void alert(const QString &text, Callback<> then) override
    {
        if (m_screen)
            m_screen->host().alert(text, std::move(then).boundTo(this));
    }
    // After the screen has ended the question is not shown and neither answer is called from here,
    // so the controller must not depend on a reply to get finished. The same holds for alert and
    // askChoice.
    void askYesNo(const QString &text, Callback<> yes, Callback<> no) override
    {
        if (m_screen)
            m_screen->host().askYesNo(text, std::move(yes).boundTo(this), std::move(no).boundTo(this));
    }
    void askChoice(const RowChoice &choice, Callback<int> picked, Callback<> none,
                   Callback<> later) override
    {
        if (m_screen)
            m_screen->host().askChoice(choice, std::move(picked).boundTo(this),
                                       std::move(none).boundTo(this),
                                       std::move(later).boundTo(this));
    }
    void holdProgress() override
    {
        if (m_screen)
            m_screen->host().holdProgress();
    }
    void releaseProgress() override
    {
        if (m_screen)
            m_screen->host().releaseProgress();
    }
    HostTimers &timers() override { return m_timers; }
    QDateTime now() const override { return wallNow(); }
    // Works from the local time through the server clock, and passes on an empty result when the
    // clock gives none.
    std::optional<QDateTime> serverNow() const override
    {
        return DataHome::transport().serverClock().at(now());
    }
    ServerClock &serverClock() override { return DataHome::transport().serverClock(); }
    // The rights come from the screen's host and are unknown once the screen has ended, unlike
    // signedInState, which keeps answering.
    std::optional<StaffRights> rights() const override
    {
        return m_screen ? m_screen->host().rights() : std::nullopt;
    }
    SignedIn &signedInState() const override { return m_signedIn; }
    // Work tied to this object lasts as long as the runner, not the screen.
    QObject *life() override { return this; }

private:
    QPointer<AutoExportSceneState> m_screen;
    // Only a reference: the object behind it must outlive the runner, which can itself outlive the
    // screen.
    SignedIn &m_signedIn;
    DetachedCommands m_commands;
    QtNamedTimers m_timers{this};
    Ferrol m_ferrol;
    // Declared last so that it is destroyed first, while the commands, the timers and the Ferrol
    // it works with still exist.
    AutoExportController m_controller;
};

MySceneState *AutoExportScene::createState() const
{
    return new AutoExportSceneState;
}

// Null while there is no runner. The widget handlers ask for the controller at the time of the
// event and skip their work when it is null.
AutoExportController *AutoExportSceneState::controller() const
{
    return m_runner ? &m_runner->controller() : nullptr;
}

void AutoExportSceneState::onInitState()
{
    m_runner = new AutoExportRunner(this);
    // Connected before the controller's onInitState, so that a change signalled during it is not
    // lost. redraw returns early as long as the body has not been built.
    connect(&m_runner->controller(), &AutoExportController::changed, this, &AutoExportSceneState::redraw);
    m_runner->controller().onInitState();
}

void AutoExportSceneState::onDispose()
{
    // The runner is told and not deleted, because it may still have a start log or a worker to
    // close.
    if (m_runner)
        m_runner->screenEnded();
}

void AutoExportSceneState::onResumed()
{
    if (m_runner)
        m_runner->controller().onResumed();
}

void AutoExportSceneState::onPaused()
{
    if (m_runner)
        m_runner->controller().onPaused();
}

QWidget *AutoExportSceneState::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("autoExportBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    m_unavailable = new QLabel(QStringLiteral("지금은 사용할 수 없습니다."), body);
    m_unavailable->setObjectName(QStringLiteral("autoExportUnavailable"));
    m_unavailable->setAlignment(Qt::AlignCenter);
    column->addWidget(m_unavailable, 1);
    m_toolbar = buildToolbar(body);
    column->addWidget(m_toolbar);
    auto *divider = new QFrame(body);
    divider->setObjectName(QStringLiteral("autoExportDivider"));
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    // redraw takes a non-null m_log as the sign that the body is ready, so it has to be created
    // after the toolbar and the label above, which redraw uses unchecked.
    m_log = new QLabel(body);
    m_log->setObjectName(QStringLiteral("autoExportLog"));
    m_log->setWordWrap(true);
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_log);
    column->addStretch(1);
    // Catches up with changes signalled before the body existed, which redraw had skipped.
    redraw();
    m_begin->setFocus();
    return body;
}

QWidget *AutoExportSceneState::buildToolbar(QWidget *parent)
{
    AutoExportController &c = m_runner->controller();
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("autoExportToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    auto *left = new QVBoxLayout;
    auto *sentence = new QHBoxLayout;
    m_lock = new QLabel(bar);
    m_lock->setObjectName(QStringLiteral("autoExportLock"));
    sentence->addWidget(m_lock);
    // Builds one seconds field around a controller setter. Typing passes the raw text on with each
    // edit; leaving the field or pressing Enter passes on the normalized text.
    const auto secondsField = [&](const QString &text, void (AutoExportController::*set)(const QString &)) {
        auto *field = new QLineEdit(text, bar);
        field->setObjectName(QStringLiteral("autoExportSeconds"));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(72);
        // The pattern also matches an empty text. That matters because QLineEdit holds back
        // editingFinished while its input is not acceptable, and a cleared field would then not be
        // normalized.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), field));
        connect(field, &QLineEdit::textEdited, this, [this, set](const QString &t) {
            if (auto *c = controller())
                (c->*set)(t);
        });
        connect(field, &QLineEdit::editingFinished, this, [this, field, set] {
            field->setText(AutoExportController::normalizeSeconds(field->text()));
            // setText() does not emit textEdited, so the normalized value has to be handed to the
            // controller explicitly.
            if (auto *c = controller())
                (c->*set)(field->text());
        });
        return field;
    };
    sentence->addWidget(new QLabel(QStringLiteral("접수후 "), bar));
    m_begin = secondsField(c.beginText(), &AutoExportController::setBeginText);
    sentence->addWidget(m_begin);
    sentence->addWidget(new QLabel(QStringLiteral(" 초를 경과하고 "), bar));
    m_end = secondsField(c.endText(), &AutoExportController::setEndText);
    sentence->addWidget(m_end);
    // Enter goes from the first field to the second.
    connect(m_begin, &QLineEdit::returnPressed, m_end, [this] { m_end->setFocus(); });
    sentence->addWidget(new QLabel(QStringLiteral(" 초를 넘지 않은 것을"), bar));
    auto *last = new LongPressLabel(QStringLiteral(" 자동전송"), [this] {
        if (auto *c = controller())
            c->onForceCloseLongPressed();
    }, bar);
    last->setObjectName(QStringLiteral("autoExportLastWord"));
    sentence->addWidget(last);
    sentence->addStretch(1);
    left->addLayout(sentence);
    m_afterStateChange = new QCheckBox(QStringLiteral("전송후 이관처리"), bar);
    m_afterStateChange->setObjectName(QStringLiteral("autoExportAfter"));
    // The setter is called only when the value differs, so a box that merely catches up with the
    // controller does not send the same value back.
    connect(m_afterStateChange, &QCheckBox::toggled, this, [this](bool on) {
        if (auto *c = controller(); c && c->afterStateChange() != on)
            c->setAfterStateChange(on);
    });
    left->addWidget(m_afterStateChange, 0, Qt::AlignLeft);
    row->addLayout(left, 1);

    m_forceClose = new QCheckBox(bar);
    m_forceClose->setObjectName(QStringLiteral("autoExportForceClose"));
    connect(m_forceClose, &QCheckBox::toggled, this, [this](bool on) {
        if (auto *c = controller(); c && c->forceCloseOnly() != on)
            c->setForceCloseOnly(on);
    });
    row->addWidget(m_forceClose);
    auto *divider = new QFrame(bar);
    divider->setObjectName(QStringLiteral("autoExportDivider"));
    divider->setFrameShape(QFrame::VLine);
    row->addWidget(divider);
    // The controller can refuse the switch by returning false. The box has already flipped by
    // then, and redraw sets it back to the controller's state.
    row->addWidget(switchBox(bar, m_autoBox, m_autoLabel, [this](bool on) {
        if (auto *c = controller(); c && c->isOnAuto() != on && !c->onIsAutoChanged(on))
            redraw();
    }));
    for (ProgramSwitch &p : m_programs) {
        // Copied for the handler, so that a later click does not depend on the loop's entry.
        const int programType = p.programType;
        row->addWidget(switchBox(bar, p.box, p.label, [this, programType](bool on) {
            if (auto *c = controller(); c && c->isProgramOn(programType) != on)
                c->setProgramOn(programType, on);
        }));
    }
    return bar;
}

// box and label are references to the caller's pointers and are filled in here, so redraw can
// reach the widgets later. The returned frame is the parent of both.
QWidget *AutoExportSceneState::switchBox(QWidget *parent, QCheckBox *&box, QLabel *&label,
                                         std::function<void(bool)> toggled)
{
    auto *frame = new SwitchBox(parent);
    frame->setObjectName(QStringLiteral("autoExportSwitch"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(6, 2, 8, 2);
    box = frame->box();
    label = new QLabel(frame);
    label->setObjectName(QStringLiteral("autoExportSwitchLabel"));
    row->addWidget(box);
    row->addWidget(label);
    // toggled also fires when code changes the box, not just on a tap; redraw therefore blocks the
    // signals while it sets the boxes.
    connect(box, &QCheckBox::toggled, this, std::move(toggled));
    return frame;
}

void AutoExportSceneState::redraw()
{
    AutoExportController *c = controller();
    if (!c || !m_log)
        return;
    // The toolbar comes with the office's answer: the keyboard starts in its first field.
    const bool appearing = m_toolbar->isHidden() && c->isAuthorized();
    // Whether the toolbar was hidden had to be read above, since setVisible() below overwrites it.
    // The focus is thus moved when the toolbar appears and not on later redraws.
    m_unavailable->setVisible(!c->isAuthorized());
    m_toolbar->setVisible(c->isAuthorized());
    if (appearing)
        m_begin->setFocus(Qt::OtherFocusReason);
    m_log->setText(c->logMessage());
    const bool on = c->isOnAuto();
    m_lock->setPixmap(lockPixmap(on));
    for (QLineEdit *field : {m_begin.data(), m_end.data()}) {
        // The seconds are locked while the automatic mode is on. Restyling happens only when the
        // lock flips, not on each redraw.
        if (field->isReadOnly() != on) {
            field->setReadOnly(on);
            repolish(field);
        }
    }
    // A field that has the focus is left alone: setting its text would move the cursor and could
    // replace what is being typed.
    if (!m_begin->hasFocus())
        m_begin->setText(c->beginText());
    if (!m_end->hasFocus())
        m_end->setText(c->endText());
    // setChecked() would emit toggled and run the handlers as if the user had tapped. The blockers
    // last until the end of the function, so they cover the calls below.
    const QSignalBlocker a(m_afterStateChange), f(m_forceClose), b(m_autoBox);
    m_afterStateChange->setChecked(c->afterStateChange());
    m_forceClose->setVisible(c->showForceClose());
    m_forceClose->setChecked(c->forceCloseOnly());
    m_autoBox->setChecked(on);
    m_autoLabel->setText(QStringLiteral("자동전송 ") + (on ? QStringLiteral("ON") : QStringLiteral("OFF")));
    // Sets the property on the label and on the switch frame around it, so that the style can
    // colour both.
    const auto colour = [](QLabel *label, bool lit) {
        setStyleProperty(label->parentWidget(), "on", lit);
        setStyleProperty(label, "on", lit);
    };
    colour(m_autoLabel, on);
    for (ProgramSwitch &p : m_programs) {
        const QSignalBlocker blocker(p.box);
        p.box->setChecked(c->isProgramOn(p.programType));
        // The tick follows isProgramOn, while the word ON and the colour follow programShowsOn.
        // They are asked separately, so a ticked box may still read OFF.
        const bool lit = c->programShowsOn(p.programType);
        p.label->setText(callPortProgramLabel(callPortProgramOf(p.programType)) + QStringLiteral(" ")
                         + (lit ? QStringLiteral("ON") : QStringLiteral("OFF")));
        colour(p.label, lit);
    }
}

} // namespace tavlin
