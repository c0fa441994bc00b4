/*
 * Words and shows the alert for a write whose reply never came; the three texts differ in whether
 * the operator may repeat the write at once.
 */
#include "core/screen_base/lost_write.h"

#include "core/screen_base/screen_host.h"

namespace tavlin {

QString lostWriteText(const QString &what, LostWrite outcome)
{
    switch (outcome) {
    case LostWrite::applied:
        return QStringLiteral("[%1] 응답을 받지 못했지만 서버에 반영된 것을 확인하였습니다.").arg(what);
    case LostWrite::notApplied:
        return QStringLiteral("[%1] 응답을 받지 못했고 서버에 반영되지 않았습니다. 다시 해 주세요.").arg(what);
    case LostWrite::unknown:
        // Leaves for the text that asks for a reload of the list first.
        break;
    }
    return QStringLiteral("[%1] 응답을 받지 못했고 반영되었는지 확인하지 못했습니다. 목록을 다시 불러와 확인한 뒤에 "
                          "해 주세요.")
        .arg(what);
}

void tellLostWrite(ScreenHost &host, const QString &what, LostWrite outcome)
{
    host.alert(lostWriteText(what, outcome));
}

} // namespace tavlin
