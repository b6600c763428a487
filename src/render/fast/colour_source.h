// Where a fill takes its colour from, and the fill whose colour is found only
// when it is needed.
#pragma once
#include <cstdint>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/render/fast/fast.h>

namespace quorvex {

namespace fast {

// Finds a polygon's colour (from context); false when it is not to be drawn.
using colour_finder = bool (*)(const void* context, uint8_t& colour);
// polygon3d with the colour found only when the first pixel wins its depth
// test: a polygon that changes nothing never asks, and one whose finder
// says no is left out whole, as if never filled.
// A caller that has found the top corner (edges.h's top_corner) gives it as
// minpoint.
void polygon3d_found(const pointtype<int16_t>* point, int16_t numpoints, colour_finder find, const void* context,
                     int32_t minpoint = -1);

// Where the fill takes its colour from: one given, or one found when the
// first pixel wins its depth test (and none at all for a polygon that
// changes nothing). get() is false when the polygon is not to be drawn; it
// is then asked before anything is written. write_blind() tells the eight-
// lane spans to write without first asking whether any pixel wins: so for
// a found colour, once found, as most spans of a polygon that has drawn a
// pixel win too; a given colour keeps the test, which spares the stores of
// spans that lose.
struct given_colour {
    uint8_t value;
    static constexpr bool write_blind() { return false; }
    bool get(uint8_t& colour) const {
        colour = value;
        return true;
    }
};

struct found_colour {
    colour_finder find;
    const void* context;
    int state = 0;  // 0: not asked yet, 1: found, -1: not to be drawn
    uint8_t value = 0;
    bool write_blind() const { return state > 0; }
    bool get(uint8_t& colour) {
        if (state == 0) state = find(context, value) ? 1 : -1;
        colour = value;
        return state > 0;
    }
};

}  // namespace fast

}  // namespace quorvex
