// The --png frames of a recording: each written, as it comes, into a
// hidden folder inside the destination, and moved into place only once
// every frame is written, so that a run that fails part way changes none
// of the files already there.
#pragma once
#include <cstdint>
#include <string>
#include "colour/palclass.h"

class png_frames {
  public:
    png_frames() = default;
    png_frames(const png_frames&) = delete;
    png_frames& operator=(const png_frames&) = delete;
    ~png_frames() { abandon(); }

    bool open(const std::string& folder, std::string& error);
    // Writes frame n (from 0) as FOLDER/frameNNNNN.png to be.
    bool add(long n, const uint8_t* frame, const palettetype& colours, int scale, std::string& error);
    // Moves frames 0 to count - 1 into place, by the rules of output_file,
    // once every one of their names is known to be writable.
    bool commit(long count, std::string& error);
    // Removes the hidden folder and what it holds.
    void abandon();

    static std::string frame_name(long n);

  private:
    std::string folder_, stage_;
};
