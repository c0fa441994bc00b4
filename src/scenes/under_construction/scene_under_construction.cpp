/*
 * Makes the placeholder body that screens without content share: a single label held at the top
 * left.
 */
#include "scenes/under_construction/scene_under_construction.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavlin {

QWidget *buildUnderConstructionBody()
{
    // Has no parent yet: the caller takes it over, and the layout and label are deleted with it.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("underConstructionBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(body);
    auto *text = new QLabel(QStringLiteral("작업 중입니다. 금방 적용될 예정입니다."), body);
    text->setObjectName(QStringLiteral("underConstructionText"));
    column->addWidget(text, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    return body;
}

} // namespace tavlin
