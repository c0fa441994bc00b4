#pragma once

#include "standin/standin_server.h"

namespace tavlin::standin {

// The address service's keyword and address search over a small fixed list of places, for
// the demo: the keyword search matches a place's name or road address, the address search
// its parcel address; the coordinate-to-address search names the place at a point.
void installAddressSearch(StandinServer &server);

} // namespace tavlin::standin
