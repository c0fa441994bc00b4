#include "app/kit/row_buttons.h"

#include <QHBoxLayout>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QTableView>

namespace tavlin {

RowButtons::RowButtons(QTableView *view, int column, const QStringList &labels)
    : QObject(view), m_view(view), m_column(column), m_labels(labels)
{
    QAbstractItemModel *model = view->model();
    connect(model, &QAbstractItemModel::modelReset, this, &RowButtons::fill);
    connect(model, &QAbstractItemModel::rowsInserted, this, &RowButtons::fill);
    connect(model, &QAbstractItemModel::layoutChanged, this, &RowButtons::fill);
    fill();
}

void RowButtons::fill()
{
    QAbstractItemModel *model = m_view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex at = model->index(row, m_column);
        if (m_view->indexWidget(at))
            continue;
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("rowButtons"));
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(2, 1, 2, 1);
        line->setSpacing(4);
        // The row is read when pressed: rows move and go while the button stays.
        const QPersistentModelIndex index(at);
        QList<QPushButton *> &buttons = m_buttons[cell];
        for (int which = 0; which < m_labels.size(); ++which) {
            auto *button = new QPushButton(m_labels[which], cell);
            button->setObjectName(QStringLiteral("rowButton"));
            button->setAutoDefault(false);
            // Only the current row's buttons take the focus (setUpListView offers them).
            button->setFocusPolicy(Qt::NoFocus);
            line->addWidget(button);
            buttons << button;
            connect(button, &QPushButton::clicked, this, [this, index, which] {
                if (index.isValid())
                    emit pressed(which, index.row());
            });
        }
        line->addStretch(1);
        connect(cell, &QObject::destroyed, this, [this, cell] { m_buttons.remove(cell); });
        m_view->setIndexWidget(at, cell);
    }
}

QPushButton *RowButtons::button(int row, int which) const
{
    QWidget *cell = m_view->indexWidget(m_view->model()->index(row, m_column));
    return m_buttons.value(cell).value(which);
}

} // namespace tavlin
