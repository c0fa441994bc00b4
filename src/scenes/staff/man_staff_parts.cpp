#include "scenes/staff/man_staff_parts.h"

#include "app/app_style.h"
#include "app/kit/fields/phone_field.h"
#include "core/kit/list_roles.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QModelIndex>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tavlin {

namespace {

constexpr int kLinesPerRow = 3;

} // namespace

StaffPanel::StaffPanel(Kind kind, QWidget *parent)
    : FormPanel(parent), m_grid(new QWidget(this)), m_loginId(new QLineEdit),
      m_name(new QLineEdit), m_phone(new PhoneField),
      m_confirm(new QPushButton(kind == Kind::add ? QStringLiteral("직원 등록") : QStringLiteral("정보 변경"))),
      m_cancel(new QPushButton(QStringLiteral("취소")))
{
    setObjectName(QStringLiteral("manStaffPanel"));
    auto *column = new QVBoxLayout(this);
    new QGridLayout(m_grid);
    column->addWidget(m_grid);

    m_loginId->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-zA-Z]*")), m_loginId));
    addLine(QStringLiteral("로그인ID"), QStringLiteral("로그인ID 입력"), m_loginId);
    if (kind == Kind::edit) {
        m_loginId->setReadOnly(true);
        m_loginId->setFocusPolicy(Qt::NoFocus);
        m_loginId->setProperty("readOnlyFace", true);
    }
    addLine(QStringLiteral("이름"), QStringLiteral("이름 입력"), m_name);
    addLine(QStringLiteral("전화번호"), QStringLiteral("휴대폰 전화번호"), m_phone);
    if (kind == Kind::add) {
        m_pwd = addLine(QStringLiteral("비밀번호"), QStringLiteral("비밀번호 입력"), newPasswordLine());
        m_pwdConfirm = addLine(QStringLiteral("비밀번호 확인"), QStringLiteral("비밀번호 재입력"), newPasswordLine());
    }

    auto *rights = new QHBoxLayout;
    column->addLayout(rights);
    for (int s = 0; s < int(StaffRightSlot::count); ++s) {
        addRight(StaffRightSlot(s));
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
    auto *group = new QButtonGroup(row);
    group->addButton(none);
    group->addButton(grant);
    none->setChecked(true);
    layout->addWidget(caption);
    layout->addWidget(none);
    layout->addWidget(grant);
    // The focus lands on the choice that is on; the arrows switch it.
    row->setFocusProxy(none);
    connect(grant, &QRadioButton::toggled, row,
            [row, none, grant](bool on) { row->setFocusProxy(on ? grant : none); });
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
    for (int s = 0; s < int(StaffRightSlot::count); ++s)
        setRight(f.rights, StaffRightSlot(s), m_grant[size_t(s)]->isChecked());
    return f;
}

void StaffPanel::fill(const StaffForm &form)
{
    m_loginId->setText(form.loginId);
    m_name->setText(form.name);
    m_phone->setDigits(phoneDigits(form.telno));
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

StaffCard::StaffCard(QWidget *parent)
    : QFrame(parent), m_title(new QLabel(this)), m_tel(new QLabel(this)),
      m_change(new QPushButton(QStringLiteral("변경"), this)),
      m_remove(new QPushButton(QStringLiteral("삭제"), this))
{
    setObjectName(QStringLiteral("manStaffCard"));
    m_title->setObjectName(QStringLiteral("manStaffCardTitle"));
    m_tel->setObjectName(QStringLiteral("manStaffCardTel"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_title);
    column->addWidget(m_tel);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_change, m_remove}) {
        button->setObjectName(QStringLiteral("manStaffCardButton"));
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto *tags = new QHBoxLayout;
    for (int s = 0; s < int(StaffRightSlot::count); ++s) {
        auto *tag = new QLabel(rightCardTag(StaffRightSlot(s)), this);
        tag->setObjectName(QStringLiteral("manStaffTag"));
        tag->setProperty("right", s);
        tags->addWidget(tag);
        m_tags[size_t(s)] = tag;
    }
    tags->addStretch(1);
    column->addLayout(tags);
    connect(m_change, &QPushButton::clicked, this, [this] { emit actionRequested(Action::change, m_idstaff); });
    connect(m_remove, &QPushButton::clicked, this, [this] { emit actionRequested(Action::remove, m_idstaff); });
}

void StaffCard::showRow(const QModelIndex &row)
{
    m_idstaff = row.data(ManStaffModel::IdRole).toInt();
    m_title->setText(row.data().toString());
    m_tel->setText(row.data(ManStaffModel::TelRole).toString());
    const auto held = row.data(ManStaffModel::RightSlotsRole).value<QList<int>>();
    for (int s = 0; s < int(StaffRightSlot::count); ++s)
        m_tags[size_t(s)]->setVisible(held.contains(s));
    setStyleProperty(this, "selected", row.data(SelectedRowRole).toBool());
}

void StaffCard::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    emit actionRequested(Action::select, m_idstaff);
}

} // namespace tavlin
