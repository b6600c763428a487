#include <quorvex/render/fast/shade.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <quorvex/geometry/bit_copy.h>

namespace quorvex {

namespace fast {

namespace {
constexpr double pi = 3.141592653589793;

// The floats of [-1, 1] in ascending order, -0 left out (it shades as +0):
// index 0 is -1, index one_bits is +0, index 2 * one_bits is 1.
constexpr uint32_t one_bits = 0x3f800000;
float ordered_float(uint32_t index) {
    if (index < one_bits) return -bit_copy<float>(one_bits - index);
    return bit_copy<float>(index - one_bits);
}
uint32_t index_of(float cosine) {
    if (cosine < 0) return one_bits - bit_copy<uint32_t>(-cosine);
    return one_bits + bit_copy<uint32_t>(cosine);
}
}  // namespace

int32_t shade_value(float cosine, int16_t k, uint8_t colour) {
    float angle = static_cast<float>(std::acos(double(cosine)));
    double value = double(angle) / pi * double(k) + double(colour);
    return static_cast<int32_t>(value);
}

shade_steps::shade_steps(int16_t k, uint8_t colour) {
    auto value_at = [&](uint32_t index) { return shade_value(ordered_float(index), k, colour); };
    // Halves each interval whose ends differ until the step is between two
    // neighbouring floats; an interval with equal ends has a single value.
    auto split = [&](auto& self, uint32_t low, int32_t low_value, uint32_t high, int32_t high_value) -> void {
        if (low_value == high_value) return;
        if (high - low == 1) {
            start_.push_back(ordered_float(high));
            shade_.push_back(static_cast<uint8_t>(high_value));
            return;
        }
        uint32_t middle = low + (high - low) / 2;
        int32_t middle_value = value_at(middle);
        self(self, low, low_value, middle, middle_value);
        self(self, middle, middle_value, high, high_value);
    };
    // The steps lie near the cosines of the angles where the scaled angle
    // meets a whole number: points just either side of those cut the search
    // short. Where a guess misses, the halving still finds the step.
    std::vector<uint32_t> points = {0, 2 * one_bits};
    for (int n = colour - 1; n <= colour + 1 + (k < 0 ? -k : k); ++n) {
        double angle = pi * (n - colour) / k;
        if (!(angle >= 0 && angle <= pi)) continue;  // also k == 0
        double cosine = std::cos(angle);
        for (double side : {-1e-6, 1e-6})
            points.push_back(index_of(static_cast<float>(std::fmin(1.0, std::fmax(-1.0, cosine + side)))));
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    int32_t low_value = value_at(0);
    shade_.push_back(static_cast<uint8_t>(low_value));
    for (size_t p = 1; p < points.size(); ++p) {
        int32_t high_value = value_at(points[p]);
        split(split, points[p - 1], low_value, points[p], high_value);
        low_value = high_value;
    }
    start_.push_back(2.0f);

    // Buckets narrow enough that the steps near -1 and 1, the closest ones,
    // fall a bucket or so apart.
    int width = k < 0 ? -k : k;
    half_buckets_ = 16.0 * (width + 1);
    auto bucket_of = [&](float cosine) { return static_cast<size_t>((double(cosine) + 1.0) * half_buckets_); };
    first_.resize(bucket_of(1.0f) + 1);
    // A start lies below every cosine of a later bucket, the bucket being
    // monotonic in the cosine.
    size_t below = 0;
    for (size_t b = 0; b < first_.size(); ++b) {
        while (below + 1 < start_.size() && bucket_of(start_[below]) < b) ++below;
        first_[b] = static_cast<uint8_t>(below);
    }
}

namespace {
// The shade tables, shared by every thread that draws: by shading range and
// colour, each made when first needed and kept until the program ends. Only
// ranges whose k fits a table have any, so the tables stay bounded; threads
// read them without a lock, and a table two threads make at once is kept
// once.
struct range_tables {
    std::array<std::atomic<shade_steps*>, 256> by_colour{};
    ~range_tables() {
        for (auto& steps : by_colour) delete steps.load();
    }
};
constexpr int16_t lowest_range = 1 - shade_steps::max_k, highest_range = 1 + shade_steps::max_k;
struct all_tables {
    std::array<std::atomic<range_tables*>, size_t(highest_range - lowest_range + 1)> by_range{};
    ~all_tables() {
        for (auto& r : by_range) delete r.load();
    }
};
all_tables tables;

// Publishes made in slot unless another thread got there first; the one kept.
template <class T> T* publish(std::atomic<T*>& slot, T* made) {
    T* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
    delete made;
    return expected;
}

// The tables of the shading range (k within a table's reach); null when
// they cannot be had.
range_tables* tables_of(int16_t range) {
    std::atomic<range_tables*>& slot = tables.by_range[size_t(range - lowest_range)];
    if (range_tables* found = slot.load(std::memory_order_acquire)) return found;
    auto* made = new (std::nothrow) range_tables;
    return made ? publish(slot, made) : nullptr;
}

// The shade table of the shading range and the colour; null for a range
// too wide for one or when it cannot be had.
const shade_steps* steps_for(int16_t range, int16_t k, uint8_t colour) {
    if (k > shade_steps::max_k || k < -shade_steps::max_k) return nullptr;
    range_tables* r = tables_of(range);
    if (!r) return nullptr;
    std::atomic<shade_steps*>& slot = r->by_colour[colour];
    if (shade_steps* found = slot.load(std::memory_order_acquire)) return found;
    try {
        return publish(slot, new shade_steps(k, colour));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
}  // namespace

uint8_t plate_shade(float cosine, int16_t range, uint8_t colour) {
    auto k = static_cast<int16_t>(range - 1);
    const shade_steps* steps = cosine >= -1.0f && cosine <= 1.0f ? steps_for(range, k, colour) : nullptr;
    return steps ? (*steps)(cosine) : static_cast<uint8_t>(shade_value(cosine, k, colour));
}

}  // namespace fast

}  // namespace quorvex
