// The --png frames of a recording: each written, as it comes, into a
// hidden folder inside the destination, and moved into place only once
// every frame is written, so that a run that fails part way changes none
// of the files already there. Frames are encoded on a few threads of
// their own while the caller makes the next ones.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <quorvex/colour/palclass.h>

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
    // Moves frames 0 to count - 1 into place, by the rules of output_file,
    // once every one of their names is known to be writable.
    bool commit(long count, std::string& error);
    // Removes the hidden folder and what it holds.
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
    bool write(const waiting_frame& frame, std::vector<uint8_t>& encoded, std::string& error) const;
    void stop();
    bool sync(long count, std::string& error);  // the frames written, to the disk

    std::string folder_, stage_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<waiting_frame> queue_;
    bool ending_ = false;
    std::string error_;  // the first frame that could not be written, and why
    std::vector<std::thread> threads_;
};

}  // namespace tools
