#pragma once

#include "core/kit/branch_picker.h"

#include <QObject>

namespace tavlin {

class ScreenHost;

// A push message to every customer of one branch that takes calls: the picker over the
// signed-in staff member's grade-1 branches, the two checks, the question and FCMALL.
// The texts stay with the fields, so one message can go to several branches in turn.
class ManFcmController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManFcmController)

public:
    enum class Field { title, content };

    explicit ManFcmController(ScreenHost &host, QObject *parent = nullptr);

    BranchPicker &picker() { return m_picker; }
    // Offers the grade-1 branches among these, the first selected. Nothing is loaded.
    void start(const BranchList &branches);

    // "모든 고객에게 보내기" with the fields' texts.
    void onSendMessageSelect(const QString &titleText, const QString &contentText);

signals:
    void focusRequested(tavlin::ManFcmController::Field field);

private:
    ScreenHost &m_host;
    BranchPicker m_picker;
};

// Shown instead of the form when the staff member has no branch that takes calls.
QString noCallBranchText();

} // namespace tavlin
