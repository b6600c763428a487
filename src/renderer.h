// A renderer that holds everything it draws with: its frame of palette
// indices, the frame's 16-bit depths, and its scene (the light, the shading
// range, the far depth). The modern layer's way to draw.
//
//     quorvex::renderer r;                          // a cleared frame, the demo's light
//     r.set_light({-10, -10, -2});
//     r.draw(*house, {160, 100, 256});              // column, row, depth
//     uint8_t index = r.pixel(160, 100);            // a palette index
//
// It draws with the same code, and so the same pixels, as the library's
// other names (shapetype::draw, drawplate, polygon3d, line3d): each call
// makes the renderer's frame and scene the calling thread's for its length
// (render/target.h, render/scene.h) and puts back what the thread had.
// Nothing program-wide is read or written: light_direction, maxz and the
// thread's own shading_range are left alone.
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <span>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/render/buffers.h>
#include <quorvex/render/observe.h>
#include <quorvex/render/scene.h>
#include <quorvex/render/target.h>
#include <quorvex/shape.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

// Ownership: the renderer owns its frame and depth planes (a draw_target)
// and its scene, and releases the planes when it ends; it is moved, never
// copied. It keeps no pointer to what it draws.
//
// Threads: any number of renderers may draw at once, each on its own
// thread, sharing their shapes only when each shape is drawn by one of them
// at a time (drawing sorts a shape's plates). One renderer is used by one
// thread at a time.
class renderer {
  public:
    // The demo's: light (-10, -10, -2), 32 shades, far depth 1024.
    static constexpr float default_light[3] = {-10.0f, -10.0f, -2.0f};
    static constexpr int16_t default_shading_range = 32;
    static constexpr uint16_t default_far_depth = 1024;

    // A cleared frame (colour 0, every depth 65535); ready() is false when
    // the memory for it could not be had, and then nothing is drawn.
    renderer();
    renderer(renderer&&) noexcept = default;
    renderer& operator=(renderer&&) noexcept = default;
    renderer(const renderer&) = delete;
    renderer& operator=(const renderer&) = delete;

    bool ready() const { return !target_.empty(); }

    // The light, as a vector's delta (its start and end are not read); a
    // zero light draws every plate in its base colour.
    void set_light(const vectortype<float>& direction) { scene_.light = direction; }
    const vectortype<float>& light() const { return scene_.light; }
    // How many shades a plate's colour spreads over (render/plate.h).
    void set_shading_range(int16_t range) { range_ = range; }
    int16_t shading_range() const { return range_; }
    // The far depth limit (render/plate.h's maxz).
    void set_far_depth(uint16_t depth) { scene_.far_depth = depth; }
    uint16_t far_depth() const { return scene_.far_depth; }

    // Every pixel colour 0, every depth 65535.
    void clear() { target_.clear(); }

    // Draws the shape with its origin at `at` (column and row before
    // perspective, depth), nearest plate first, as shapetype::draw does;
    // the shape's plates are left in the order drawn.
    void draw(shape& solid, pointtype<int16_t> at);
    // Draws a shapetype at its own position.
    void draw(shapetype& solid);
    // A screen polygon (column, row, depth corners) in one colour, and a
    // line between two screen points, depth-tested (render/polygon.h).
    void draw_polygon(std::span<const pointtype<int16_t>> corners, uint8_t colour);
    void draw_line(pointtype<int16_t> from, pointtype<int16_t> to, uint8_t colour);

    // While set, the renderer's drawing is observed (render/observe.h) and
    // done by the plain renderer, with the same pixels; null: not observed.
    // The observer is the caller's to keep alive while set.
    void set_observer(frame_observer* observer) { observer_ = observer; }

    // Pixel (x, y) and its depth; 0 <= x < screen_width, 0 <= y < screen_height.
    uint8_t pixel(int x, int y) const { return target_.pixel(x, y); }
    uint16_t depth(int x, int y) const { return target_.depth(x, y); }
    // The frame's screen_bytes palette indices, row by row (empty when not ready).
    std::span<const uint8_t> pixels() const {
        return {target_.colour(), target_.empty() ? size_t(0) : size_t(screen_bytes)};
    }
    // The frame and its depth planes.
    const draw_target& frame() const { return target_; }
    draw_target& frame() { return target_; }

  private:
    draw_target target_;
    drawing_scene scene_;
    int16_t range_ = default_shading_range;
    frame_observer* observer_ = nullptr;
};

}  // namespace quorvex
