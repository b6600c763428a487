#include "png_frames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <quorvex/files/file_system.h>
#include <quorvex/files/output_file.h>
#include "encoders/png_writer.h"
#include "platform/program.h"
#include "run_system.h"

namespace tools {
using namespace quorvex;

// Five digits are a minimum: 7 gives frame00007.png, 123456 gives frame123456.png.
std::string png_frames::frame_name(long n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05ld.png", n);
    return name;
}

namespace {
// Threads enough to keep up with the demo where a few processors are
// spare, and a frame waiting for each; one beside the demo where the
// program may use only one or two.
unsigned thread_count() { return static_cast<unsigned>(std::clamp(platform::usable_processors(), 2, 5) - 1); }

std::string cannot(int code) { return std::string("cannot write file: ") + std::strerror(code); }
}  // namespace

bool png_frames::open(const std::string& folder, const picture_shape& shape, std::string& error) {
    abandon();
    folder_ = folder;
    shape_ = shape;
    {
        signals_held held;
        making_temporary making;
        if (making.stopping()) {
            error = "stopping";
            return false;
        }
        folder_fd_ = open_folder(folder);
        if (folder_fd_ >= 0) frames_fd_ = make_temporary(folder_fd_, frames_name_, true);
        if (frames_fd_ < 0) {
            error = named(folder) + ": " + cannot(errno);
            abandon();
            return false;
        }
        slot_ = keep_temporary(folder_fd_, frames_name_, true);
    }
    open_ = true;
    const unsigned threads = thread_count();
    encoded_.assign(threads, {});
    // Frames stand alone: several threads, a frame waiting for each.
    queue_.start(threads, threads, [this](const frame_queue::frame& f, unsigned thread, std::string& why) {
        return write(f, thread, why);
    });
    return true;
}

bool png_frames::add(const uint8_t* frame, const colour_table& colours, std::string& error) {
    if (!open_) {
        error = "frames not open";
        return false;
    }
    return queue_.add(frame, size_t(shape_.frame_width) * size_t(shape_.frame_height), colours, error);
}

bool png_frames::folder_in_place(std::string& error) const {
    if (file_system::folder_in_place(folder_fd_, &folder_) && file_system::folder_in_place(frames_fd_)) return true;
    error = named(folder_) + ": " + cannot(ENOENT) + " (the folder was moved or removed during the run)";
    return false;
}

bool png_frames::write(const frame_queue::frame& frame, unsigned thread, std::string& error) {
    const std::string name = frame_name(frame.n);
    std::vector<uint8_t>& encoded = encoded_[thread];
    if (!folder_in_place(error)) return false;
    if (!encode_frame_png(frame.pixels.data(), frame.colours, shape_, encoded, error)) {
        error = named(folder_ + "/" + name) + ": " + error;
        return false;
    }
    // A name not there yet, or a file of the folder's own, is made in the
    // run's folder; anything else (a link, a device) through an output.
    const file_system::entry_kind there = file_system::kind_in(folder_fd_, name);
    std::string why;
    if (there != file_system::entry_kind::other) {
        output_file out;
        bool made = false;
        if (there == file_system::entry_kind::none || check_output(folder_ + "/" + name, why)) {
            // None is made once a signal is ending the run.
            signals_held held;
            making_temporary making;
            made = making.stopping() ? (why = "stopping", false) : out.open_new_in(frames_fd_, name, folder_fd_, why);
        }
        if (made && out.write(encoded.data(), encoded.size(), why) && out.finish(why)) return true;
    } else {
        auto out = std::make_unique<output>();
        if (out->open(folder_ + "/" + name, why) && out->write(encoded.data(), encoded.size(), why) &&
            out->finish(why)) {
            std::lock_guard<std::mutex> hold(lock_);
            others_[frame.n] = std::move(out);
            return true;
        }
    }
    // A folder taken away is the cause, whatever the call that failed.
    if (folder_in_place(error)) error = named(folder_ + "/" + name) + ": " + why;
    return false;
}

bool png_frames::commit(long count, std::string& error) {
    std::string failed;
    if (!queue_.finish(failed) || !folder_in_place(failed)) {
        error = failed;
        abandon();
        return false;
    }
    // Every frame is written and synced: the renames are all that is left,
    // with signals held so that none comes between them.
    signals_held held;
    for (long n = 0; n < count; ++n) {
        const std::string name = frame_name(n);
        std::string why;
        const auto other = others_.find(n);
        const bool placed = other != others_.end() ? other->second->place(why)
                                                   : file_system::rename_in(frames_fd_, name, folder_fd_, name) ||
                                                         (why = cannot(errno), false);
        if (!placed) {
            error = named(folder_ + "/" + name) + ": " + why;
            if (n > 0) error += " (frames 0 to " + std::to_string(n - 1) + " were already replaced)";
            abandon();
            return false;
        }
    }
    file_system::sync_folder(frames_fd_);
    file_system::sync_folder(folder_fd_);
    abandon();
    return true;
}

void png_frames::abandon() {
    queue_.drop();
    others_.clear();  // each output's temporary goes with it
    signals_held held;
    if (frames_fd_ >= 0) {
        file_system::remove_folder_in(folder_fd_, frames_name_, frames_fd_);
        file_system::close_folder(frames_fd_);
    }
    forget_temporary(slot_);
    slot_ = size_t(-1);
    if (folder_fd_ >= 0) file_system::close_folder(folder_fd_);
    frames_fd_ = folder_fd_ = -1;
    open_ = false;
}

}  // namespace tools
