// The --png frames of a recording: each written, as it comes, to a
// temporary of its own beside the file it replaces, and all renamed into
// place only once every frame is written and synced, so that a run that
// fails part way changes none of the files already there. (A frame name
// that is a device or FIFO is written in place as the frame comes.)
// Frames are encoded on a few threads of their own (frame_queue) while the
// caller makes the next ones.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "encoders/frame_picture.h"
#include "encoders/frame_queue.h"
#include "run.h"

namespace tools {
using namespace quorvex;

class png_frames {
  public:
    png_frames() = default;
    png_frames(const png_frames&) = delete;
    png_frames& operator=(const png_frames&) = delete;
    ~png_frames() { abandon(); }

    bool open(const std::string& folder, const picture_shape& shape, std::string& error);
    // Takes the next frame (from 0), to be FOLDER/frameNNNNN.png. A frame
    // that could not be written before is reported here or by commit; the
    // error names it.
    bool add(const uint8_t* frame, const colour_table& colours, std::string& error);
    // Renames frames 0 to count - 1 into place, once all are written.
    bool commit(long count, std::string& error);
    // Removes every temporary; the files there stay as they were.
    void abandon();

    static std::string frame_name(long n);

  private:
    // Encodes and writes one frame on encoder thread `thread`; the error names it.
    bool write(const frame_queue::frame& frame, unsigned thread, std::string& error);

    std::string folder_;
    picture_shape shape_;
    frame_queue queue_;
    std::mutex lock_;
    std::vector<std::unique_ptr<output>> written_;  // by frame number, finished, not placed; under lock_
    std::vector<std::vector<uint8_t>> encoded_;     // each encoder thread's PNG bytes
    bool open_ = false;
};

}  // namespace tools
