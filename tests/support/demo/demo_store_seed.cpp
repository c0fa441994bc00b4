// The demo office's starting data: a head office over two regions and four branches,
// staff, drivers, customers with mileage, and calls in every state over yesterday and today.
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

#include <array>

namespace tavlin::standin {

namespace {

// Builds the demo office in memory, from the branches down to calls, payments and settings. seed()
// runs the steps in a fixed order because later ones look up what earlier ones stored. Most
// records are derived from a running index, so ids, branches, customers and fares follow from
// simple arithmetic and the relations between them hold. Times of calls are counted back from the
// server's present time, which keeps them recent at each start, while registration dates of people
// are fixed.
constexpr int kHeadOffice = 1;
// The login and password of this staff member come from m_credentials and not from a literal in
// this code.
constexpr int kDemoStaffId = 101;

// One row supplies everything placeAddress() needs. The text pointers refer to literals, so rows
// can be copied freely.
struct Place
{
    const char *gu;
    const char *dong;
    const char *jibeon;
    const char *keyword;
    double latitude;
    double longitude;
};

// Well-known places of Seoul, so the map and the distances look right.
constexpr std::array<Place, 8> kPlaces{{
    {"강남구", "역삼동", "858", "강남역", 37.4979, 127.0276},
    {"중구", "봉래동2가", "122", "서울역", 37.5547, 126.9707},
    {"마포구", "동교동", "165", "홍대입구역", 37.5572, 126.9245},
    {"송파구", "잠실동", "40-1", "잠실역", 37.5133, 127.1001},
    {"영등포구", "여의도동", "2", "여의도공원", 37.5262, 126.9226},
    {"종로구", "세종로", "1-68", "광화문", 37.5759, 126.9768},
    {"서초구", "서초동", "1376-3", "서초구청", 37.4837, 127.0324},
    {"광진구", "화양동", "7-3", "건대입구역", 37.5404, 127.0692},
}};

Address placeAddress(const Place &p, AddressType type)
{
    Address a;
    a.addressFormat = AddressFormat::jibeon;
    a.addressType = type;
    a.addrSi = "서울특별시";
    a.addrGu = p.gu;
    a.addrDong = p.dong;
    a.addrJibeon = p.jibeon;
    // The full address is joined from the same parts that are stored singly, for example "서울특별시
    // 강남구 역삼동 858", so the two forms agree.
    a.addr1 = std::string("서울특별시 ") + p.gu + " " + p.dong + " " + p.jibeon;
    a.keyword = p.keyword;
    a.desc = p.keyword;
    a.latitude = p.latitude;
    a.longitude = p.longitude;
    return a;
}

// Grade 3 is the head office, 2 a region and 1 a branch that takes calls. g3 holds the id of the
// head office above and g2 that of the region above, with 0 where there is none.
BranchInfoPtr makeBranch(int id, int grade, int g3, int g2, const char *name, const char *telno)
{
    auto b = std::make_shared<BranchInfo>();
    b->idbranch = id;
    b->grade = grade;
    b->g3 = g3;
    b->g2 = g2;
    b->state = 1;
    b->name = name;
    b->telno = telno;
    // Every function of the menu is on in the demo.
    b->useAutoExport = true;
    b->setFunEn = true;
    return b;
}

// Splits a fare by payment type (Payment.payTypeString numbering).
Payment splitFare(int payType, int fee)
{
    Payment p;
    p.payType = payType;
    p.fee = fee;
    switch (payType) {
    // The card part is the remainder and not a second half, so both parts add up to the fare even
    // when it is odd: 15001 gives 7500 in cash and 7501 by card.
    case 0: p.cash = fee / 2; p.card = fee - fee / 2; break;
    case 1: p.cash = fee; break;
    case 2: p.card = fee; break;
    case 3: p.postpaid = fee; break;
    case 4: p.mileage = fee; break;
    // Payment type 5 ends up here, and so would a number outside the range.
    default: p.subsidy = fee; break;
    }
    return p;
}

} // namespace

// The order matters. Calls need the branches, staff, drivers and customers; seedPayments() goes
// through the calls; and seedReceipts() goes through the payments and looks up customers 301 and
// 303.
void DemoStore::seed()
{
    seedOffice();
    seedPeople();
    seedSettings();
    seedBranchConfVariety();
    seedCalls();
    seedPayments();
    seedCustomerLedgers();
    seedReceipts();
    seedNoticeBoard();
}

void DemoStore::seedOffice()
{
    // Assigns the whole list, replacing what was there. The lookups by id just below work only
    // after this.
    m_branches = {
        makeBranch(kHeadOffice, 3, 0, 0, "타블린 본사", "0215880000"),
        makeBranch(2, 2, kHeadOffice, 0, "강남지역", "0215880001"),
        makeBranch(3, 2, kHeadOffice, 0, "강북지역", "0215880002"),
        makeBranch(11, 1, kHeadOffice, 2, "강남점", "0234560011"),
        makeBranch(12, 1, kHeadOffice, 2, "서초점", "0234560012"),
        makeBranch(13, 1, kHeadOffice, 3, "마포점", "0234560013"),
        makeBranch(14, 1, kHeadOffice, 3, "종로점", "0234560014"),
    };
    // Customer-direct payments by SMS link are set up in the Gangnam region's branches only.
    branch(11)->idsmsconf = 501;
    branch(12)->idsmsconf = 502;
}

void DemoStore::seedPeople()
{
    // The flag all grants three of the rights together. The right to handle calls is given to
    // everybody added here, whatever the flag says.
    const auto addStaff = [this](int id, int idbranch, const std::string &login, const char *name,
                                 const char *telno, bool all, const std::string &password) {
        StaffEntry s;
        s.staff.idstaff = id;
        s.staff.idbranch = idbranch;
        s.staff.loginId = login;
        s.staff.name = name;
        s.staff.telno = telno;
        s.staff.manStaff = all;
        s.staff.manStat = all;
        s.staff.manCall = true;
        s.staff.manConf = all;
        s.staff.regdate = "2026-01-05 09:00:00";
        s.password = password;
        m_staff.push_back(s);
    };
    addStaff(kDemoStaffId, kHeadOffice, m_credentials.loginId, "데모관리자", "01090000001", true,
             m_credentials.password);
    addStaff(102, 11, "gangnam1", "김민지", "01090000002", false, "gangnam-1234");
    addStaff(103, 12, "seocho1", "이준호", "01090000003", false, "seocho-1234");
    addStaff(104, 13, "mapo1", "박서연", "01090000004", true, "mapo-1234");
    seedRoster();

    const std::array<std::array<const char *, 3>, 8> drivers{{
        {"최도현", "01071110001", "삼성화재"}, {"정우진", "01071110002", "현대해상"},
        {"강지훈", "01071110003", "DB손해보험"}, {"윤성민", "01071110004", "KB손해보험"},
        {"장현우", "01071110005", "삼성화재"}, {"임태양", "01071110006", "현대해상"},
        {"한동욱", "01071110007", "DB손해보험"}, {"오세훈", "01071110008", "메리츠화재"},
    }};
    for (int i = 0; i < int(drivers.size()); ++i) {
        Driver2 d;
        d.iddriver = 201 + i;
        // Integer division puts two consecutive drivers in each branch: 201 and 202 in 11, up to
        // 207 and 208 in 14.
        d.idbranch = 11 + i / 2;
        d.regcode = "D" + std::to_string(1001 + i);
        d.name = drivers[i][0];
        d.telno = drivers[i][1];
        d.insurName = drivers[i][2];
        d.insurNo = "INS-2026-" + std::to_string(5001 + i);
        d.regdate = "2026-02-01 10:00:00";
        m_drivers.push_back(d);
    }
    seedDriverRoster();

    const std::array<const char *, 8> names{"홍길동", "김철수", "이영희", "박지성", "최유리", "정하늘", "강바다", "조은별"};
    for (int i = 0; i < int(names.size()); ++i) {
        Customer c;
        c.idcustomer = 301 + i;
        // Customers go round the four branches in turn, so 301 and 305 belong to 11, and 302 and
        // 306 to 12. seedCalls() depends on this pattern.
        c.idbranch = 11 + i % 4;
        c.name = names[i];
        c.telno = "0105555" + std::to_string(1001 + i);
        c.email = i % 2 == 0 ? "customer" + std::to_string(i + 1) + "@example.com" : "";
        c.privateNote = i % 3 == 0 ? encode("단골 고객, 조용한 운행 선호") : "";
        // The day stays between 1 and 9 because of the remainder, so the single leading zero gives
        // a valid two-digit day.
        c.regdate = "2026-03-0" + std::to_string(1 + i % 9) + " 12:00:00";
        m_customers.push_back(c);
        // Works on the stored customer. Changing c at this point would be lost, because push_back
        // has already copied it. The amounts rise from 5000 to 15500.
        changeMileage(m_customers.back(), 5000 + 1500 * i, "가입 축하 적립");
    }

    const Place &near = kPlaces[0];
    AppCaller caller;
    caller.idbranch = 11;
    // Id, name and phone number all belong to the first customer, who therefore has to be stored
    // already.
    caller.idcustomer = 301;
    caller.name = names[0];
    caller.telno = m_customers[0].telno;
    caller.latitude = near.latitude;
    caller.longitude = near.longitude;
    caller.address = std::string("서울특별시 ") + near.gu + " " + near.dong + " " + near.jibeon;
    caller.keyword = near.keyword;
    caller.si = "서울특별시";
    caller.gu = near.gu;
    caller.dong = near.dong;
    caller.regdate = demo::nowText();
    m_appCallers.push_back(caller);
}

void DemoStore::seedCalls()
{
    const std::time_t now = demo::serverTime();
    // Dereferenced without a test, so seedPeople() has to have added the demo staff member before.
    const StaffEntry &desk = *staff(kDemoStaffId);
    // Builds one call from the number n, which fixes the ids (501 + n and 701 + n), branch,
    // customer, places and fare. Each n may be used only once, or two calls would share their ids.
    const auto addCall = [&](int n, int state, std::time_t registered, int payType) {
        CallEntry e;
        e.registered = registered;
        DrCall &c = e.call;
        c.iddrcall = 501 + n;
        c.idbranch = 11 + n % 4;
        c.branchName = branch(c.idbranch)->name;
        c.state = state;
        c.callType = n % 4;
        c.receptType = 1;
        // With the eight customers of seedPeople(), caller and call fall into the same branch, as
        // 8 is a multiple of 4. For n = 36 the customer is 36 % 8 = 4, which is 305, and the
        // branch is 11.
        const Customer &who = m_customers[n % m_customers.size()];
        c.idcustomer = who.idcustomer;
        c.cid = who.telno;
        c.did = branch(c.idbranch)->telno;
        c.idstaff = desk.staff.idstaff;
        c.staffname = desk.staff.name;
        c.start = placeAddress(kPlaces[n % kPlaces.size()], AddressType::start);
        // Offsets 3 and 5 within eight places keep start, destination and stop different from each
        // other.
        c.dest = placeAddress(kPlaces[(n + 3) % kPlaces.size()], AddressType::destination);
        if (n % 5 == 0)
            c.via.push_back(placeAddress(kPlaces[(n + 5) % kPlaces.size()], AddressType::via));
        // Gives seven distances, from 4.5 up to 17.1.
        c.distance = 4.5 + n % 7 * 2.1;
        c.regDate = demo::timeText(e.registered);
        c.updateDate = demo::timeText(e.registered + 300);
        c.memo1 = n % 3 == 0 ? "지하주차장 B2" : "";
        // Assigned, running, done, refunded and handed-over calls have a driver.
        if (state == 2 || state == 3 || state == 4 || state == 5 || state == 10) {
            for (const auto &d : m_drivers) {
                if (d.idbranch == c.idbranch) {
                    // Only the Driver part of the Driver2 record is copied into the call. The
                    // first driver of the branch is taken, and a branch without one leaves the
                    // field empty.
                    c.driver = static_cast<const Driver &>(d);
                    break;
                }
            }
        }
        if (state == 10)
            c.programOut = 1;
        // Fares run from 15000 to 24000 in steps of 1000.
        Payment p = splitFare(payType, 15000 + 1000 * (n % 10));
        p.idpayment = 701 + n;
        // regDate can hold no value, so it has to be set above before it is read here.
        p.regDate = *c.regDate;
        c.payment = p;
        m_calls.push_back(e);
    };
    // Runs on over both days, giving 22 calls with n from 0 to 21. The extra calls added below use
    // higher numbers to avoid these ids.
    int n = 0;
    for (const int daysAgo : {1, 0}) {
        // Higher states are more recent: state 0 lies 220 minutes before the reference time and
        // state 10 lies 20 minutes before it. As n is 11 higher on the second day, the same state
        // gets another payment type there.
        for (int state = 0; state <= 10; ++state, ++n)
            addCall(n, state, now - daysAgo * 86400 - (11 - state) * 20 * 60, n % 6);
    }
    // The automatic hand-over's queue: received calls that came in a minute or two ago, so
    // they are due for its default window (10 s to 10 min) for a while after the start. All
    // of the first branch (11), paid in cash, which every simulated program takes.
    for (const int queued : {24, 28, 32})
        addCall(queued, 1, now - 60 - (queued - 24) * 10, 1);
    // Older calls of 최유리 (305, 강남점) for her call history, before the board's period: one
    // done and paid by card, one with an outside driver.
    addCall(36, 4, now - 3 * 86400, 2);
    // State 2 makes addCall() assign a driver of the branch, who is taken off again below in
    // favour of the outside one.
    addCall(44, 2, now - 3 * 86400 + 3600, 1);
    // back() is the call just added, so these changes have to be made before the next addCall().
    DrCall &outside = m_calls.back().call;
    outside.driver.reset();
    outside.drvextName = "외부기사";
    outside.drvextTelno = "01077778888";
    // And one paid at the driver's own card terminal: paid, with no gateway payment behind it.
    addCall(52, 4, now - 4 * 86400, 2);
    Payment &terminal = *m_calls.back().call.payment;
    // A paidCard other than 0 makes seedPayments() pass over this call, so no gateway payment is
    // created for it. Here n = 52 gives a card part of 17000 and 1700 VAT.
    terminal.paidCard = terminal.card;
    terminal.paidVat = terminal.card / 10;
    terminal.state = 1;
}

void DemoStore::seedPayments()
{
    // Stores a payment and returns a pointer to the stored entry, so the caller can link it to a
    // call. Use the pointer before adding the next payment, as growing the list may move the
    // entries. The customer has to exist.
    const auto cardPayment = [this](int id, int idbranch, int idcustomer, int amount, int state,
                                    const std::string &when) {
        PaymentEntry e;
        e.idbranch = idbranch;
        e.idcustomer = idcustomer;
        PaymentResult &r = e.result;
        r.idpaymentresult = id;
        r.idpaymcomp = 1;
        r.state = state;
        r.issuerCode = "026";
        r.phoneNo = customer(idcustomer)->telno;
        r.sellerNo = "DEMO0001";
        r.item = "대리운전";
        r.authno = std::to_string(30010000 + r.idpaymentresult);
        r.payDate = when.substr(0, 4) + when.substr(5, 2) + when.substr(8, 2);
        r.amount = amount;
        // The amount includes 10% VAT, so the tax is one eleventh: 22000 contains 2000.
        r.vat = amount / 11;
        r.installment = "00";
        // The remainder plus 10 always has two digits, which keeps the masked number at a constant
        // length. For 951 the ending is 61.
        r.cardno = "9410-12**-****-34" + std::to_string(10 + r.idpaymentresult % 90);
        r.regdate = when;
        if (state != 1)
            r.canceldate = when;
        m_payments.push_back(e);
        return &m_payments.back();
    };
    // Card parts of done and running calls were paid at the gateway.
    for (auto &e : m_calls) {
        Payment &p = *e.call.payment;
        // Takes calls in states 3, 4 and 10 that have a card part and nothing paid yet. The test
        // on paidCard spares the call paid at the driver's terminal.
        if (p.card > 0 && p.paidCard == 0 && (e.call.state == 3 || e.call.state == 4 || e.call.state == 10)) {
            // Charged with 10% VAT on top; the call keeps the card part and the VAT apart.
            PaymentEntry *paid = cardPayment(901 + int(m_payments.size()), e.call.idbranch, e.call.idcustomer,
                                             int(p.card + p.card / 10), 1, *e.call.regDate);
            // Sets the link on both sides, as PAYCARD does. Call 515 has a card part of 19000, is
            // charged 20900, and ends up with paidCard 19000 and paidVat 1900.
            paid->idpayment = p.idpayment;
            p.idpaymentresult = paid->result.idpaymentresult;
            p.paidCard = paid->result.amount - paid->result.vat;
            p.paidVat = paid->result.vat;
            p.state = 1;
        }
    }
    // Taken but never applied to a call, and one cancelled.
    const std::string today = demo::nowText();
    cardPayment(951, 11, 301, 22000, 1, today);
    cardPayment(952, 12, 302, 18000, 1, today);
    cardPayment(953, 11, 301, 25000, 0, today);

    Seller seller;
    // The seeded payments and every branch's payment methods use this same number, and SELLERGET
    // finds the seller by exact comparison.
    seller.sellerNo = "DEMO0001";
    seller.name = "타블린 대리운전";
    seller.bizno = "1208812345";
    seller.manName = "김대표";
    seller.telno = "0215880000";
    seller.address = "서울특별시 강남구 테헤란로 123";
    seller.regdate = "2026-01-02 09:00:00";
    m_sellers.push_back(seller);
}

void DemoStore::seedSettings()
{
    for (const auto &b : m_branches) {
        // A reference, so the settings below are written straight into the store. Fees and payment
        // methods are appended, and a second run would double them.
        BranchConf &c = conf(b->idbranch);
        for (int callType = 0; callType < 4; ++callType) {
            FeeConf fee;
            fee.callType = callType;
            fee.useFeeTable = callType == 0;
            // The base fee rises with the call type: 15000, 20000, 25000 and 30000. Only type 0
            // uses the fee table.
            fee.baseFee = 15000 + 5000 * callType;
            fee.baseFeeDistance = 10;
            fee.surchargeFee = 1000;
            fee.suchargeDistance = 1;
            fee.feePremium = 2000;
            c.fees.push_back(fee);
            PaymentMethodConf pay;
            pay.callType = callType;
            pay.state = 1;
            pay.allowOnFail = callType != 0;
            pay.feeChangeEn = true;
            pay.installmentEn = true;
            pay.idpaymcomp = 1;
            pay.sellerNo = "DEMO0001";
            pay.paymBizno = "1208812345";
            pay.priceRate = 100;
            pay.paymLimit1 = 500000;
            c.paymentMethods.push_back(pay);
        }
        c.mileage.welcome = 3000;
        c.mileage.referralInstall = 2000;
        c.mileage.drcallMethod = 2;
        c.mileage.drcallValue = 5;
        c.mileage.referralDrcallMethod = 1;
        c.mileage.referralDrcallValue = 500;
        c.message.custRegPushMsg = b->name + "에 가입해 주셔서 감사합니다.";
        c.message.custInviteMsg = b->name + " 앱을 설치하고 마일리지를 받으세요.";
        c.appService.telno = b->telno;
        c.appService.telnoTaksong = b->telno;
        c.appService.telnoQuick = b->telno;
        // The branches that take calls also deliver flowers and show 퀵서비스 second.
        if (b->grade == 1)
            c.appService.telnoFlower = b->telno;
        c.appService.callTypeSeq = b->grade == 1 ? "0,2,1,3" : "0,1,2,3";
        c.appService.payTypeSeq = "2,1,3,4";
        c.appService.showEmptyTelItem = 1;
        // Spreads the skins 0 to 2 over the branches: 11 gets 2, 12 gets 0 and 13 gets 1.
        c.appService.appSkinType = b->idbranch % 3;
    }
}

} // namespace tavlin::standin
