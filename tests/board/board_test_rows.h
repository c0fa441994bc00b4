/*
 * Builds canned call-list data for the board's tests: one function fills a call's row with fixed
 * defaults, whose fields a test can then overwrite, and the other wraps rows into a serialized
 * reply body.
 */
#pragma once

#include "records/json_rules.h"

#include <QByteArray>

#include <string>

namespace tavlin::board_test {

// One "CALLLISTGET" row as the server sends it.
inline json::JsonOut row(int iddrcall, int state, int idstaff = 9)
{
    json::JsonOut r;
    r["idbranch"] = 11;
    r["name"] = "강남지사";
    r["iddrcall"] = iddrcall;
    r["state"] = state;
    r["regdate"] = "2026-12-14 09:00:00";
    r["updatedate"] = "2026-12-14 09:05:00";
    r["program_in"] = 0;
    r["program_out"] = 0;
    r["recept_type"] = 1;
    r["call_type"] = 1;
    r["start"] = "서울 강남구 역삼동 " + std::to_string(iddrcall);
    r["dest"] = "서울 서초구 서초동";
    r["idpayment"] = 700 + iddrcall;
    r["idpaymentresult"] = 0;
    r["pay_type"] = 1;
    r["card"] = 0;
    r["unpaid_card"] = 0;
    r["idpaymweb"] = 0;
    r["fee"] = 20000;
    r["idstaff"] = idstaff;
    r["staffname"] = "이상담";
    r["idcustomer"] = 3;
    // Adding 1000 keeps the tail at four digits for any id from 0 up: 501 gives 01012341501. Ids
    // 9000 apart share a phone.
    r["telno"] = "0101234" + std::to_string(1000 + iddrcall % 9000);
    r["iddriver"] = 0;
    return r;
}

inline QByteArray reply(const json::JsonOut &rows, const json::JsonOut &callers = json::JsonOut::array(),
                        int result = 0)
{
    json::JsonOut body;
    body["result"] = result;
    // Only a negative result carries a refusal text; the lists below are filled in either way.
    body["message"] = result < 0 ? "권한이 없습니다." : "";
    body["data"]["list"] = rows;
    body["data"]["call"] = callers;
    return QByteArray::fromStdString(json::dump(body));
}

} // namespace tavlin::board_test
