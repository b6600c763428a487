// How many threads the demo's frames are drawn on.
#pragma once

namespace app {

// The most threads a frame is shared out among.
constexpr int most_threads = 4;

// QUORVEX_THREADS when set (1 to most_threads), else 0.
int asked_threads();

// QUORVEX_THREADS when set, else the processors this program may use
// (platform::usable_processors: its affinity mask and CPU quota), at most
// most_threads; 1 where the build has no threads.
int default_threads();

// How many threads the frame loop draws the next frame on. Frames drawn back
// to back (a recording) take default_threads() from the first. Paced frames,
// one a tick, start on one thread: sixteen balls take well under a
// millisecond of the 55 ms tick, and helpers would only cost processor time
// waking and merging. Helpers come in once the balls take a quarter of a
// tick for a few frames running, and go again once the frames have stayed
// short for a few seconds. QUORVEX_THREADS fixes the count.
class frame_threads {
  public:
    // `most`: the threads that may be used; `paced`: one frame a tick.
    frame_threads(int most, bool paced);
    // The count for the demo's own frame loop: default_threads(), paced as
    // the platform says, fixed when QUORVEX_THREADS is set.
    static frame_threads for_demo();

    int now() const { return now_; }
    // The wall time the last frame's balls took on now() threads.
    void drawn(double seconds);

    static constexpr double tick_seconds = 65536.0 / 1193182.0;
    // Helpers come in after `frames_to_add` frames running over add_share
    // of a tick on one thread, and go after `frames_to_drop` frames whose
    // balls one thread would have drawn in drop_share of a tick.
    static constexpr double add_share = 0.25;
    static constexpr int frames_to_add = 3;
    static constexpr double drop_share = 0.1;
    static constexpr int frames_to_drop = 91;  // five seconds

  private:
    int most_;
    bool paced_;
    int now_;
    int running_ = 0;  // frames in a row that point the other way
};

}  // namespace app
