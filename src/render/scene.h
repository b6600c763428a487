// What a plate is drawn with besides its target: the light and the far
// depth limit, read by both renderers through drawing_light() and
// drawing_far_depth() and nowhere else.
//
// By default these are the program-wide light_direction and maxz
// (render/plate.h). A thread that binds a scene of its own draws with that
// instead and touches neither global, so threads that draw at once with
// lights of their own share nothing:
//
//     quorvex::drawing_scene scene{light, 1024};
//     quorvex::bind_scene bound(scene);   // this thread now draws with scene
//
// The scene is the caller's to keep alive while bound.
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/render/plate.h>

namespace quorvex {

// The light (a vector's delta, as light_direction) and the far depth limit
// (as maxz) one thread draws with.
struct drawing_scene {
    vectortype<float> light;
    uint16_t far_depth = 1024;
};

// The calling thread's bound scene; null on every new thread, which then
// draws with the program-wide light_direction and maxz.
extern constinit thread_local const drawing_scene* current_scene;

inline const vectortype<float>& drawing_light() { return current_scene ? current_scene->light : light_direction; }
inline uint16_t drawing_far_depth() { return current_scene ? current_scene->far_depth : maxz; }

// For its lifetime, makes a scene the calling thread's; when it ends, the
// thread's previous scene (or none) is back. Bindings nest; end them in the
// reverse order, on the thread that made them.
class bind_scene {
  public:
    explicit bind_scene(const drawing_scene& scene) : saved_(current_scene) { current_scene = &scene; }
    bind_scene(const bind_scene&) = delete;
    bind_scene& operator=(const bind_scene&) = delete;
    ~bind_scene() { current_scene = saved_; }

  private:
    const drawing_scene* saved_;
};

}  // namespace quorvex
