// How every recording format encodes: the demo's thread hands each frame,
// copied with its colours, to threads of the format's own, and goes on to
// make the next one. A few frames wait at most; past that the demo waits.
// Frames are taken in the order they came; a format whose frames depend on
// the one before (an animation) asks for one thread, which keeps that
// order, one whose frames stand alone for several. Where no thread can be
// started each frame is encoded as it is added. The first failure stops
// the encoding; it is reported by the next add or by finish.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "encoders/frame_picture.h"

namespace tools {

class frame_queue {
  public:
    struct frame {
        long n = 0;  // from 0, in the order added
        std::vector<uint8_t> pixels;
        colour_table colours{};
    };
    // Encodes one frame on encoder thread `thread` (0 to threads - 1, 0 on
    // the caller's thread); false with the error on failure.
    using encoder = std::function<bool(const frame& f, unsigned thread, std::string& error)>;

    frame_queue() = default;
    frame_queue(const frame_queue&) = delete;
    frame_queue& operator=(const frame_queue&) = delete;
    ~frame_queue() { drop(); }

    // Starts up to `threads` threads (at least 1) of `encode`, with
    // `waiting` frames at most queued (at least 1). Returns how many
    // started, 0 when frames are to be encoded as they are added.
    unsigned start(unsigned threads, size_t waiting, encoder encode);
    // Copies `bytes` pixels of the frame and its colours.
    bool add(const uint8_t* pixels, size_t bytes, const colour_table& colours, std::string& error);
    // Waits for every frame to be encoded; false with the first failure.
    bool finish(std::string& error);
    // Frames not yet encoded are dropped; the threads end.
    void drop();
    long added() const { return added_; }

  private:
    void run(unsigned thread);
    bool encode_guarded(const frame& f, unsigned thread, std::string& error);  // out of memory as an error
    void join();

    encoder encode_;
    std::mutex lock_;
    std::condition_variable changed_;
    // Both hold at most as many frames as there are in flight, and are
    // reserved for that at the start: no frame allocates once the buffers
    // have gone round once.
    std::vector<frame> waiting_;  // oldest first, under lock_
    std::vector<frame> spare_;    // buffers to use again, under lock_
    size_t most_waiting_ = 1;
    bool ending_ = false;
    std::string error_;  // the first failure, under lock_
    std::vector<std::thread> threads_;
    long added_ = 0;
};

}  // namespace tools
