// Per-branch settings: customer app, messages, payment methods, fees, mileage, functions.
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

namespace tavlin::standin {

namespace {

// Replaces the rule of the same call type, or adds it.
template <class Rule>
void putRule(std::vector<Rule> &rules, const Rule &rule)
{
    // At most one rule per call type survives as long as the list is changed through here. A
    // replaced rule keeps its position, so the order the load commands send stays stable.
    for (auto &r : rules) {
        if (r.callType == rule.callType) {
            r = rule;
            return;
        }
    }
    rules.push_back(rule);
}

} // namespace

// The two local helpers register handlers: load takes a function that turns a BranchConf into
// JSON, save takes a record reader and a function that puts the record into the BranchConf.
// FUNCNFCHG is written out by hand because its two switches arrive flat in the request and live on
// the branch itself.
void DemoStore::installConfigCommands(StandinServer &server)
{
    // A load answers with the branch id as "result" (the app's cache key) and the record;
    // a branch whose customer rules were never saved answers without data.
    const auto load = [this, &server](const char *command, auto write, bool customerRule = false) {
        // The handler outlives this function, so it keeps its own copies of write and customerRule
        // instead of references to them.
        on(server, command, [this, write, customerRule](json::ObjectReader &in) {
            const int idbranch = in.integer("idbranch");
            if (!in.ok())
                return demo::badRequest(in);
            if (!branch(idbranch))
                return demo::refused("지점 정보를 찾을 수 없습니다.");
            // Saving either the message or the mileage settings clears this one flag, so after
            // MSGCNFCHG alone MILCNFGET also answers with data.
            if (customerRule && conf(idbranch).customerRulesUnset)
                return demo::ok(idbranch);
            return demo::ok(idbranch, demo::withSwitchNumbers(write(conf(idbranch))));
        });
    };
    // A save needs a member with the settings right; "conf" is read with the record's reader.
    const auto save = [this, &server](const char *command, auto read, auto store) {
        on(server, command, [this, read, store](json::ObjectReader &in) {
            const int idstaff = in.integer("idstaff");
            const int idbranch = in.integer("idbranch");
            const auto element = in.object("conf");
            // This check has to come before the record is read, because element is dereferenced
            // there.
            if (!in.ok())
                return demo::badRequest(in);
            const auto record = demo::readTakingSwitches(*element, read);
            if (!record.ok())
                return demo::refused("설정 자료가 올바르지 않습니다. (" + record.error() + ")");
            const StaffEntry *acting = staff(idstaff);
            if (!acting || !branch(idbranch))
                return demo::refused(acting ? "지점 정보를 찾을 수 없습니다." : "직원 정보를 찾을 수 없습니다.");
            if (!acting->staff.manConf)
                return demo::refused("설정 변경 권한이 없습니다.");
            // Reached after the record, the staff member, the branch and the right have all been
            // checked, so a refused save leaves the old settings whole.
            store(conf(idbranch), *record);
            return demo::ok(idbranch);
        });
    };

    load("APPSVCCNFGET", [](const BranchConf &c) { return c.appService.toJson(); });
    save("APPSVCCNFCHG", AppServiceConf::fromJson, [](BranchConf &c, const AppServiceConf &r) { c.appService = r; });
    load("MSGCNFGET", [](const BranchConf &c) { return c.message.toJson(); }, true);
    save("MSGCNFCHG", MessageConf::fromJson, [](BranchConf &c, const MessageConf &r) {
        c.message = r;
        c.customerRulesUnset = false;
    });
    load("PAYMCNFGET", [](const BranchConf &c) { return json::writeList(c.paymentMethods); });
    // The load sends the whole list but a save carries one rule, which putRule merges by call
    // type; the other call types keep theirs. Fees work the same way.
    save("PAYMCNFCHG", PaymentMethodConf::fromJson,
         [](BranchConf &c, const PaymentMethodConf &r) { putRule(c.paymentMethods, r); });
    load("PRCCNFGET", [](const BranchConf &c) { return json::writeList(c.fees); });
    save("PRCCNFCHG", FeeConf::fromJson, [](BranchConf &c, const FeeConf &r) { putRule(c.fees, r); });
    load("MILCNFGET", [](const BranchConf &c) { return c.mileage.toJson(); }, true);
    save("MILCNFCHG", MileageConf::fromJson, [](BranchConf &c, const MileageConf &r) {
        c.mileage = r;
        c.customerRulesUnset = false;
    });

    on(server, "FUNCNFCHG", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const int idbranch = in.integer("idbranch");
        const bool useAutoExport = in.integer("use_auto_export") != 0;
        const bool setFunEn = in.integer("set_fun_en") != 0;
        if (!in.ok())
            return demo::badRequest(in);
        const StaffEntry *acting = staff(idstaff);
        const auto b = branch(idbranch);
        if (!acting || !b)
            return demo::refused(acting ? "지점 정보를 찾을 수 없습니다." : "직원 정보를 찾을 수 없습니다.");
        if (!acting->staff.manConf)
            return demo::refused("설정 변경 권한이 없습니다.");
        // Both switches are written on each request, so a caller that changes one must send the
        // current value of the other too.
        b->useAutoExport = useAutoExport;
        b->setFunEn = setFunEn;
        return demo::ok(idbranch);
    });
}

} // namespace tavlin::standin
