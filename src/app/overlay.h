#pragma once

class QString;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tavlin {

// A black layer over the whole panel that takes every click, with a box on it: a header
// with its title centred and an X at the right, a thin line, then the body. Returned hidden;
// the panel places the layer over itself (setGeometry(rect())) and the box on it.
//
//     m_shade = makeOverlay(this, QStringLiteral("결제 진행"), &m_box, &body, &close);
QWidget *makeOverlay(QWidget *panel, const QString &title, QWidget **box, QVBoxLayout **body,
                     QToolButton **close);

} // namespace tavlin
