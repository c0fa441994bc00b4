/*
 * Asks the user to pick one row of a table, to say that none fits, or to leave it for later, and
 * reports the answer through a callback. Buttons, double-click, Enter and Escape go through
 * answer(), which closes the dialog only if finish() accepts; a close by the window system and
 * destruction call finish() directly. m_finished lets only the first accepted answer through, so
 * the callback runs at most once. A pick carries its row number, the other answers -1.
 */
#include "app/screen_base/choice_dialog.h"

#include "app/kit/list_view.h"
#include "app/screen_base/alert_dialog.h"
#include "core/screen_base/slot_guard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// Used in two places that must agree: it caps the list's height and decides when fitToRows() adds
// room for the scroll bar.
constexpr int kVisibleRows = 6;
constexpr int kMinimumWidth = 420;

} // namespace

ChoiceDialog::ChoiceDialog(const RowChoice &choice, QWidget *parent,
                           std::function<void(Answer, int)> answered)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_answered(std::move(answered))
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("choiceDialog"));

    auto *title = new QLabel(choice.title, this);
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("alertTitle"));
    auto *body = new QLabel(choice.text, this);
    body->setObjectName(QStringLiteral("alertMessage"));
    body->setWordWrap(true);

    auto *model = new QStandardItemModel(int(choice.rows.size()), int(choice.columns.size()), this);
    model->setHorizontalHeaderLabels(choice.columns);
    for (int r = 0; r < choice.rows.size(); ++r)
        for (int c = 0; c < choice.columns.size(); ++c) {
            // value() gives an empty text where a row has fewer entries than there are columns.
            // The tooltip shows in full what a narrow column cuts off.
            auto *cell = new QStandardItem(choice.rows[r].value(c));
            cell->setEditable(false);
            cell->setToolTip(cell->text());
            model->setItem(r, c, cell);
        }
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("choiceList"));
    m_list->setModel(model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The keys of the app's lists: Tab leaves for the buttons, the first arrow or Space
    // chooses the row the keys start from (an arrow would step past it), Home and End.
    // Enter, taken before them, picks.
    setUpListKeys(m_list);
    m_list->setWordWrap(false);
    m_list->setShowGrid(false);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setHighlightSections(false);
    // Qt runs the event filter installed last first, so this has to stay after setUpListKeys() for
    // Enter to be seen here first.
    m_list->installEventFilter(this);
    // As large as its rows, up to a few of them.
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // With a 30-pixel header, 30-pixel rows and a 1-pixel frame the limit is 30 + 180 + 2 = 212
    // pixels; further rows scroll.
    m_list->setMaximumHeight(m_list->horizontalHeader()->sizeHint().height() +
                             m_list->verticalHeader()->defaultSectionSize() * kVisibleRows +
                             2 * m_list->frameWidth());
    connect(m_list, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { answer(Answer::picked, index.row()); });

    m_later = dialogButton(QStringLiteral("나중에 확인"), false, this);
    m_none = dialogButton(QStringLiteral("해당 없음"), false, this);
    m_pick = dialogButton(QStringLiteral("선택"), true, this);
    connect(m_later, &QPushButton::clicked, this, [this] { answer(Answer::later, -1); });
    connect(m_none, &QPushButton::clicked, this, [this] { answer(Answer::none, -1); });
    connect(m_pick, &QPushButton::clicked, this, [this] { answer(Answer::picked, chosenRow()); });
    // Enter anywhere but on another button means 선택, and does nothing while it is off.
    m_pick->setDefault(true);
    m_pick->setEnabled(false);
    // setModel() creates the selection model, so connecting before it, or setting another model
    // later, would leave the button without updates.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_pick->setEnabled(chosenRow() >= 0); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_later);
    buttons->addStretch();
    buttons->addWidget(m_none);
    buttons->addSpacing(20);
    buttons->addWidget(m_pick);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(14);
    column->addWidget(title);
    column->addWidget(body);
    column->addWidget(m_list);
    column->addLayout(buttons);
    setMinimumWidth(kMinimumWidth);
    // Within the window, also at its smallest.
    if (parent)
        setMaximumWidth(std::max(kMinimumWidth, parent->window()->width() - 40));
}

ChoiceDialog::~ChoiceDialog()
{
    // Destroyed with its window while still open: left for later.
    finish(Answer::later, -1);
}

void ChoiceDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitToRows();
    m_list->setFocus(Qt::OtherFocusReason);
}

void ChoiceDialog::fitToRows()
{
    m_list->resizeColumnsToContents();
    const QMargins margins = layout()->contentsMargins();
    int wanted = m_list->horizontalHeader()->length() + 2 * m_list->frameWidth() + margins.left() +
                 margins.right();
    if (m_list->model()->rowCount() > kVisibleRows)
        wanted += m_list->verticalScrollBar()->sizeHint().width();
    // The floor is 420 and the ceiling the window's width less 40: in a 1024-pixel window a list
    // wanting 1200 gets 984, and one wanting 300 gets 420.
    setMinimumWidth(std::min(std::max(wanted, kMinimumWidth), maximumWidth()));
    // Resized before it is moved, because centring uses the new rect(). Over a window centred on
    // (640, 380) a 420 by 300 dialog goes to (431, 231).
    resize(minimumWidth(), height());
    if (const QWidget *over = parentWidget())
        move(over->window()->geometry().center() - rect().center());
}

bool ChoiceDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    switch (static_cast<QKeyEvent *>(event)->key()) {
    // Picks the chosen row only; with none chosen it does nothing.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key is consumed even when chosenRow() is -1 and finish() refuses, so Enter does not
        // travel on to the dialog's own handling.
        answer(Answer::picked, chosenRow());
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void ChoiceDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        answer(Answer::later, -1);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ChoiceDialog::closeEvent(QCloseEvent *event)
{
    // Closed by the window system: left for later, like Escape.
    finish(Answer::later, -1);
    // When answer() has called close(), the finish() above changes nothing and the event just goes
    // on, so that the dialog is closed and deleted.
    QDialog::closeEvent(event);
}

int ChoiceDialog::chosenRow() const
{
    const QModelIndexList chosen = m_list->selectionModel()->selectedRows();
    return chosen.isEmpty() ? -1 : chosen.first().row();
}

void ChoiceDialog::answer(Answer answer, int row)
{
    if (finish(answer, row))
        close();
}

bool ChoiceDialog::finish(Answer answer, int row)
{
    if (m_finished)
        return false;
    // Nothing pointed at picks nothing.
    if (answer == Answer::picked && row < 0)
        return false;
    // Set after the check, so a refused pick leaves the dialog open for another answer, and before
    // the callback, so that a callback closing the dialog does not also report it as left for
    // later.
    m_finished = true;
    if (m_answered)
        runGuarded("choice", [&] { m_answered(answer, row); });
    return true;
}

} // namespace tavlin
