// The recorder's formats, each behind one interface: a recording is opened
// with the size of its pictures once the first frame has come, takes each
// frame with its own colours, and is finished once. One that fails, or is
// dropped unfinished, changes no file there was (its temporaries go).
// A format is added as one class and one line of recording_formats().
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "encoders/frame_picture.h"

namespace tools {

class recording {
  public:
    virtual ~recording() = default;

    // Before the run: the files it would write, which must not be its
    // inputs, for a run of `frames` frames...
    virtual std::vector<std::string> outputs(long frames) const = 0;
    // ...and whether they can be written (false with the reason).
    virtual bool check(std::string& error) const = 0;

    // Every error below names the file it concerns.
    virtual bool open(const picture_shape& shape, std::string& error) = 0;
    // A frame of the shape's palette indices, row after row. An earlier
    // frame that could not be written may be reported here.
    virtual bool add(const uint8_t* frame, const colour_table& colours, std::string& error) = 0;
    // Writes what is left and puts the output in place.
    virtual bool finish(std::string& error) = 0;
};

struct recording_format {
    const char* option;  // "--gif"
    const char* value;   // "OUT.gif"
    const char* help;    // the usage's lines after the option and value
    bool pictures;       // the colours applied: needs the palette, takes --scale
    std::unique_ptr<recording> (*make)(const std::string& path);
};
const std::vector<recording_format>& recording_formats();

}  // namespace tools
