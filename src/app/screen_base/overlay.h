#pragma once

class QString;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tavlin {

// A black layer over the whole panel that takes every click, with a box on it: a header
// with its title centred and an X at the right, a thin line, then the body. Returned hidden;
// the panel places the layer over itself (setGeometry(rect())) and the box on it. Tab and
// Shift+Tab from inside the box go round the box.
//
//     m_shade = makeOverlay(this, QStringLiteral("결제 진행"), &m_box, &body, &close);
QWidget *makeOverlay(QWidget *panel, const QString &title, QWidget **box, QVBoxLayout **body,
                     QToolButton **close);

// Tab inside an open overlay: from the focus (or the overlay's start) to the next widget in
// it that Tab may stop on, around the end back to the start. The layer does it for the
// focus inside it; a panel whose focus may lie outside an open overlay returns this from its
// focusNextPrevChild.
bool focusInOverlay(QWidget *overlay, QWidget *focus, bool next);

} // namespace tavlin
