// The --png frames of a recording: each written, as it comes, to a
// temporary of its own beside the file it replaces, and all renamed into
// place only once every frame is written and synced, so that a run that
// fails part way changes none of the files already there. (A frame name
// that is a device or FIFO is written in place as the frame comes.)
// Frames are encoded on a few threads of their own while the caller makes
// the next ones; where none can be started, each as it is added.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <quorvex/colour/palclass.h>
#include "run.h"

namespace tools {
using namespace quorvex;

class png_frames {
  public:
    png_frames() = default;
    png_frames(const png_frames&) = delete;
    png_frames& operator=(const png_frames&) = delete;
    ~png_frames() { abandon(); }

    bool open(const std::string& folder, std::string& error);
    // Takes frame n (from 0), to be FOLDER/frameNNNNN.png. A frame that
    // could not be written before is reported here or by commit; the error
    // names it.
    bool add(long n, const uint8_t* frame, const palettetype& colours, int scale, std::string& error);
    // Renames frames 0 to count - 1 into place, once all are written.
    bool commit(long count, std::string& error);
    // Removes every temporary; the files there stay as they were.
    void abandon();

    static std::string frame_name(long n);

  private:
    struct waiting_frame {
        long n;
        std::vector<uint8_t> pixels;
        palettetype colours;
        int scale;
    };

    void encode_frames();  // each thread
    // Encodes and writes one frame; the error names it.
    std::unique_ptr<output> write(const waiting_frame& frame, std::vector<uint8_t>& encoded,
                                  std::string& error) const;
    void take(long n, std::unique_ptr<output> written, const std::string& error);  // under lock_
    void stop();

    std::string folder_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<waiting_frame> queue_;
    bool ending_ = false;
    std::string error_;  // the first frame that could not be written, and why
    std::vector<std::unique_ptr<output>> written_;  // by frame number, finished, not placed
    std::vector<std::thread> threads_;
    bool open_ = false;
};

}  // namespace tools
