/*
 * Gathers what happens to each plate and pixel while a frame is drawn. A drawing call opens a
 * record, its depth tests are counted against the newest record, and closing it settles the fate.
 * Calls nested inside an open record add to it instead of starting their own. Plate numbers live
 * apart from the frame's data, keyed by the address of each corner-pointer array, so they outlast
 * both sorting and clearing.
 */
#include <quorvex/render/observe.h>

#include <algorithm>
#include <new>

namespace quorvex {

constinit thread_local frame_observer* current_observer = nullptr;

const char* fate_name(plate_fate fate) {
    switch (fate) {
        case plate_fate::wrote_pixels: return "wrote pixels";
        case plate_fate::won_none: return "won none";
        case plate_fate::off_screen: return "off screen";
        case plate_fate::too_few_corners: return "too few corners";
    }
    return "?";
}

const char* fate_word(plate_fate fate) {
    switch (fate) {
        case plate_fate::wrote_pixels: return "wrote";
        case plate_fate::won_none: return "won-none";
        case plate_fate::off_screen: return "off-screen";
        case plate_fate::too_few_corners: return "too-few-corners";
    }
    return "?";
}

frame_observer::frame_observer() : tests_(size_t(width * height), 0), writer_(size_t(width * height), -1) {}

void frame_observer::clear() {
    std::fill(tests_.begin(), tests_.end(), uint8_t(0));
    std::fill(writer_.begin(), writer_.end(), -1);
    plates_.clear();
    corners_.clear();
    history_.clear();
    every_.clear();
    ball_ = -1;
    loose_ = 0;
    next_number_ = -1;
    open_ = false;
}

void frame_observer::set_ball(int16_t ball) {
    ball_ = ball;
    loose_ = 0;
}

bool frame_observer::number_plates(const shapetype& shape) {
    try {
        for (int16_t m = 0; m < shape.numplates; ++m) numbers_.emplace_back(shape.plate[m].corner, m);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Stability matters: entries with the same address stay in the order they were added, older
    // before newer.
    std::stable_sort(numbers_.begin(), numbers_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A shape numbered again keeps its newest numbers.
    auto last = std::unique(numbers_.rbegin(), numbers_.rend(),
                            [](const auto& a, const auto& b) { return a.first == b.first; });
    // Running unique backwards keeps the last entry of each equal run and packs the survivors at
    // the end, so the front is erased. From (A,0), (A,2), (B,1) the survivors are (A,2), (B,1).
    numbers_.erase(numbers_.begin(), last.base());
    return true;
}

void frame_observer::numbers_of(const shapetype& shape,
                                std::vector<std::pair<pointtype<float>**, int32_t>>& out) const {
    out.clear();
    for (int16_t m = 0; m < shape.numplates; ++m) {
        pointtype<float>** key = shape.plate[m].corner;
        auto known = std::lower_bound(numbers_.begin(), numbers_.end(), key,
                                      [](const auto& entry, pointtype<float>** k) { return entry.first < k; });
        // An address that was never numbered falls back to the plate's present place in the shape.
        out.emplace_back(key, known != numbers_.end() && known->first == key ? known->second : m);
    }
    // plate_number searches this list by bisection, so it must be ordered by address.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void frame_observer::watch(int x, int y) {
    // Pixels are indexed row by row: (160, 100) gives 100 * 320 + 160 = 32160.
    watched_ = x >= 0 && x < width && y >= 0 && y < height ? y * width + x : -1;
}

std::vector<pixel_touch> frame_observer::history_at(int x, int y) const {
    if (x < 0 || x >= width || y < 0 || y >= height) return {};
    const int32_t p = y * width + x;
    if (p == watched_) return history_;
    std::vector<pixel_touch> found;
    for (const auto& [pixel, touch] : every_)
        if (pixel == p) found.push_back(touch);
    return found;
}

std::array<int32_t, plate_fate_count> frame_observer::fate_counts() const {
    std::array<int32_t, plate_fate_count> counts{};
    for (const observed_plate& plate : plates_) ++counts[size_t(plate.fate)];
    return counts;
}

bool frame_observer::open_plate(uint8_t colour, bool has_area) {
    if (open_) return false;
    observed_plate plate;
    plate.ball = ball_;
    if (next_number_ >= 0) {
        plate.plate = next_number_;
        // A number serves one plate only; without this reset the next loose polygon would take it
        // too.
        next_number_ = -1;
    } else {
        plate.plate = loose_++;
    }
    plate.colour = colour;
    // Provisional: off_screen stands until close_plate looks at the counts, while too_few_corners
    // is final.
    plate.fate = has_area ? plate_fate::off_screen : plate_fate::too_few_corners;
    plates_.push_back(plate);
    open_ = true;
    return true;
}

void frame_observer::set_colour(uint8_t colour) { plates_.back().colour = colour; }

void frame_observer::set_screen_corners(const pointtype<int16_t>* point, uint16_t count) {
    observed_plate& plate = plates_.back();
    // An index rather than a pointer, since corners_ may reallocate as it grows.
    plate.first_corner = static_cast<uint32_t>(corners_.size());
    plate.screen_corners = count;
    corners_.insert(corners_.end(), point, point + count);
}

void frame_observer::close_plate() {
    observed_plate& plate = plates_.back();
    // With 12 pixels tested and 0 written, the fate becomes won_none.
    if (plate.fate != plate_fate::too_few_corners)
        plate.fate = plate.written > 0  ? plate_fate::wrote_pixels
                     : plate.tested > 0 ? plate_fate::won_none
                                        : plate_fate::off_screen;
    open_ = false;
    if (after_plate_) after_plate_(plate);
}

}  // namespace quorvex
