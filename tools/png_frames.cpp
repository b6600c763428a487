#include "png_frames.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>
#include <quorvex/files/output_file.h>
#include "encoders/png_writer.h"

namespace tools {
using namespace quorvex;


std::string png_frames::frame_name(long n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05ld.png", n);
    return name;
}

namespace {
// Threads enough to keep up with the demo on a machine with a few to
// spare, and a frame waiting for each.
unsigned thread_count() { return std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1; }
}  // namespace

bool png_frames::open(const std::string& folder, std::string& error) {
    abandon();
    std::string pattern = folder + "/.qvXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = std::string("cannot write file: ") + std::strerror(errno);
        return false;
    }
    folder_ = folder;
    stage_ = name.data();
    ending_ = false;
    error_.clear();
    for (unsigned i = thread_count(); i > 0; --i) threads_.emplace_back(&png_frames::encode_frames, this);
    return true;
}

bool png_frames::add(long n, const uint8_t* frame, const palettetype& colours, int scale, std::string& error) {
    if (threads_.empty()) {
        error = "frames not open";
        return false;
    }
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return queue_.size() < threads_.size() || !error_.empty(); });
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    queue_.push_back({n, std::vector<uint8_t>(frame, frame + 64000), colours, scale});
    hold.unlock();
    changed_.notify_all();
    return true;
}

void png_frames::encode_frames() {
    std::vector<uint8_t> encoded;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return !queue_.empty() || ending_; });
        if (queue_.empty()) return;
        waiting_frame frame = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        if (!error_.empty()) continue;
        hold.unlock();
        std::string error;
        const bool written = write(frame, encoded, error);
        hold.lock();
        if (!written && error_.empty()) error_ = frame_name(frame.n) + ": " + error;
        changed_.notify_all();
    }
}

bool png_frames::write(const waiting_frame& frame, std::vector<uint8_t>& encoded, std::string& error) const {
    if (!encode_frame_png(frame.pixels.data(), frame.colours, frame.scale, true, encoded, error)) return false;
    // The hidden folder is ours alone: each frame is written straight in,
    // and all are synced before they are moved into place.
    const std::string name = stage_ + "/" + frame_name(frame.n);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    int code = fd < 0 ? errno : 0;
    for (size_t at = 0; code == 0 && at < encoded.size();) {
        const ssize_t done = ::write(fd, encoded.data() + at, encoded.size() - at);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) code = done < 0 ? errno : EIO;
        else at += size_t(done);
    }
    if (fd >= 0 && close(fd) != 0 && errno != EINTR && code == 0) code = errno;
    if (code != 0) error = std::string("cannot write file: ") + std::strerror(code);
    return code == 0;
}

void png_frames::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

bool png_frames::sync(long count, std::string& error) {
    for (long n = 0; n < count; ++n) {
        const int fd = ::open((stage_ + "/" + frame_name(n)).c_str(), O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && fsync(fd) == 0;
        const int code = errno;
        if (fd >= 0) close(fd);
        if (!ok) {
            error = folder_ + "/" + frame_name(n) + ": cannot write file: " + std::strerror(code);
            return false;
        }
    }
    return true;
}

bool png_frames::commit(long count, std::string& error) {
    stop();
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    for (long n = 0; n < count; ++n)
        if (!check_output(folder_ + "/" + frame_name(n), error)) {
            error = folder_ + "/" + frame_name(n) + ": " + error;
            return false;
        }
    if (!sync(count, error)) return false;
    for (long n = 0; n < count; ++n)
        if (!install_output(stage_ + "/" + frame_name(n), folder_ + "/" + frame_name(n), error)) {
            error = folder_ + "/" + frame_name(n) + ": " + error;
            return false;
        }
    abandon();
    return true;
}

void png_frames::abandon() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.clear();
    }
    stop();
    if (stage_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(stage_, ec);
    stage_.clear();
}

}  // namespace tools
