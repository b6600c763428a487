// A frame's balls drawn on several threads. The balls are cut into runs of
// neighbours: the caller's thread draws the first run into the frame as
// ever, each helper thread one of the later runs into buffers of its own;
// the helpers' pixels are then merged in, run by run, wherever they lie
// nearer. A pixel only ever takes a strictly nearer depth, so a whole frame
// leaves each pixel with the first of its nearest polygons in drawing
// order: merging the runs in order gives exactly the frame one thread
// drawing every ball leaves, ties between runs included. The cuts share
// last frame's drawing times out evenly.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "app/quorvex.h"
#include "app/thread_count.h"
#include "app/helper_thread.h"
#include <quorvex/render/buffers.h>

namespace app {
using namespace quorvex;

class split_frame {
  public:
    // Up to `threads` threads in all (the caller's among them), each helper
    // with its own cleared buffers; fewer when the system gives fewer.
    explicit split_frame(int threads = default_threads());
    split_frame(const split_frame&) = delete;
    split_frame& operator=(const split_frame&) = delete;
    ~split_frame();

    int threads() const { return 1 + static_cast<int>(helpers_.size()); }
    // The runs the last frame's balls were cut into (1 to threads()).
    int last_parts() const { return last_parts_; }
    // Steps every visible ball of the frame, as run_frame's loop does one
    // after another; draw must be safe to call on several threads at once
    // (the library's renderers are: each thread draws with its own buffers,
    // shading range and scratch storage).
    void step_balls(demo_state& demo, shape_drawer draw);

  private:
    struct helper;
    struct plane_deleter {
        void operator()(uint8_t* plane) const;
    };
    void step_one(demo_state& demo, int16_t n, shape_drawer draw);
    // Merges every helper's balls into the frame on the rows of one phase.
    void merge_rows(int phase) const;
    void cut(int16_t balls, int parts, int16_t* first) const;

    std::vector<std::unique_ptr<helper>> helpers_;
    std::vector<helper*> merging_;
    // The frame in hand: its balls, drawer, runs and buffers, and the rows
    // each thread merges.
    demo_state* demo_ = nullptr;
    shape_drawer draw_ = nullptr;
    int parts_ = 1;
    frame_planes into_{};
    int merge_step_ = 1;
    screen_box drawn_[numshapes];     // where a helper drew each of its balls
    double seconds_[numshapes] = {};  // each ball's step in the last frame
    int last_parts_ = 1;
};

}  // namespace app
