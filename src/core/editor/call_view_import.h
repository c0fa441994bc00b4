#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavlin {
struct ImportConf;
struct ImportConfItem;
} // namespace tavlin

namespace tavlin::call_editor {

// A place of a taken-in call: its search word and, when both coordinates were given and
// are on the globe, its position in degrees.
struct ImportPlace final
{
    struct Position
    {
        double latitude = 0.0;
        double longitude = 0.0;
    };
    QString search;
    std::optional<Position> position;
};

// A call read out of another dispatch program (the "data" object of a take-in result, in
// the bridge's call layout). It comes from outside: every value is checked, and a value
// that fails is left out with a console line naming the key.
struct ImportCall final
{
    enum Fee { feeSum = 0, feeCash, feeCard, feePostpaid, feeMileage };
    enum Place { start = 0, dest, via1, via2, via3 };

    int programType = 0;
    QString did;
    QString cid;
    QString cid2;
    bool taksong = false;
    // Nothing for an empty (or left out) amount.
    std::array<std::optional<std::int64_t>, 5> fees;
    QString remark;
    QString remark2;
    // Nothing for a place the data does not hold.
    std::array<std::optional<ImportPlace>, 5> places;

    // Never fails: unreadable data gives an empty call, a bad value an absent one.
    static ImportCall read(std::string_view json);
};

// The take-in setting of a program type: 1 and 2 Logi, 3 Callmaner, 4 Icon; none else.
ImportConfItem *importConfItemFor(ImportConf &conf, int programType);

} // namespace tavlin::call_editor
