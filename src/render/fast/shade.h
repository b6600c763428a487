// Shade tables: a plate's shade from the cosine between its normal and the
// light, the angle scaled into the shading range plus the plate's colour,
// looked up instead of taking the arc cosine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvex {

namespace fast {

// The shade before it is stored as a colour byte: the arc cosine rounded to
// float, over pi, times k (the shading range less one), plus the colour,
// truncated. cosine lies in [-1, 1].
int32_t shade_value(float cosine, int16_t k, uint8_t colour);

// shade_value for one k and colour, kept as the cosines where it steps.
// shade_value is monotonic in the cosine (the float arc cosine never rises
// as the cosine does, and each later step rounds monotonically), so it takes
// at most |k| + 2 values, each over one interval of cosines. A lookup starts from the
// interval of a bucket of equal width in the cosine and steps past the few
// interval starts that lie in the bucket, instead of taking the arc cosine.
class shade_steps {
  public:
    // Largest |k| a table is made for; wider ranges take shade_value itself.
    static constexpr int max_k = 64;

    shade_steps(int16_t k, uint8_t colour);
    // uint8_t(shade_value(cosine, k, colour)) for a cosine in [-1, 1].
    uint8_t operator()(float cosine) const {
        size_t i = first_[static_cast<size_t>((double(cosine) + 1.0) * half_buckets_)];
        while (start_[i] <= cosine) ++i;  // the last start is above 1
        return shade_[i];
    }
    // The first cosine of each interval after the first, ascending.
    std::span<const float> starts() const { return {start_.data(), start_.size() - 1}; }

  private:
    std::vector<float> start_;
    std::vector<uint8_t> shade_;  // of each interval, from -1 up
    double half_buckets_ = 0;
    // By bucket: the interval starts in the buckets below it.
    std::vector<uint8_t> first_;
};

// uint8_t(shade_value(cosine, range - 1, colour)): from the table of the
// range and colour, kept from the ranges met lately, or from the arc cosine
// itself for a cosine that is not a number, a range too wide for a table or
// when a table cannot be had.
uint8_t plate_shade(float cosine, int16_t range, uint8_t colour);

}  // namespace fast

}  // namespace quorvex
