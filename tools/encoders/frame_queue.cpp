/*
 * Passes frames from a caller to encoder threads through a bounded queue. add copies a frame into
 * waiting_; run takes the oldest, encodes it without holding lock_ and puts its buffers in spare_
 * for add to fill again. Both finish and drop end the threads through join, but finish lets them
 * empty the queue first, while drop discards what still waits.
 */
#include "encoders/frame_queue.h"

#include <algorithm>
#include <exception>
#include <new>

namespace tools {

unsigned frame_queue::start(unsigned threads, size_t waiting, encoder encode) {
    // Ends the threads of an earlier start, so the fields below can be set without lock_.
    drop();
    encode_ = std::move(encode);
    most_waiting_ = std::max<size_t>(waiting, 1);
    ending_ = false;
    error_.clear();
    added_ = 0;
    try {
        waiting_.reserve(most_waiting_);
        // Room for each waiting frame and one in each thread's hands: 4 waiting and 1 thread make
        // 5.
        spare_.reserve(most_waiting_ + std::max(threads, 1u));
    } catch (const std::bad_alloc&) {
        // they grow as frames come instead
    }
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
        try {
            threads_.emplace_back(&frame_queue::run, this, i);
        } catch (const std::exception&) {
            break;  // fewer threads, or none: the caller's then
        }
    }
    return unsigned(threads_.size());
}

bool frame_queue::encode_guarded(const frame& f, unsigned thread, std::string& error) {
    try {
        return encode_(f, thread, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
}

bool frame_queue::add(const uint8_t* pixels, size_t bytes, const colour_table& colours, std::string& error) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return waiting_.size() < most_waiting_ || !error_.empty(); });
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    frame f;
    if (!spare_.empty()) {
        f = std::move(spare_.back());
        spare_.pop_back();
    }
    f.n = added_++;
    f.pixels.assign(pixels, pixels + bytes);
    f.colours = colours;
    if (threads_.empty()) {
        hold.unlock();
        if (encode_guarded(f, 0, error)) return true;
        // Kept in error_ too, so that later adds and finish fail as they would with threads.
        hold.lock();
        error_ = error;
        return false;
    }
    waiting_.push_back(std::move(f));
    hold.unlock();
    changed_.notify_all();
    return true;
}

void frame_queue::run(unsigned thread) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return !waiting_.empty() || ending_; });
        // Tested instead of ending_, so frames still queued when the end is asked for are taken
        // first.
        if (waiting_.empty()) return;
        frame f = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        // After a failure frames are still taken but not encoded, which empties the queue and lets
        // join return.
        if (error_.empty()) {
            hold.unlock();
            std::string error;
            const bool encoded = encode_guarded(f, thread, error);
            hold.lock();
            // With several threads a later failure must not replace the first.
            if (!encoded && error_.empty()) error_ = error;
        }
        spare_.push_back(std::move(f));
        // add and idle threads wait on the same condition, so waking just one could miss the one
        // that can go on.
        changed_.notify_all();
    }
}

void frame_queue::join() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under lock_, or a thread between its test and its sleep could miss the wake-up and
        // never end.
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

bool frame_queue::finish(std::string& error) {
    join();  // the threads take every waiting frame before they end
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    return true;
}

void frame_queue::drop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A frame already taken by a thread is still encoded to its end; join waits for it.
        waiting_.clear();
    }
    join();
}

}  // namespace tools
