/*
 * Builds a hidden layer with a titled box inside a panel and keeps Tab within it. makeOverlay()
 * creates one tree of child widgets owned by the panel and hands the box, the empty body layout
 * and the close button back through its out-parameters, which must not be null. The layer passes
 * Tab on to focusInOverlay(), which walks the window's focus chain.
 */
#include "app/screen_base/overlay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// Tab from inside the box goes round the box: what lies under the shade takes no keys.
class OverlayShade final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    bool focusNextPrevChild(bool next) override { return focusInOverlay(this, window()->focusWidget(), next); }
};

} // namespace

QWidget *makeOverlay(QWidget *panel, const QString &title, QWidget **box, QVBoxLayout **body, QToolButton **close)
{
    auto *shade = new OverlayShade(panel);
    shade->setObjectName(QStringLiteral("overlayShade"));
    shade->setAttribute(Qt::WA_StyledBackground);
    *box = new QWidget(shade);
    (*box)->setObjectName(QStringLiteral("overlayBox"));
    (*box)->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(*box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(*box);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(8, 6, 8, 6);
    auto *heading = new QLabel(title, header);
    heading->setObjectName(QStringLiteral("overlayTitle"));
    heading->setAlignment(Qt::AlignCenter);
    *close = new QToolButton(header);
    (*close)->setObjectName(QStringLiteral("overlayClose"));
    (*close)->setText(QStringLiteral("✕"));
    (*close)->setAutoRaise(true);
    // Balances the close button on the right, so the stretched title stays near the middle.
    line->addSpacing(24);
    line->addWidget(heading, 1);
    line->addWidget(*close);
    column->addWidget(header);
    auto *rule = new QFrame(*box);
    rule->setObjectName(QStringLiteral("overlayRule"));
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    *body = new QVBoxLayout;
    (*body)->setContentsMargins(0, 0, 0, 0);
    column->addLayout(*body, 1);
    shade->hide();
    return shade;
}

bool focusInOverlay(QWidget *overlay, QWidget *focus, bool next)
{
    QWidget *from = focus && overlay->isAncestorOf(focus) ? focus : overlay;
    QWidget *w = from;
    // The chain is a ring through the whole window, so the walk ends back at its start. That
    // widget is tested last: a lone button keeps the focus and gives true, while the overlay
    // itself never matches, being no ancestor of itself.
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        // A widget with a focus proxy is passed over because setFocus() on it would land on the
        // proxy instead.
        if (overlay->isAncestorOf(w) && w->isVisibleTo(overlay) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != from);
    return false;
}

} // namespace tavlin
