#include "png_frames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>
#include "files/output_file.h"
#include "png_writer.h"

std::string png_frames::frame_name(long n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05ld.png", n);
    return name;
}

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
    return true;
}

bool png_frames::add(long n, const uint8_t* frame, const palettetype& palette, int scale, std::string& error) {
    if (!encode_frame_png(frame, palette, scale, true, encoded_, error)) return false;
    // The hidden folder is ours alone: each frame is written straight in,
    // and all are synced at once before they are moved into place.
    const std::string name = stage_ + "/" + frame_name(n);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    for (size_t at = 0; ok && at < encoded_.size();) {
        const ssize_t done = ::write(fd, encoded_.data() + at, encoded_.size() - at);
        if (done < 0 && errno == EINTR) continue;
        ok = done > 0;
        at += ok ? size_t(done) : 0;
    }
    const int code = errno;
    if (fd >= 0 && close(fd) != 0 && ok && errno != EINTR) ok = false;
    if (!ok) error = std::string("cannot write file: ") + std::strerror(ok ? errno : code);
    return ok;
}

bool png_frames::sync(long count, std::string& error) {
    for (long n = 0; n < count; ++n) {
        const int fd = ::open((stage_ + "/" + frame_name(n)).c_str(), O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && fsync(fd) == 0;
        const int code = errno;
        if (fd >= 0) close(fd);
        if (!ok) {
            error = std::string("cannot write file: ") + std::strerror(code);
            return false;
        }
    }
    return true;
}

bool png_frames::commit(long count, std::string& error) {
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
    if (stage_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(stage_, ec);
    stage_.clear();
}
