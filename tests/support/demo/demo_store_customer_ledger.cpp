// More regulars of 강남점, and every customer's mileage ledger: a welcome line, a line per
// finished call, a referral, a use and the desk's own correction, ending on the balance each
// customer was given.
#include "demo/demo_store.h"

#include <array>

namespace tavlin::standin {

void DemoStore::seedCustomerLedgers()
{
    // Added after the calls, which take their customers from the first eight.
    struct Regular
    {
        const char *name;
        const char *telno;
        const char *note;
        const char *email;
        int mileage;
    };
    const std::array<Regular, 6> regulars{{
        {"윤서연", "01066662001", "", "yoon@example.com", 12500},
        {"장민호", "01066662002", "회사 법인카드 결제", "", 800},
        {"임하늘", "01066662003", "", "", 0},
        {"한지민", "0234567788", "사무실 대표번호로 호출", "office@example.com", 31000},
        {"오준서", "01066662005", "", "", 4200},
        {"서다인", "01066662006", "심야 호출 잦음", "seo@example.com", 9700},
    }};
    for (std::size_t i = 0; i < regulars.size(); ++i) {
        Customer c;
        c.idcustomer = 321 + int(i);
        c.idbranch = 11;
        c.name = regulars[i].name;
        c.telno = regulars[i].telno;
        c.email = regulars[i].email;
        c.privateNote = encode(regulars[i].note);
        c.regdate = "2026-02-1" + std::to_string(i) + " 18:00:00";
        c.mileage = regulars[i].mileage;
        m_customers.push_back(c);
    }

    for (std::size_t i = 0; i < m_customers.size(); ++i) {
        Customer &c = m_customers[i];
        std::vector<MileageHistItem> lines; // oldest first while written
        std::int64_t running = 0;
        const auto add = [&](std::int64_t change, const std::string &memo, const std::string &telno,
                             const std::string &date) {
            running += change;
            MileageHistItem line;
            // Ids of their own, so the office's other ids stay as they are.
            line.idmileage = 4001 + int(i) * 20 + int(lines.size());
            m_lastMileageId = std::max(m_lastMileageId, line.idmileage);
            line.change = change;
            line.balance = running;
            line.memo = memo;
            line.telno = telno;
            line.regdate = date;
            lines.push_back(line);
        };
        add(3000, "가입 축하 적립", c.telno, c.regdate);
        int day = 10;
        for (const CallEntry &e : m_calls) {
            if (e.call.idcustomer != c.idcustomer || e.call.state != 4 || lines.size() > 4)
                continue;
            const std::int64_t fee = e.call.payment ? e.call.payment->fee : 0;
            add(std::max<std::int64_t>(100, fee / 20), "콜 완료 적립 (" + std::to_string(e.call.iddrcall) + ")",
                c.telno, "2026-03-" + std::to_string(day++) + " 21:30:00");
        }
        // A friend the customer brought in.
        if (i % 2 == 0)
            add(2000, "추천 고객 설치 보상", m_customers[(i + 1) % m_customers.size()].telno, "2026-03-20 09:10:00");
        if (running > 1500)
            add(-1500, "마일리지 사용", c.telno, "2026-03-22 23:05:00");
        const std::int64_t correction = c.mileage - running;
        if (correction != 0)
            add(correction, correction > 0 ? "관리자 지급" : "관리자 차감", c.telno, "2026-03-25 14:00:00");
        m_mileageLedger[c.idcustomer].assign(lines.rbegin(), lines.rend());
    }
}

} // namespace tavlin::standin
