#pragma once
// What the simulated target programs share: a small book of places they look typed names up
// in, the way they show amounts and positions, and Logi's map page.

#include "window_system/sim/sim_desktop.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::bridge {

struct SimLatLng {
    double lat = 0;
    double lng = 0;
    friend bool operator==(const SimLatLng &, const SimLatLng &) = default;
};

struct SimPlace {
    std::u16string name;
    std::u16string address;
    SimLatLng position;
};

// A control's text, and the target program's own change of it (the caret goes to its end).
std::u16string simText(const SimDesktop &desk, Hwnd window);
void simSetOwnText(SimDesktop &desk, Hwnd window, std::u16string text);

// A few places in Seoul, enough for every test road.
std::vector<SimPlace> simDefaultPlaces();

// The place whose name is the text, blanks ignored.
std::optional<SimPlace> simFindPlace(const std::vector<SimPlace> &places, std::u16string_view name);

// Digits grouped by thousands ("25000" -> "25,000"); a text that is not digits is kept.
std::u16string simGroupThousands(std::u16string_view text);

// "37.500000, 127.000000"-style pair, six decimals.
std::u16string simFormatPair(SimLatLng p, std::u16string_view separator);

// The two numbers inside "LatLng(a, b)" of a script; nothing when absent.
std::optional<SimLatLng> simScriptLatLng(std::u16string_view script);

// Logi's map page. Where Logi's own address search puts a place it found by name:
inline constexpr SimLatLng kSimLogiSearchPosition{37.4979, 127.0276};
// The page's URL names the order's positions: start, destination, then each via that has one.
std::u16string simLogiMapUrl(SimLatLng start, SimLatLng destination, const std::array<std::optional<SimLatLng>, 3> &vias);
// Where a script that pans the map ("map.panTo" to "LatLng(a, b)") moves it; nothing for any
// other script.
std::optional<SimLatLng> simLogiPanTarget(std::u16string_view script);

} // namespace tavlin::bridge
