/*
 * Owns the three screen planes a thread can draw into and, for a scope, points the thread's
 * drawing state at them. A draw_target holds either all three planes or none, which is why testing
 * the colour plane alone tells whether it is empty. Every bind_target constructor ends up in the
 * planes-only one, which saves the old state before overwriting it, and the destructor writes that
 * state back.
 */
#include <quorvex/render/target.h>

#include <cstring>
#include <new>
#include <utility>
#include <quorvex/render/plate.h>

namespace quorvex {

namespace {
constexpr std::align_val_t alignment{draw_target::plane_alignment};
uint8_t* new_plane() { return new (alignment, std::nothrow) uint8_t[screen_bytes]; }
// Memory from the aligned new must go back through the aligned delete with the same alignment.
void delete_plane(uint8_t* plane) {
    if (plane) ::operator delete[](plane, alignment);
}
}  // namespace

draw_target::draw_target() : colour_(new_plane()), high_(new_plane()), low_(new_plane()) {
    // One failed plane gives up the other two, keeping the all-or-none rule.
    if (!colour_ || !high_ || !low_) {
        delete_plane(colour_);
        delete_plane(high_);
        delete_plane(low_);
        colour_ = high_ = low_ = nullptr;
        return;
    }
    clear();
}

draw_target::draw_target(draw_target&& other) noexcept
    : colour_(std::exchange(other.colour_, nullptr)),
      high_(std::exchange(other.high_, nullptr)),
      low_(std::exchange(other.low_, nullptr)) {}

// The old planes pass to other, whose destructor frees them.
draw_target& draw_target::operator=(draw_target&& other) noexcept {
    if (this != &other) {
        std::swap(colour_, other.colour_);
        std::swap(high_, other.high_);
        std::swap(low_, other.low_);
    }
    return *this;
}

draw_target::~draw_target() {
    delete_plane(colour_);
    delete_plane(high_);
    delete_plane(low_);
}

void draw_target::clear() {
    if (empty()) return;
    std::memset(colour_, 0, screen_bytes);
    // 0xFF in both halves makes 65535, so any smaller depth passes the strictly-greater test.
    std::memset(high_, 0xFF, screen_bytes);
    std::memset(low_, 0xFF, screen_bytes);
}

bool operator==(const draw_target& a, const draw_target& b) {
    if (a.empty() || b.empty()) return a.empty() == b.empty();
    return std::memcmp(a.colour_, b.colour_, screen_bytes) == 0 && std::memcmp(a.high_, b.high_, screen_bytes) == 0 &&
           std::memcmp(a.low_, b.low_, screen_bytes) == 0;
}

bind_target::bind_target(const frame_planes& planes)
    : saved_planes_{vmem, depth1, depth2}, saved_range_(shading_range) {
    vmem = planes.colour;
    depth1 = planes.high;
    depth2 = planes.low;
}

bind_target::bind_target(const frame_planes& planes, const vectortype<float>& light) : bind_target(planes) {
    // The delegated constructor has already run, so only the light is left to save, and it must be
    // saved before being replaced.
    saved_light_ = light_direction;
    light_given_ = true;
    light_direction = light;
}

bind_target::bind_target(const frame_planes& planes, const vectortype<float>& light, int16_t range)
    : bind_target(planes, light) {
    shading_range = range;
}

bind_target::~bind_target() {
    vmem = saved_planes_.colour;
    depth1 = saved_planes_.high;
    depth2 = saved_planes_.low;
    shading_range = saved_range_;
    if (light_given_) light_direction = saved_light_;
}

}  // namespace quorvex
