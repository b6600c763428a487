/*
 * Encodes numbered pictures as PNG on worker threads and holds the finished outputs until they can
 * be renamed together. After open(), add() copies each picture into a bounded queue, from which
 * encode_frames() passes it to write() and files the result with take(). The workers share the
 * queue, the results and the first error under one lock, and one condition variable announces both
 * work and room. commit() joins the workers first, so it reads the results without the lock.
 */
#include "png_frames.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <quorvex/machine/adapter.h>
#include "encoders/png_writer.h"
#include "platform/program.h"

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
}  // namespace

bool png_frames::open(const std::string& folder, std::string& error) {
    abandon();
    folder_ = folder;
    // stop() leaves this true, and a new worker would then return at once on the empty queue.
    ending_ = false;
    error_.clear();
    open_ = true;
    // As many threads as start; none is a run on the caller's thread.
    for (unsigned i = thread_count(); i > 0; --i) {
        std::thread t;
        if (!start_thread(t, &png_frames::encode_frames, this)) break;
        threads_.push_back(std::move(t));
    }
    (void)error;
    return true;
}

void png_frames::take(long n, std::unique_ptr<output> written, const std::string& error) {
    if (!written) {
        if (error_.empty()) error_ = error;
        return;
    }
    // Workers may finish out of order: frame 3 arriving first makes four slots, and 0 to 2 stay
    // null until theirs come.
    if (written_.size() <= size_t(n)) written_.resize(size_t(n) + 1);
    written_[size_t(n)] = std::move(written);
}

bool png_frames::add(long n, const uint8_t* frame, const palettetype& colours, int scale, std::string& error) {
    if (!open_) {
        error = "frames not open";
        return false;
    }
    if (threads_.empty()) {
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        std::vector<uint8_t> encoded;
        waiting_frame f{n, std::vector<uint8_t>(frame, frame + adapter::frame_bytes), colours, scale};
        std::string why;
        take(n, write(f, encoded, why), why);
        if (!error_.empty()) error = error_;
        return error_.empty();
    }
    std::unique_lock<std::mutex> hold(lock_);
    // At most one frame waits per thread, which bounds memory; an error also ends the wait, so the
    // caller hears of it.
    changed_.wait(hold, [&] { return queue_.size() < threads_.size() || !error_.empty(); });
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    queue_.push_back({n, std::vector<uint8_t>(frame, frame + adapter::frame_bytes), colours, scale});
    hold.unlock();
    changed_.notify_all();
    return true;
}

void png_frames::encode_frames() {
    std::vector<uint8_t> encoded;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return !queue_.empty() || ending_; });
        // Returns only once the queue is empty, so frames still waiting at commit() are written
        // first.
        if (queue_.empty()) return;
        waiting_frame frame = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        // After a failure the remaining frames are taken out but not encoded, so the queue still
        // drains.
        if (!error_.empty()) continue;
        // Encoding runs without the lock, so the threads work in parallel; each has its own
        // encoded buffer.
        hold.unlock();
        std::string error;
        std::unique_ptr<output> written = write(frame, encoded, error);
        hold.lock();
        take(frame.n, std::move(written), error);
        changed_.notify_all();
    }
}

std::unique_ptr<output> png_frames::write(const waiting_frame& frame, std::vector<uint8_t>& encoded,
                                          std::string& error) const {
    const std::string name = folder_ + "/" + frame_name(frame.n);
    try {
        auto out = std::make_unique<output>();
        if (encode_frame_png(frame.pixels.data(), frame.colours, frame.scale, true, encoded, error) &&
            out->open(name, error) && out->write(encoded.data(), encoded.size(), error) && out->finish(error))
            return out;
    } catch (const std::bad_alloc&) {
        // Caught here because an exception leaving a thread's function would end the program.
        error = "out of memory";
    }
    error = named(name) + ": " + error;
    return nullptr;
}

void png_frames::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock so that no worker misses it between testing and waiting; the lock is
        // released before the joins, as workers need it to finish.
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

bool png_frames::commit(long count, std::string& error) {
    stop();
    if (error_.empty() && written_.size() < size_t(count)) error_ = "frames missing";
    for (long n = 0; error_.empty() && n < count; ++n)
        if (!written_[size_t(n)]) error_ = named(folder_ + "/" + frame_name(n)) + ": not written";
    if (!error_.empty()) {
        error = error_;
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
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Emptied before stop(), so only frames already being encoded are waited for. Those may
        // still reach written_, which is why it is cleared after the joins.
        queue_.clear();
    }
    stop();
    written_.clear();  // each output's temporary goes with it
    open_ = false;
}

}  // namespace tools
