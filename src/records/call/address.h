#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// The JSON value is the index.
enum class AddressFormat { none = 0, jibeon = 1, road = 2 };
enum class AddressType { general = 0, start = 1, destination = 2, via = 3 };

std::string toString(AddressFormat format);
std::string toString(AddressType type);

// One place of a call. Positions are held in degrees and cross the wire as whole
// numbers of 1/360000 degree.
struct Address final
{
    AddressFormat addressFormat = AddressFormat::none;
    AddressType addressType = AddressType::general;
    std::string addr1;
    std::string addr2;
    double latitude = 0.0;
    double longitude = 0.0;
    std::string addrSi;
    std::string addrGu;
    std::string addrDong;
    std::string addrJibeon;
    std::string keyword;
    std::string desc;

    // A place without text or position, of the given role.
    static Address empty(AddressType type);

    static Expected<Address> fromJson(json::Element element);
    json::JsonOut toJson() const;
    // BridgePlaceJson: the place as the bridge library takes it.
    json::JsonOut toJsonForExport() const;

    // The short search word other programs show for the place.
    std::string getKeyword() const;
    // desc, or the search word when desc is empty.
    std::string getDesc() const;
    // Fills the region names from "si gu dong parcel" words; a name is set only when
    // another word follows it.
    void setSiGuDong(const std::string &regionText);
    std::string toString() const;

    bool operator==(const Address &) const = default;
};

} // namespace tavlin
