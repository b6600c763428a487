// The --png frames of a recording, all or nothing: each frame is written,
// as it comes, into a temporary folder of the run's own inside the frames'
// folder, and all are renamed into place only once every frame is written
// and synced, so that a run that fails part way changes none of the files
// already there. Memory stays the same however many frames: a frame is
// known by its number alone. A frame name that is already a symlink, a
// device or a FIFO is written through its own output instead (a device or
// FIFO in place, as the frame comes). Both folders are held open, so that
// a folder moved or removed during the run leaves nothing behind and ends
// the run saying so. Frames are encoded on a few threads of their own
// (frame_queue) while the caller makes the next ones.
#pragma once
#include <cstdint>
#include <map>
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
    // False, with the error, when the folder is no longer where it was.
    bool folder_in_place(std::string& error) const;

    std::string folder_;
    picture_shape shape_;
    frame_queue queue_;
    int folder_fd_ = -1;        // the frames' folder
    int frames_fd_ = -1;        // the run's temporary folder in it
    std::string frames_name_;   // its name there
    size_t slot_ = size_t(-1);  // its kept-temporary slot
    std::mutex lock_;
    std::map<long, std::unique_ptr<output>> others_;  // frames through outputs of their own, under lock_
    std::vector<std::vector<uint8_t>> encoded_;       // each encoder thread's PNG bytes
    bool open_ = false;
};

}  // namespace tools
