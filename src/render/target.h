// Where a thread draws: a frame and its depth buffer as one value, and a
// scoped binding that makes them the thread's current ones.
//
// Drawing goes to whatever vmem, depth1 and depth2 point at, and these are
// each thread's own: a new thread starts with all three null and draws
// nothing until it is given a target (the drawing calls check for one and
// return at once). Binding is the way to give one:
//
//     quorvex::draw_target frame;               // cleared: colour 0, depth 65535
//     {
//         quorvex::bind_target bound(frame);    // this thread now draws into frame
//         shape.draw();
//     }                                         // the thread's buffers as they were
//
// Every thread that draws at the same time needs a target of its own.
#pragma once
#include <quorvex/version.h>
#include <cstddef>
#include <cstdint>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/render/buffers.h>

namespace quorvex {

// A frame plane and the depth's high and low planes, screen_bytes each,
// owned. Each plane starts a cache line of its own, so that threads
// working on neighbouring targets share none. Moved, never copied; a
// target moved from, or one whose memory could not be had, is empty: it
// holds no planes and binding it leaves the thread with nothing to draw to.
class draw_target {
  public:
    static constexpr size_t plane_alignment = 64;

    // Three new planes, cleared (colour 0, every depth 65535); empty when
    // the memory cannot be had.
    draw_target();
    draw_target(draw_target&& other) noexcept;
    draw_target& operator=(draw_target&& other) noexcept;
    draw_target(const draw_target&) = delete;
    draw_target& operator=(const draw_target&) = delete;
    ~draw_target();

    bool empty() const { return colour_ == nullptr; }

    uint8_t* colour() { return colour_; }
    uint8_t* high() { return high_; }
    uint8_t* low() { return low_; }
    const uint8_t* colour() const { return colour_; }
    const uint8_t* high() const { return high_; }
    const uint8_t* low() const { return low_; }
    frame_planes planes() { return {colour_, high_, low_}; }

    // Every pixel colour 0 and depth 65535, as cls and cleardepth leave them.
    void clear();

    // Pixel (x, y) and its depth; 0 <= x < screen_width, 0 <= y < screen_height.
    uint8_t pixel(int x, int y) const { return colour_[y * screen_width + x]; }
    uint16_t depth(int x, int y) const {
        const int p = y * screen_width + x;
        return static_cast<uint16_t>(high_[p] << 8 | low_[p]);
    }

    // The same bytes in all three planes (two empty targets are the same).
    friend bool operator==(const draw_target& a, const draw_target& b);

  private:
    uint8_t* colour_ = nullptr;
    uint8_t* high_ = nullptr;
    uint8_t* low_ = nullptr;
};

// For its lifetime, makes a target the calling thread's: vmem, depth1 and
// depth2 point at its planes, and where given, the light and the shading
// range are set too. When it ends, what it changed is put back as it was
// when it began: the planes and the shading range always (they are the
// thread's own, and drawing a shape in the demo sets the range), the light
// only when one was given, since the light is one for every thread.
// Bindings nest; end them in the reverse order, on the thread that made
// them (they are neither copied nor moved). Two threads that bind a light
// at once race for it: bind the light on one thread only, and let the
// others draw while it holds; a thread that wants a light of its own binds
// a drawing_scene instead (render/scene.h), or draws with a renderer
// (renderer.h), which touches no light but its own.
//
// The planes are the caller's to keep alive while bound; a draw_target, or
// any three planes of screen_bytes each (frame_planes). Binding an empty
// target or null planes makes the thread draw nothing.
class bind_target {
  public:
    explicit bind_target(draw_target& target) : bind_target(target.planes()) {}
    bind_target(draw_target& target, const vectortype<float>& light) : bind_target(target.planes(), light) {}
    bind_target(draw_target& target, const vectortype<float>& light, int16_t range)
        : bind_target(target.planes(), light, range) {}
    explicit bind_target(const frame_planes& planes);
    bind_target(const frame_planes& planes, const vectortype<float>& light);
    bind_target(const frame_planes& planes, const vectortype<float>& light, int16_t range);
    bind_target(const bind_target&) = delete;
    bind_target& operator=(const bind_target&) = delete;
    ~bind_target();

  private:
    frame_planes saved_planes_;
    int16_t saved_range_;
    vectortype<float> saved_light_;
    bool light_given_ = false;
};

}  // namespace quorvex
