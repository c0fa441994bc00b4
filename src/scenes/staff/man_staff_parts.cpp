/*
 * Holds two parts of the staff screen: a form panel for adding or editing a staff member, and a
 * delegate that measures and paints the cards of the staff list. The panel carries its data in a
 * StaffForm, which fill writes into the widgets and form reads back, with rights stored in arrays
 * indexed by StaffRightSlot. In the delegate, contentSize, buttonStrip and paintContent each work
 * out the same stack of title, phone, buttons and tags, so a change to one has to be made in all
 * three.
 */
#include "scenes/staff/man_staff_parts.h"

#include "app/kit/fields/phone_field.h"
#include "app/kit/radio_group.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QModelIndex>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tavlin {

namespace {

constexpr int kLinesPerRow = 3;
// Between a card's lines and its tags.
constexpr int kSpacing = 6;

} // namespace

// The fields and buttons are created without a parent here; addLine and the button layout below
// give them one.
StaffPanel::StaffPanel(Kind kind, QWidget *parent)
    : FormPanel(parent), m_grid(new QWidget(this)), m_loginId(new QLineEdit),
      m_name(new QLineEdit), m_phone(new PhoneField),
      m_confirm(new QPushButton(kind == Kind::add ? QStringLiteral("직원 등록") : QStringLiteral("정보 변경"))),
      m_cancel(new QPushButton(QStringLiteral("취소")))
{
    setObjectName(QStringLiteral("manStaffPanel"));
    auto *column = new QVBoxLayout(this);
    // The layout installs itself on m_grid, where addLine fetches it again, so this has to come
    // before the first addLine.
    new QGridLayout(m_grid);
    column->addWidget(m_grid);

    // Limits typing to Latin letters and digits. QLineEdit does not apply a validator to setText,
    // so fill can still show an id with other characters.
    m_loginId->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-zA-Z]*")), m_loginId));
    addLine(QStringLiteral("로그인ID"), QStringLiteral("로그인ID 입력"), m_loginId);
    // When editing, the login id is shown but can be neither changed nor focused. focusField looks
    // at the same focus policy and leaves the line alone.
    if (kind == Kind::edit) {
        m_loginId->setReadOnly(true);
        m_loginId->setFocusPolicy(Qt::NoFocus);
        m_loginId->setProperty("readOnlyFace", true);
    }
    addLine(QStringLiteral("이름"), QStringLiteral("이름 입력"), m_name);
    addLine(QStringLiteral("전화번호"), QStringLiteral("휴대폰 전화번호"), m_phone);
    // The password lines exist only in the add form. The methods below therefore test them for
    // null before use.
    if (kind == Kind::add) {
        m_pwd = addLine(QStringLiteral("비밀번호"), QStringLiteral("비밀번호 입력"), newPasswordLine());
        m_pwdConfirm = addLine(QStringLiteral("비밀번호 확인"), QStringLiteral("비밀번호 재입력"), newPasswordLine());
    }

    auto *rights = new QHBoxLayout;
    column->addLayout(rights);
    for (int s = 0; s < int(StaffRightSlot::count); ++s) {
        addRight(StaffRightSlot(s));
        // addRight puts both radio buttons in a row widget of their own, so the grant button's
        // parent is the whole row to place.
        rights->addWidget(m_grant[size_t(s)]->parentWidget());
    }
    rights->addStretch(1);

    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(1);
    for (QPushButton *button : {m_confirm, m_cancel}) {
        button->setObjectName(QStringLiteral("manStaffPanelButton"));
        buttons->addWidget(button);
    }
    m_confirm->setProperty("accent", true);
    setButtons(m_confirm, m_cancel);
}

