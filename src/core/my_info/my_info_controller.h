#pragma once

#include "core/kit/input_checks.h"

#include <QObject>
#include <QString>

namespace tavlin {

class ScreenHost;

// The fields of the own-information screen in Enter order; a failed check puts the focus on
// one.
enum class MyInfoField { name, telno, pwd, pwdConfirm };

// What the screen opens with: the signed-in member's record.
struct MyInfoShown
{
    QString loginId;
    QString name;
    QString telno; // dashed
};

// The signed-in member's own name, phone and password. No question before a write: a form
// whose checks pass is sent at once. A changed name and phone go into the signed-in record
// (so every screen that shows it follows); a changed password replaces a remembered one.
class MyInfoController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyInfoController)

public:
    explicit MyInfoController(ScreenHost &host, QObject *parent = nullptr);

    MyInfoShown shown() const;

    // "내정보 변경" and Enter in the phone field.
    void onMyInfoChangeSelect(const QString &name, const QString &telno);
    // "비밀번호 변경" and Enter in the confirmation field.
    void onPasswordChangeSelect(const QString &pwd, const QString &pwdConfirm);

signals:
    void focusRequested(tavlin::MyInfoField field);
    // The password went through: both password fields are emptied.
    void passwordsCleared();

private:
    bool passChecks(const QList<InputCheck> &checks);
    void onUpdateMyInfoReceived(int idstaff, const QString &name, const QString &digits);
    void onUpdateMyPasswordReceived(const QString &pwd);

    ScreenHost &m_host;
};

} // namespace tavlin
