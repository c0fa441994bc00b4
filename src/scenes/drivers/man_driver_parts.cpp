/*
 * Builds the driver form panel and the pair of buttons for a driver's row. The panel lays out its
 * five fields from one table whose order is that of DriverField, so the same index finds a field's
 * caption, its place and its line edit. form and fill carry a DriverForm out of and into those
 * fields, with the phone going through PhoneField as digits. The row widget turns either button's
 * click into one signal that carries the action and the driver's id.
 */
#include "scenes/drivers/man_driver_parts.h"

#include "app/kit/fields/phone_field.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// One caption and field pair takes two grid columns, so label columns are even: a label in column
// 4 has its field in column 5.
struct FieldFace
{
    const char *label;
    const char *hint;
    int row;
    int column; // of the label; the field stands right of it
};

// In DriverField order.
constexpr std::array<FieldFace, 5> kFaces{{
    {"이름", "이름 입력", 0, 0},
    {"전화번호", "휴대폰 전화번호", 0, 2},
    {"기사등록코드", "기사등록코드 입력", 1, 0},
    {"보험사명", "보험사명 입력", 1, 2},
    {"보험번호", "보험번호 입력", 1, 4},
}};

} // namespace

DriverPanel::DriverPanel(Kind kind, QWidget *parent)
    : FormPanel(parent), m_phone(new PhoneField),
      m_confirm(new QPushButton(kind == Kind::add ? QStringLiteral("기사 등록") : QStringLiteral("정보 변경"))),
      m_cancel(new QPushButton(QStringLiteral("취소")))
{
    setObjectName(QStringLiteral("manDriverPanel"));
    auto *column = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    column->addLayout(grid);
    for (size_t i = 0; i < kFaces.size(); ++i) {
        const FieldFace &face = kFaces[i];
        // The phone slot takes the PhoneField made in the initialiser list, which has no parent
        // yet; the setParent below gives the panel ownership of it and of the plain line edits
        // alike.
        QLineEdit *line = DriverField(i) == DriverField::telno ? m_phone : new QLineEdit;
        line->setParent(this);
        line->setObjectName(QStringLiteral("manDriverField"));
        line->setPlaceholderText(QString::fromUtf8(face.hint));
        line->setAlignment(Qt::AlignCenter);
        auto *caption = new QLabel(QString::fromUtf8(face.label), this);
        caption->setObjectName(QStringLiteral("manDriverLabel"));
        grid->addWidget(caption, face.row, face.column);
        grid->addWidget(line, face.row, face.column + 1);
        // Only the field columns (1, 3 and 5) stretch, so extra width goes to the inputs and not
        // to the captions.
        grid->setColumnStretch(face.column + 1, 1);
        m_fields[i] = line;
        addField(line);
    }

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("manDriverDivider"));
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(1);
    for (QPushButton *button : {m_confirm, m_cancel}) {
        button->setObjectName(QStringLiteral("manDriverPanelButton"));
        buttons->addWidget(button);
    }
    // Both buttons share one object name; this property is what tells the confirm button apart.
    m_confirm->setProperty("accent", true);
    setButtons(m_confirm, m_cancel);
}

// The values are given by position and must keep the order of DriverForm's members. The phone is
// read as digits, not as the text on show.
DriverForm DriverPanel::form() const
{
    return {field(DriverField::name)->text(), m_phone->digits(), field(DriverField::regcode)->text(),
            field(DriverField::insurName)->text(), field(DriverField::insurNo)->text()};
}

// Overwrites all five fields, so an empty member clears its field and nothing of the driver shown
// before remains.
void DriverPanel::fill(const DriverForm &form)
{
    field(DriverField::name)->setText(form.name);
    m_phone->setDigits(form.telno);
    field(DriverField::regcode)->setText(form.regcode);
    field(DriverField::insurName)->setText(form.insurName);
    field(DriverField::insurNo)->setText(form.insurNo);
}

void DriverPanel::focusField(DriverField which)
{
    field(which)->setFocus(Qt::OtherFocusReason);
}

DriverRowButtons::DriverRowButtons(int iddriver, QWidget *parent)
    : QWidget(parent), m_iddriver(iddriver), m_change(new QPushButton(QStringLiteral("변경"), this)),
      m_remove(new QPushButton(QStringLiteral("삭제"), this))
{
    setObjectName(QStringLiteral("manDriverRowButtons"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->addStretch(1);
    for (QPushButton *button : {m_change, m_remove}) {
        button->setObjectName(QStringLiteral("manDriverRowButton"));
        button->setAutoDefault(false);
        // A click leaves the keyboard focus where it was, for example in a panel field being typed
        // in.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    row->addStretch(1);
    connect(m_change, &QPushButton::clicked, this, [this, iddriver] { emit actionRequested(Action::change, iddriver); });
    connect(m_remove, &QPushButton::clicked, this, [this, iddriver] { emit actionRequested(Action::remove, iddriver); });
}

} // namespace tavlin
