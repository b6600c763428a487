/*
 * Turns a drawn frame and an observer's record of its drawing into a palette-indexed picture.
 * make_view picks a colour table for the kind, then fills a pixel buffer of its own from the
 * frame's planes or the observer's per-pixel answers. Three kinds also redraw plate edges over
 * those pixels, using scratch depth planes so that the frame is not written to. The palette
 * builders and the cases of make_view agree on index ranges, so a change to one needs the same
 * change in the other.
 */
#include <quorvex/render/views.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <quorvex/render/polygon.h>
#include <quorvex/render/scene.h>
#include <quorvex/render/target.h>

namespace quorvex {

namespace {

// The order must match view_kind: view_name indexes this table by the enumerator's value, and
// view_from_name casts a position back to one.
constexpr const char* names[view_kind_count] = {"depth",  "depth-high", "depth-low", "overdraw",
                                                "plates", "fate",       "wire"};
constexpr uint8_t outline_colour = 255;
// One past the greens 1 to 32 of fate_palette, so no pixel written by a plate can share it.
constexpr uint8_t lost_outline_colour = 33;
constexpr uint16_t untouched = 65535;

uint16_t depth_of(const frame_planes& frame, size_t p) {
    // High 2 and low 10 make 2 * 256 + 10 = 522; both planes at 255 make 65535, the untouched
    // mark.
    return static_cast<uint16_t>(frame.high[p] << 8 | frame.low[p]);
}

void grey_ramp(palettetype& colours) {
    for (int i = 0; i < 256; ++i) {
        // Palette levels have 6 bits, so about four neighbouring indices share a grey: 0 to 4 give
        // 0, 5 gives 1, and 255 gives 63.
        const auto level = static_cast<uint8_t>(i * 63 / 255);
        colours.colour[i].init(level, level, level);
    }
}

// A hue, saturation and value of 0 to 255 as 6-bit levels; the hue runs
// round in 1536 steps.
colourtype from_hsv(int hue, int saturation, int value) {
    // Each sector of 256 steps holds one channel at `value`, one at `low`, and moves the third
    // between them. Hue 300, saturation 200, value 255 is sector 1, 44 steps in: low 55, falling
    // 221, so (221, 255, 55), or (54, 63, 13) in 6-bit levels.
    const int sector = hue / 256, within = hue % 256;
    const int low = value * (255 - saturation) / 255;
    const int falling = value * (255 - saturation * within / 255) / 255;
    const int rising = value * (255 - saturation * (255 - within) / 255) / 255;
    int r = value, g = rising, b = low;
    switch (sector) {
        case 0:
            r = value;
            g = rising;
            b = low;
            break;
        case 1:
            r = falling;
            g = value;
            b = low;
            break;
        case 2:
            r = low;
            g = value;
            b = rising;
            break;
        case 3:
            r = low;
            g = falling;
            b = value;
            break;
        case 4:
            r = rising;
            g = low;
            b = value;
            break;
        default:
            r = value;
            g = low;
            b = falling;
            break;
    }
    colourtype c;
    c.init(static_cast<uint8_t>(r * 63 / 255), static_cast<uint8_t>(g * 63 / 255), static_cast<uint8_t>(b * 63 / 255));
    return c;
}

constexpr int plate_colours = 239;

// Neighbouring plates (numbers one or a ring apart) fall far apart on the
// hue circle: each step turns the hue by nearly the golden ratio of a turn.
uint8_t plate_index(const observed_plate& plate) {
    const int32_t key = (int32_t(plate.ball) + 1) * 131 + plate.plate;
    // The result stays in 1 to 239, clear of 0 (no plate) and 255 (outlines). Ball 1, plate 0 has
    // key 262, which leaves 23 and gives 24. The second modulo is for negative keys, whose
    // remainder is negative in C++: -1 becomes 238 and gives 239.
    return static_cast<uint8_t>(1 + ((key % plate_colours) + plate_colours) % plate_colours);
}

void plate_palette(palettetype& colours) {
    colours = palettetype{};
    // 949 and 1536 share no factor, so none of the 239 hues repeats. Saturation and brightness
    // vary as well: entry 1 has hue 949 at 200 and 255, entry 3 has hue 1311 at 150 and 215.
    for (int i = 1; i <= plate_colours; ++i)
        colours.colour[i] = from_hsv((i * 949) % 1536, 150 + 50 * (i % 3), 255 - 40 * ((i / 3) % 2));
    colours.colour[outline_colour].init(63, 63, 63);
}

void heat_palette(palettetype& colours) {
    colours = palettetype{};
    // The row number is the count of depth tests, with the last row standing for 8 and more.
    const uint8_t heat[9][3] = {{0, 0, 0},   {0, 0, 24},  {0, 16, 63}, {0, 48, 63}, {0, 48, 0},
                                {63, 63, 0}, {63, 40, 0}, {63, 0, 0},  {63, 63, 63}};
    for (int i = 0; i < 9; ++i) colours.colour[i].init(heat[i][0], heat[i][1], heat[i][2]);
}

void fate_palette(palettetype& colours) {
    colours = palettetype{};
    for (int k = 1; k <= 32; ++k) {
        const auto side = static_cast<uint8_t>((k - 1) * 20 / 31);
        // Green runs from 10 at k = 1 to 63 at k = 32, so even the darkest pixel a plate wrote
        // differs from the background.
        colours.colour[k].init(side, static_cast<uint8_t>(10 + (k - 1) * 53 / 31), side);
    }
    colours.colour[lost_outline_colour].init(63, 8, 8);
}

// Draws the outlines of the plates `wanted` picks with the depth-tested
// line into `pixels`, over a copy of the frame's depths (lifted by
// outline_lift) or, without `depths`, over nothing.
template <class Wanted>
bool draw_outlines(const frame_observer& seen, const frame_planes* depths, uint8_t colour, uint8_t* pixels,
                   Wanted wanted) {
    draw_target scratch;
    if (scratch.empty()) return false;
    // Without this copy the scratch depths stay cleared, so nothing in the frame can hide a line.
    if (depths) {
        std::memcpy(scratch.high(), depths->high, screen_bytes);
        std::memcpy(scratch.low(), depths->low, screen_bytes);
    }
    // Colours go straight to the caller's pixels while depths go to the scratch planes, so line3d
    // can update depths without touching the frame's.
    const frame_planes into{pixels, scratch.high(), scratch.low()};
    bind_target bound(into);
    bind_observer unobserved(nullptr);
    const int lift = depths ? outline_lift : 0;
    const auto& corners = seen.corners();
    for (const observed_plate& plate : seen.plates()) {
        // The corner count is tested first, so `wanted` is not asked about plates that have no
        // outline.
        if (plate.screen_corners < 3 || !wanted(plate)) continue;
        for (uint16_t n = 0; n < plate.screen_corners; ++n) {
            const auto& a = corners[plate.first_corner + n];
            // The modulo closes the outline: with 4 corners, n = 3 joins corner 3 back to corner
            // 0.
            const auto& b = corners[plate.first_corner + (n + 1u) % plate.screen_corners];
            line3d(a.x, a.y, static_cast<int16_t>(a.z - lift), b.x, b.y, static_cast<int16_t>(b.z - lift), colour);
        }
    }
    return true;
}

}  // namespace

// `kind` is not range-checked, so it must be one of the declared enumerators.
const char* view_name(view_kind kind) { return names[size_t(kind)]; }

bool view_from_name(std::string_view name, view_kind& kind) {
    // The match is exact, case included, and `kind` is left as it was when nothing matches.
    for (int k = 0; k < view_kind_count; ++k)
        if (name == names[k]) {
            kind = static_cast<view_kind>(k);
            return true;
        }
    return false;
}

std::string view_names() {
    std::string all;
    for (const char* name : names) all += (all.empty() ? "" : ", ") + std::string(name);
    return all;
}

uint8_t depth_view_level(uint16_t depth, uint16_t nearest, uint16_t farthest) {
    // This must come before the clamp, which would turn an undrawn pixel into the darkest grey. It
    // also covers a frame with nothing drawn, where make_view passes nearest 65535 and farthest 0,
    // bounds that std::clamp does not allow.
    if (depth == untouched) return 0;
    // At least 1, so a frame with a single depth does not divide by zero; its pixels all get 255.
    const uint32_t span = std::max<uint32_t>(uint32_t(farthest) - nearest, 1);
    const uint32_t d = std::clamp<uint32_t>(depth, nearest, farthest) - nearest;
    // With nearest 200 and farthest 600, depth 300 gives 255 - 100 * 254 / 400 = 192.
    return static_cast<uint8_t>(255 - d * 254 / span);
}

bool make_view(view_kind kind, const frame_planes& frame, const palettetype& frame_colours, const frame_observer& seen,
               view_picture& out) {
    std::vector<uint8_t> pixels(screen_bytes, 0);
    palettetype colours{};
    // A far depth of 1024 gives 4 steps; the minimum of 1 keeps the division below valid for far
    // depths under 256.
    const uint32_t far_steps = std::max<uint32_t>(drawing_far_depth() >> 8, 1);
    switch (kind) {
        case view_kind::depth: {
            grey_ramp(colours);
            uint16_t nearest = untouched, farthest = 0;
            for (size_t p = 0; p < size_t(screen_bytes); ++p)
                if (const uint16_t d = depth_of(frame, p); d != untouched) {
                    nearest = std::min(nearest, d);
                    farthest = std::max(farthest, d);
                }
            for (size_t p = 0; p < size_t(screen_bytes); ++p)
                pixels[p] = depth_view_level(depth_of(frame, p), nearest, farthest);
            break;
        }
        case view_kind::depth_high:
        case view_kind::depth_low:
            grey_ramp(colours);
            for (size_t p = 0; p < size_t(screen_bytes); ++p) {
                if (depth_of(frame, p) == untouched) continue;
                // With 4 steps, high bytes 0 to 4 give 255, 192, 128, 65 and 1; larger ones are
                // held at 1.
                const uint32_t level = kind == view_kind::depth_high
                                           ? 255 - std::min<uint32_t>(frame.high[p], far_steps) * 254 / far_steps
                                           : 255u - frame.low[p];
                // A low byte of 255 would give 0, the index of an undrawn pixel, so it is raised
                // to 1.
                pixels[p] = static_cast<uint8_t>(std::max<uint32_t>(level, 1));
            }
            break;
        case view_kind::overdraw:
            heat_palette(colours);
            for (int y = 0; y < screen_height; ++y)
                for (int x = 0; x < screen_width; ++x)
                    pixels[size_t(pixel_at(x, y))] = std::min<uint8_t>(seen.tests_at(x, y), 8);
            break;
        case view_kind::plates:
            plate_palette(colours);
            for (int y = 0; y < screen_height; ++y)
                for (int x = 0; x < screen_width; ++x)
                    if (int32_t w = seen.writer_at(x, y); w >= 0)
                        pixels[size_t(pixel_at(x, y))] = plate_index(seen.plates()[size_t(w)]);
            // Drawn after the fill so that the lines overwrite it; the frame's depths keep hidden
            // edges out.
            if (!draw_outlines(seen, &frame, outline_colour, pixels.data(), [](const observed_plate&) { return true; }))
                return false;
            break;
        case view_kind::fate:
            fate_palette(colours);
            for (int y = 0; y < screen_height; ++y)
                for (int x = 0; x < screen_width; ++x) {
                    const size_t p = size_t(pixel_at(x, y));
                    if (seen.writer_at(x, y) < 0) continue;
                    const colourtype& c = frame_colours.colour[frame.colour[p]];
                    // The weights add up to 100, so 6-bit levels give 0 to 63. Red 63, green 63,
                    // blue 0 gives 56, which becomes index 29.
                    const int lum = (c.red * 30 + c.green * 59 + c.blue * 11) / 100;
                    pixels[p] = static_cast<uint8_t>(1 + std::min(lum, 63) / 2);
                }
            // Null depths let the edges of plates hidden behind others show through.
            if (!draw_outlines(seen, nullptr, lost_outline_colour, pixels.data(),
                               [](const observed_plate& plate) { return plate.fate == plate_fate::won_none; }))
                return false;
            break;
        case view_kind::wire:
            colours = frame_colours;
            // `colours` is a copy, so the caller's table keeps its own entry 255.
            colours.colour[outline_colour].init(63, 63, 0);
            std::memcpy(pixels.data(), frame.colour, screen_bytes);
            if (!draw_outlines(seen, &frame, outline_colour, pixels.data(), [](const observed_plate&) { return true; }))
                return false;
            break;
    }
    // `out` is first written here, after the last step that can return false, which is what leaves
    // it unchanged on failure.
    out.pixels = std::move(pixels);
    out.colours = colours;
    return true;
}

}  // namespace quorvex
