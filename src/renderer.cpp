#include <quorvex/renderer.h>

#include <quorvex/render/plate.h>
#include <quorvex/render/polygon.h>

namespace quorvex {

namespace {
// For one call: the renderer's planes, scene, shading range and observer
// are the calling thread's, and what the thread had before comes back after.
class drawing_as {
  public:
    drawing_as(draw_target& target, const drawing_scene& scene, int16_t range, frame_observer* observer)
        : target_(target.planes()), scene_(scene), observer_(observer) {
        shading_range = range;  // bind_target puts the thread's own back
    }

  private:
    bind_target target_;
    bind_scene scene_;
    bind_observer observer_;
};
}  // namespace

renderer::renderer() { scene_.light.init(default_light[0], default_light[1], default_light[2]); }

void renderer::draw(shape& solid, pointtype<int16_t> at) {
    shapetype& parts = solid.parts();
    const pointtype<int16_t> kept = parts.position;
    parts.position = at;
    draw(parts);
    parts.position = kept;
}

void renderer::draw(shapetype& solid) {
    if (!ready()) return;
    drawing_as bound(target_, scene_, range_, observer_);
    solid.draw();
}

void renderer::draw_polygon(std::span<const pointtype<int16_t>> corners, uint8_t colour) {
    if (!ready() || corners.size() > size_t(INT16_MAX)) return;
    drawing_as bound(target_, scene_, range_, observer_);
    polygon3d(corners.data(), static_cast<int16_t>(corners.size()), colour);
}

void renderer::draw_line(pointtype<int16_t> from, pointtype<int16_t> to, uint8_t colour) {
    if (!ready()) return;
    drawing_as bound(target_, scene_, range_, observer_);
    line3d(from.x, from.y, from.z, to.x, to.y, to.z, colour);
}

}  // namespace quorvex
