#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

namespace tavlin::testing {

// The shown controls under root (buttons, fields, labels with text) that root or one of
// their parents cuts at the left or the right: what a pane too narrow for its rows hides.
// Rows below a scroll area's fold are not cut, only scrolled.
inline QStringList clippedControls(const QWidget *root)
{
    QStringList clipped;
    const auto span = [root](const QWidget *w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); };
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        QString name;
        if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            name = b->text();
        else if (const auto *e = qobject_cast<const QLineEdit *>(w))
            name = e->text().isEmpty() ? e->placeholderText() : e->text();
        else if (const auto *l = qobject_cast<const QLabel *>(w); l && !l->text().isEmpty())
            name = l->text();
        else if (const auto *t = qobject_cast<const QPlainTextEdit *>(w))
            name = t->placeholderText();
        else if (!qobject_cast<const QComboBox *>(w))
            continue;
        if (!w->isVisible() || w->width() <= 0)
            continue;
        const QRect r = span(w);
        for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            const QRect room = p == root ? root->rect() : span(p);
            if (r.left() < room.left() || r.right() > room.right()) {
                clipped << QStringLiteral("%1 \"%2\" (%3..%4 in %5..%6)")
                               .arg(QString::fromLatin1(w->metaObject()->className()), name.simplified())
                               .arg(r.left()).arg(r.right()).arg(room.left()).arg(room.right());
                break;
            }
            if (p == root)
                break;
        }
    }
    return clipped;
}

} // namespace tavlin::testing
