/*
 * Reads and writes a branch's mileage rules by looping over one table that pairs each JSON key
 * with a record field, so the two directions cannot drift apart. A new rule needs a field in the
 * record and a row in the table; the diagnostic text is listed by hand.
 */
#include "records/settings/mileage_conf.h"

#include "records/diagnostic_text.h"
#include "records/label_table.h"

namespace tavlin {

namespace {

// A pointer to member names a field without naming an object, so one constant table serves every
// record. Only int fields fit.
struct MileageKey
{
    const char *key;
    int MileageConf::*field;
};

// The server's key order; reading and writing both follow it.
constexpr MileageKey kMileageKeys[] = {
    {"welcome", &MileageConf::welcome},
    {"drcall_method", &MileageConf::drcallMethod},
    {"drcall_value", &MileageConf::drcallValue},
    {"referral_install", &MileageConf::referralInstall},
    {"referral_drcall_method", &MileageConf::referralDrcallMethod},
    {"referral_drcall_value", &MileageConf::referralDrcallValue},
    {"use_min", &MileageConf::useMin},
    {"use_max", &MileageConf::useMax},
    {"use_unit", &MileageConf::useUnit},
    {"bank_transfer_min", &MileageConf::bankTransferMin},
    {"taks_method", &MileageConf::taksMethod},
    {"taks_value", &MileageConf::taksValue},
    {"taks_method_ref", &MileageConf::taksMethodRef},
    {"taks_value_ref", &MileageConf::taksValueRef},
    {"qk_method", &MileageConf::qkMethod},
    {"qk_value", &MileageConf::qkValue},
    {"qk_method_ref", &MileageConf::qkMethodRef},
    {"qk_value_ref", &MileageConf::qkValueRef},
    {"flow_method", &MileageConf::flowMethod},
    {"flow_value", &MileageConf::flowValue},
    {"flow_method_ref", &MileageConf::flowMethodRef},
    {"flow_value_ref", &MileageConf::flowValueRef},
};

} // namespace

std::string MileageConf::rewardMethodString(int method)
{
    // The code is itself the index, with no shift: 0 gives the first label and 2 the third, "정률".
    return labelAt(kRewardMethodLabels, method);
}

Expected<MileageConf> MileageConf::fromJson(json::Element element)
{
    json::ObjectReader r(element, "MileageConf");
    MileageConf conf;
    // For the "use_min" row, conf.*k.field is conf.useMin; the dot in k.field binds tighter than
    // .*, so no parentheses are needed. Each of the 22 fields is assigned, so a new record's 10000
    // is replaced by whatever integer() returns.
    for (const MileageKey &k : kMileageKeys)
        conf.*k.field = r.integer(k.key);
    return r.finish(std::move(conf));
}

json::JsonOut MileageConf::toJson() const
{
    json::JsonOut o;
    // Keys are inserted in table order, so moving a row changes the order in which they are
    // written.
    for (const MileageKey &k : kMileageKeys)
        o[k.key] = this->*k.field;
    return o;
}

std::string MileageConf::toString() const
{
    return diag::line("MileageConf, welcome: ", welcome, ", drcall_method: ", drcallMethod,
                      ", drcall_value: ", drcallValue, ", referral_install: ", referralInstall,
                      ", referral_drcall_method: ", referralDrcallMethod,
                      ", referral_drcall_value: ", referralDrcallValue, ", use_min: ", useMin,
                      ", use_max: ", useMax, ", use_unit: ", useUnit,
                      ", bank_transfer_min: ", bankTransferMin);
}

} // namespace tavlin
