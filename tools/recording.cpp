/*
 * Turns the frames of a run into raw indices, a folder of PNG files, or an animated GIF or WebP.
 * The formats that go into one file share a base that owns the path and the output; the animations
 * add a writer that writes into that same output. The recorder picks an entry from the table at
 * the end, makes the recording, calls check() and outputs() before the run, then open() at the
 * first frame, add() for each frame and finish() once.
 */
#include "recording.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <quorvex/files/file_system.h>
#include <quorvex/files/output_file.h>
#include "encoders/gif_writer.h"
#include "encoders/webp_writer.h"
#include "png_frames.h"
#include "run.h"

namespace tools {

namespace {

// A recording into one file (or a device, a FIFO, "-"), through output.
class file_recording : public recording {
  public:
    explicit file_recording(const std::string& path) : path_(path) {}
    std::vector<std::string> outputs(long) const override { return {path_}; }
    bool check(std::string& error) const override { return check_output(path_, error) || named_error(error); }

  protected:
    // Puts the path before the reason and returns false, so that in "call || named_error(error)"
    // the path is added just when the call failed and the result stays the call's own.
    bool named_error(std::string& error) const {
        error = named(path_) + ": " + error;
        return false;
    }
    std::string path_;
    // Its destructor abandons whatever was not committed, so a recording dropped before finish()
    // needs no cleaning up of its own.
    output out_;
};

// Every frame's indices as they are, back to back.
class raw_recording : public file_recording {
  public:
    using file_recording::file_recording;
    bool open(const picture_shape& shape, std::string& error) override {
        // The shape's scale is left out, as raw frames are never enlarged: 320 by 200 gives 64000
        // bytes a frame.
        bytes_ = size_t(shape.frame_width) * size_t(shape.frame_height);
        return out_.open(path_, error) || named_error(error);
    }
    bool add(const uint8_t* frame, const colour_table&, std::string& error) override {
        return out_.write(frame, bytes_, error) || named_error(error);
    }
    bool finish(std::string& error) override { return out_.commit(error) || named_error(error); }

  private:
    size_t bytes_ = 0;
};

// An animation into one file by a writer of open(output_file&, shape),
// add(frame, colours) and finish() (gif_writer, webp_writer).
template <class Writer> class animation_recording : public file_recording {
  public:
    using file_recording::file_recording;
    bool open(const picture_shape& shape, std::string& error) override {
        // The writer is handed the file inside out_, so out_ must be open first.
        return (out_.open(path_, error) && writer_.open(out_.file(), shape, error)) || named_error(error);
    }
    bool add(const uint8_t* frame, const colour_table& colours, std::string& error) override {
        return writer_.add(frame, colours, error) || named_error(error);
    }
    bool finish(std::string& error) override {
        // The writer's last bytes must be in the file before commit() syncs and renames it. If the
        // writer fails, commit() is skipped and the old file stays.
        return (writer_.finish(error) && out_.commit(error)) || named_error(error);
    }

  private:
    Writer writer_;  // after out_: dropped first
};

// One file per frame, in a folder that must exist before the run.
class png_recording : public recording {
  public:
    explicit png_recording(const std::string& folder) : folder_(folder) {}
    // The frame files of the run already in the folder, which it would replace.
    std::vector<std::string> outputs(long frames) const override {
        std::vector<std::string> names;
        std::error_code ec;
        // With ec, a folder that cannot be opened gives an empty list instead of an exception;
        // check() is what reports it.
        for (const auto& entry : std::filesystem::directory_iterator(quorvex::file_system::native_path(folder_), ec)) {
            const std::string name = entry.path().filename().string();
            long n = -1;
            char tail = 0;
            // 14 is the length of frame00000.png. The scan alone is too loose: frame000007.png
            // also gives n = 7, but frame_name(7) is frame00007.png, so it is left out. Pictures
            // numbered past the end of this run are not listed either.
            if (name.size() >= 14 && std::sscanf(name.c_str(), "frame%ld.pn%c", &n, &tail) == 2 && tail == 'g' &&
                n >= 0 && n < frames && png_frames::frame_name(n) == name)
                names.push_back(folder_ + "/" + name);
        }
        return names;
    }
    bool check(std::string& error) const override {
        std::error_code ec;
        const auto kind = std::filesystem::status(quorvex::file_system::native_path(folder_), ec).type();
        // Frames are made in the folder: it must take them.
        if (kind == std::filesystem::file_type::directory) {
            // Frame 0 is tried on behalf of the whole folder; the recorder checks the files
            // already there one by one, from outputs().
            if (check_output(folder_ + "/" + png_frames::frame_name(0), error)) return true;
            error = named(folder_ + "/" + png_frames::frame_name(0)) + ": " + error;
            return false;
        }
        error = named(folder_) + (kind == std::filesystem::file_type::not_found ? ": no such folder (make it first)"
                                                                                : ": is not a folder");
        return false;
    }
    bool open(const picture_shape& shape, std::string& error) override { return pictures_.open(folder_, shape, error); }
    bool add(const uint8_t* frame, const colour_table& colours, std::string& error) override {
        ++added_;
        return pictures_.add(frame, colours, error);
    }
    bool finish(std::string& error) override { return pictures_.commit(added_, error); }

  private:
    std::string folder_;
    png_frames pictures_;
    long added_ = 0;
};

// Gives every format a plain function of one type, which the table can hold as a pointer.
template <class Format> std::unique_ptr<recording> make(const std::string& path) {
    return std::make_unique<Format>(path);
}

}  // namespace

const std::vector<recording_format>& recording_formats() {
    // Built at the first call and kept until the program ends, so the recorder may hold a pointer
    // to an entry. The usage indents the text after a line break in a help string, so the strings
    // carry no indentation.
    static const std::vector<recording_format> formats = {
        {"--raw", "OUT.raw", "write every frame as 64000 palette-index bytes, back to back", false,
         make<raw_recording>},
        {"--png", "DIR", "write DIR/frame00000.png ... with the palette applied, 4:3;\nDIR must exist", true,
         make<png_recording>},
        {"--gif", "OUT.gif",
         "write one looping animated GIF at the demo's pace (18.2 frames\na second), colours from the uploaded "
         "colour table, 4:3",
         true, make<animation_recording<gif_writer>>},
        {"--webp", "OUT.webp",
         "write one looping animated lossless WebP at the demo's pace, the\nsame pictures as --gif, about half the "
         "size",
         true, make<animation_recording<webp_writer>>},
    };
    return formats;
}

}  // namespace tools
