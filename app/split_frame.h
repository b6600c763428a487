// The drawing of one frame shared out among threads. The frame's work comes
// as numbered items, 0 to n - 1, whose order is the drawing order. They
// are cut into runs of neighbours: the caller's thread does the first run
// into its own target as ever, each helper thread one of the later runs
// into a draw_target of its own; the helpers' pixels are then merged in,
// run by run, wherever they lie nearer. A pixel only ever takes a strictly
// nearer depth, so a whole frame leaves each pixel with the first of its
// nearest polygons in drawing order: merging the runs in order gives
// exactly the frame one thread doing every item leaves, ties between runs
// included. The cuts share out evenly what each item took the last time
// (an item new to the run counts as no time).
#pragma once
#include <memory>
#include <vector>
#include "app/helper_thread.h"
#include "app/thread_count.h"
#include <quorvex/render/buffers.h>

namespace app {

class split_frame {
  public:
    // Does item `item` of a frame: draws into the calling thread's current
    // target, whichever it is.
    using item_job = void (*)(void* context, int item);

    // Up to `threads` threads in all (the caller's among them), each helper
    // with its own cleared target; fewer when the system gives fewer.
    explicit split_frame(int threads = default_threads());
    split_frame(const split_frame&) = delete;
    split_frame& operator=(const split_frame&) = delete;
    ~split_frame();

    int threads() const { return 1 + static_cast<int>(helpers_.size()); }
    // The runs the last frame's items were cut into (1 to threads()).
    int last_parts() const { return last_parts_; }

    // Does items 0 to items - 1, leaving the calling thread's target as
    // doing them one after another there would. job must be safe to call
    // on several threads at once for different items (the library's
    // drawing is: each thread draws with its own buffers, shading range and
    // scratch storage), and must not rebind the target it is called with.
    void run(int items, item_job job, void* context);
    template <class Job> void run(int items, Job& job) {
        run(
            items, [](void* context, int item) { (*static_cast<Job*>(context))(item); }, &job);
    }

  private:
    struct helper;
    void run_one(int item);
    // Merges every helper's items into the frame on the rows of one phase.
    void merge_rows(int phase) const;
    void cut(int items, int parts, int* first);

    std::vector<std::unique_ptr<helper>> helpers_;
    std::vector<helper*> merging_;
    // The frame in hand: its job, runs and target, and the rows each
    // thread merges.
    item_job job_ = nullptr;
    void* context_ = nullptr;
    int parts_ = 1;
    quorvex::frame_planes into_{};
    int merge_step_ = 1;
    std::vector<quorvex::screen_box> drawn_;  // where a helper drew each of its items
    std::vector<double> seconds_;             // each item's time in the last frame
    std::vector<double> sum_, longest_;       // the cut's working rows
    std::vector<int> start_;
    int last_parts_ = 1;
};

// Items 0 to items - 1 on split's threads, or one after another on the
// calling thread when split is null.
template <class Job> void share_out(split_frame* split, int items, Job& job) {
    if (split) {
        split->run(items, job);
    } else {
        for (int item = 0; item < items; ++item) job(item);
    }
}

}  // namespace app