QLineEdit *StaffPanel::addLine(const QString &label, const QString &hint, QLineEdit *line)
{
    auto *grid = static_cast<QGridLayout *>(m_grid->layout());
    auto *caption = new QLabel(label, m_grid);
    caption->setObjectName(QStringLiteral("manStaffLabel"));
    line->setParent(m_grid);
    line->setObjectName(QStringLiteral("manStaffField"));
    line->setPlaceholderText(hint);
    // Three caption and field pairs fit in a row, each taking two grid columns. The fifth line has
    // m_cells = 4, which gives row 4 / 3 = 1 and column (4 % 3) * 2 = 2, with its field in column
    // 3.
    const int row = m_cells / kLinesPerRow;
    const int col = (m_cells % kLinesPerRow) * 2;
    grid->addWidget(caption, row, col);
    grid->addWidget(line, row, col + 1);
    grid->setColumnStretch(col + 1, 1);
    ++m_cells;
    if (line->focusPolicy() != Qt::NoFocus)
        addField(line);
    return line;
}

void StaffPanel::addRight(StaffRightSlot slot)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("manStaffRight"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 8, 0);
    auto *caption = new QLabel(rightPanelLabel(slot), row);
    caption->setObjectName(QStringLiteral("manStaffLabel"));
    auto *none = new QRadioButton(QStringLiteral("없음"), row);
    auto *grant = new QRadioButton(QStringLiteral("있음"), row);
    auto *group = new RadioGroup(row);
    group->add(none, 0);
    group->add(grant, 1);
    // The row stands for the pair: it is the group's holder, and it is what gets registered as the
    // panel's field below instead of the two buttons.
    group->setHolder(row);
    // A new form starts with no right granted; fill changes that for an existing staff member.
    none->setChecked(true);
    layout->addWidget(caption);
    layout->addWidget(none);
    layout->addWidget(grant);
    m_grant[size_t(slot)] = grant;
    m_deny[size_t(slot)] = none;
    addField(row);
}

StaffForm StaffPanel::form() const
{
    StaffForm f;
    f.loginId = m_loginId->text();
    f.name = m_name->text();
    f.telno = m_phone->digits();
    f.pwd = m_pwd ? m_pwd->text() : QString();
    f.pwdConfirm = m_pwdConfirm ? m_pwdConfirm->text() : QString();
    // Sets each slot, granted or not, so the result depends on the buttons alone.
    for (int s = 0; s < int(StaffRightSlot::count); ++s)
        setRight(f.rights, StaffRightSlot(s), m_grant[size_t(s)]->isChecked());
    return f;
}

// Leaves the password lines untouched; clearPasswords is the call that empties them.
void StaffPanel::fill(const StaffForm &form)
{
    m_loginId->setText(form.loginId);
    m_name->setText(form.name);
    m_phone->setDigits(phoneDigits(form.telno));
    // Checks the button that should be on, and never unchecks one, because Qt ignores unchecking
    // the selected button of an exclusive group.
    for (int s = 0; s < int(StaffRightSlot::count); ++s)
        (hasRight(form.rights, StaffRightSlot(s)) ? m_grant : m_deny)[size_t(s)]->setChecked(true);
}

void StaffPanel::clearPasswords()
{
    if (m_pwd)
        m_pwd->clear();
    if (m_pwdConfirm)
        m_pwdConfirm->clear();
}

// Can return null: the edit form has no password lines. Callers have to check, as focusField does.
QLineEdit *StaffPanel::field(StaffField field) const
{
    switch (field) {
    case StaffField::loginId: return m_loginId;
    case StaffField::name: return m_name;
    case StaffField::telno: return m_phone;
    case StaffField::pwd: return m_pwd;
    case StaffField::pwdConfirm: return m_pwdConfirm;
    }
    return nullptr;
}

void StaffPanel::focusField(StaffField which)
{
    if (QLineEdit *line = field(which); line && line->focusPolicy() != Qt::NoFocus)
        line->setFocus(Qt::OtherFocusReason);
}

