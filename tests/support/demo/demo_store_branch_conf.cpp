// Branch settings that differ between the demo branches, so taking over another branch's
// settings on the branch settings screen shows a change.
#include "demo/demo_store.h"

namespace tavlin::standin {

void DemoStore::seedBranchConfVariety()
{
    // 서초점: dearer fares counted per half kilometre, its own merchant key, no card payment
    // for quick service and flowers, and fixed call rewards.
    BranchConf &seocho = conf(12);
    for (FeeConf &f : seocho.fees) {
        f.useFeeTable = false;
        f.baseFee += 3000;
        f.baseFeeDistance = 2.5;
        f.surchargeFee = 1500;
        f.suchargeDistance = 0.5;
        f.feePremium = 3000;
    }
    for (PaymentMethodConf &p : seocho.paymentMethods) {
        p.state = p.callType >= 2 ? 0 : 1;
        p.installmentEn = false;
        p.sellerNo = "SEOCHO0012";
        p.priceRate = 90;
        p.paymLimit1 = 300000;
    }
    seocho.mileage.welcome = 5000;
    seocho.mileage.useMin = 5000;
    seocho.mileage.useUnit = 1000;
    seocho.mileage.drcallMethod = 1;
    seocho.mileage.drcallValue = 1000;
    seocho.mileage.taksMethod = 2;
    seocho.mileage.taksValue = 3;
    seocho.message.custRegPushMsg = "서초점 회원이 되신 것을 환영합니다. 첫 이용 시 마일리지 5,000원을 드립니다.";
    seocho.message.custInviteMsg = "서초점 대리운전 앱을 추천합니다. 설치하면 서초점 마일리지를 받을 수 있어요.";

    // 마포점: a fee table for every call type and no premium.
    for (FeeConf &f : conf(13).fees) {
        f.useFeeTable = true;
        f.feePremium = 0;
    }
    conf(13).mileage.referralInstall = 0;

    // 종로점: mileage and messages never set up, and its staff limited to the basic menus.
    BranchConf &jongno = conf(14);
    jongno.mileage = MileageConf{};
    jongno.message = MessageConf{};
    jongno.customerRulesUnset = true;
    if (const auto b = branch(14)) {
        b->useAutoExport = false;
        b->setFunEn = false;
    }
}

} // namespace tavlin::standin
