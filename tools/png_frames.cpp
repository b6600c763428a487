#include "png_frames.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include "encoders/png_writer.h"
#include "platform/program.h"

namespace tools {
using namespace quorvex;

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
}  // namespace

bool png_frames::open(const std::string& folder, const picture_shape& shape, std::string& error) {
    abandon();
    folder_ = folder;
    shape_ = shape;
    open_ = true;
    const unsigned threads = thread_count();
    encoded_.assign(threads, {});
    // Frames stand alone: several threads, a frame waiting for each.
    queue_.start(threads, threads,
                 [this](const frame_queue::frame& f, unsigned thread, std::string& why) { return write(f, thread, why); });
    (void)error;
    return true;
}

bool png_frames::add(const uint8_t* frame, const colour_table& colours, std::string& error) {
    if (!open_) {
        error = "frames not open";
        return false;
    }
    return queue_.add(frame, size_t(shape_.frame_width) * size_t(shape_.frame_height), colours, error);
}

bool png_frames::write(const frame_queue::frame& frame, unsigned thread, std::string& error) {
    const std::string name = folder_ + "/" + frame_name(frame.n);
    std::vector<uint8_t>& encoded = encoded_[thread];
    std::unique_ptr<output> out;
    try {
        out = std::make_unique<output>();
        if (!encode_frame_png(frame.pixels.data(), frame.colours, shape_, encoded, error) || !out->open(name, error) ||
            !out->write(encoded.data(), encoded.size(), error) || !out->finish(error))
            out.reset();
    } catch (const std::bad_alloc&) {
        out.reset();
        error = "out of memory";
    }
    if (!out) {
        error = named(name) + ": " + error;
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (written_.size() <= size_t(frame.n)) written_.resize(size_t(frame.n) + 1);
    written_[size_t(frame.n)] = std::move(out);
    return true;
}

bool png_frames::commit(long count, std::string& error) {
    std::string failed;
    if (!queue_.finish(failed)) {
        error = failed;
        abandon();
        return false;
    }
    if (written_.size() < size_t(count)) failed = "frames missing";
    for (long n = 0; failed.empty() && n < count; ++n)
        if (!written_[size_t(n)]) failed = named(folder_ + "/" + frame_name(n)) + ": not written";
    if (!failed.empty()) {
        error = failed;
        abandon();
        return false;
    }
    // Every frame is written and synced: the renames are all that is left,
    // with signals held so that none comes between them.
    signals_held held;
    for (long n = 0; n < count; ++n) {
        std::string why;
        if (!written_[size_t(n)]->place(why)) {
            error = named(folder_ + "/" + frame_name(n)) + ": " + why;
            if (n > 0) error += " (frames 0 to " + std::to_string(n - 1) + " were already replaced)";
            abandon();
            return false;
        }
    }
    abandon();
    return true;
}

void png_frames::abandon() {
    queue_.drop();
    written_.clear();  // each output's temporary goes with it
    open_ = false;
}

}  // namespace tools