StaffCards::StaffCards(QListView *view)
    : CardDelegate(view, {QStringLiteral("manStaffCard"), true, {QStringLiteral("manStaffCardButton")}},
                   {QStringLiteral("변경"), QStringLiteral("삭제")})
{
}

// Measuring and painting both go through this widget, so a tag is drawn at the size that was
// reserved for it.
QWidget *StaffCards::tag(StaffRightSlot slot) const
{
    return face(QStringLiteral("manStaffTag"), {{QStringLiteral("right"), int(slot)}}, rightCardTag(slot));
}

int StaffCards::lineHeight(const QString &name) const
{
    return QFontMetrics(face(name)->font()).height();
}

QSize StaffCards::contentSize(const QModelIndex &row, int) const
{
    // Every card is as wide as the most its tags and buttons may take; a long name elides.
    int tags = 0;
    int tagHeight = 0;
    // Adds up the tags of all rights, not just those the row holds, so the width does not vary
    // with the rights. Three tags of 40, 50 and 60 would need 150 + 2 * 6 = 162.
    for (int s = 0; s < int(StaffRightSlot::count); ++s) {
        const QSize size = tag(StaffRightSlot(s))->sizeHint();
        tags += size.width() + (s > 0 ? kSpacing : 0);
        tagHeight = std::max(tagHeight, size.height());
    }
    const QSize buttons = this->buttons()->size(row);
    // Four bands with three gaps: with a title of 20, a phone line of 16, buttons of 28 and tags
    // of 22 the height is 86 + 18 = 104.
    return {std::max(tags, buttons.width()), lineHeight(QStringLiteral("manStaffCardTitle"))
                                                 + lineHeight(QStringLiteral("manStaffCardTel")) + buttons.height()
                                                 + tagHeight + 3 * kSpacing};
}

QRect StaffCards::buttonStrip(const QRect &inside, const QModelIndex &row) const
{
    // Skips the title, the phone line and the gap after each. With heights 20 and 16 the strip
    // starts 20 + 16 + 12 = 48 below the top of the card's inside.
    const int top = inside.top() + lineHeight(QStringLiteral("manStaffCardTitle"))
                    + lineHeight(QStringLiteral("manStaffCardTel")) + 2 * kSpacing;
    return {inside.left(), top, inside.width(), buttons()->size(row).height()};
}

void StaffCards::paintContent(QPainter *painter, const QRect &inside, const QModelIndex &row) const
{
    QRect line(inside.left(), inside.top(), inside.width(), lineHeight(QStringLiteral("manStaffCardTitle")));
    drawText(painter, line, face(QStringLiteral("manStaffCardTitle")), row.data().toString());
    // QRect::bottom() is the last row inside the rectangle, so the next free one is bottom() + 1;
    // the same holds for right() below.
    line = QRect(line.left(), line.bottom() + 1 + kSpacing, line.width(), lineHeight(QStringLiteral("manStaffCardTel")));
    drawText(painter, line, face(QStringLiteral("manStaffCardTel")), row.data(ManStaffModel::TelRole).toString());

    const QRect strip = buttonStrip(inside, row);
    int x = inside.left();
    // The tags go under the button strip, which is left free here. A strip at 48 that is 28 high
    // puts them at 82, and tags of 22 then end at the 104 that contentSize reserves.
    const int top = strip.bottom() + 1 + kSpacing;
    // Only the rights the row holds are drawn, packed from the left with no hole for a missing
    // one. A tag 40 wide at x = 0 puts the next at 39 + 1 + 6 = 46.
    for (const int held : row.data(ManStaffModel::RightSlotsRole).value<QList<int>>()) {
        const QWidget *face = tag(StaffRightSlot(held));
        const QRect at(QPoint(x, top), face->sizeHint());
        drawFace(painter, at, face);
        drawText(painter, at, face, rightCardTag(StaffRightSlot(held)), Qt::AlignCenter);
        x = at.right() + 1 + kSpacing;
    }
}

} // namespace tavlin
