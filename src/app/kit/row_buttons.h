#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QPushButton;
class QTableView;

namespace tavlin {

// A row's own buttons ("변경", "삭제") in one column of a table view, made for every row
// the model holds and kept in step with it. A press says which button of which row.
//
//     auto *manage = new RowButtons(m_table, ManNoticeModel::Manage,
//                                   {QStringLiteral("변경"), QStringLiteral("삭제")});
//     connect(manage, &RowButtons::pressed, this, [this](int button, int row) { ... });
class RowButtons final : public QObject
{
    Q_OBJECT

public:
    RowButtons(QTableView *view, int column, const QStringList &labels);

    // The button of a row, or null.
    QPushButton *button(int row, int which) const;

signals:
    void pressed(int which, int row);

private:
    void fill();

    QTableView *m_view;
    int m_column;
    QStringList m_labels;
    QHash<QWidget *, QList<QPushButton *>> m_buttons; // per cell, in label order
};

} // namespace tavlin
