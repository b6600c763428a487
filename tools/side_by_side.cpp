/*
 * Joins two frames into one picture of double width and builds a single colour table for both. It
 * marks the entries each frame uses, maps them to shared entries, with coarser matching on each
 * new try until they fit in 256, and then copies the pixels through the two maps.
 */
#include "side_by_side.h"

#include <array>
#include <quorvex/render/buffers.h>

namespace tools {

namespace {
// A colour's levels with `drop` low bits gone, as one number.
uint32_t key_of(const colourtype& c, int drop) {
    // Colours with equal keys share an entry: with two bits dropped, levels 12 to 15 all become 3.
    return uint32_t(c.red >> drop) << 16 | uint32_t(c.green >> drop) << 8 | uint32_t(c.blue >> drop);
}
}  // namespace

void side_by_side(const uint8_t* lit, const palettetype& lit_colours, const uint8_t* view,
                  const palettetype& view_colours, std::vector<uint8_t>& out, palettetype& colours) {
    std::array<bool, 256> lit_used{}, view_used{};
    for (int p = 0; p < screen_bytes; ++p) {
        lit_used[lit[p]] = true;
        view_used[view[p]] = true;
    }
    // Each half's entries mapped to the merged table, each new colour taking
    // the next entry, the first colour of a merged group standing for it.
    std::array<uint8_t, 256> lit_index{}, view_index{};
    for (int drop = 0; drop <= 6; ++drop) {
        std::vector<uint32_t> keys;
        // Each try starts from an empty table, since a failed one leaves entries behind.
        colours = palettetype{};
        bool fits = true;
        auto place = [&](const colourtype& c) -> uint8_t {
            const uint32_t key = key_of(c, drop);
            for (size_t k = 0; k < keys.size(); ++k)
                if (keys[k] == key) return static_cast<uint8_t>(k);
            if (keys.size() == 256) {
                // The 0 is only a filler: the flag stops both loops below, and the next try maps
                // everything again.
                fits = false;
                return 0;
            }
            colours.colour[keys.size()] = c;
            keys.push_back(key);
            return static_cast<uint8_t>(keys.size() - 1);
        };
        // The lit frame goes first, so its colour stands for a group merged across the halves.
        for (int i = 0; i < 256 && fits; ++i)
            if (lit_used[size_t(i)]) lit_index[size_t(i)] = place(lit_colours.colour[i]);
        for (int i = 0; i < 256 && fits; ++i)
            if (view_used[size_t(i)]) view_index[size_t(i)] = place(view_colours.colour[i]);
        if (fits) break;
    }
    out.resize(size_t(screen_bytes) * 2);
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            const size_t from = size_t(pixel_at(x, y)), row = size_t(y) * 2 * screen_width;
            out[row + size_t(x)] = lit_index[lit[from]];
            out[row + size_t(screen_width + x)] = view_index[view[from]];
        }
}

}  // namespace tools
