/*
 * Bytes pass from a descriptor through one 64 KiB buffer: fill replaces its contents, while read
 * and next consume it and count what they took in offset_. The bounded and line readers are built
 * on these. The end of the file and a failure are told apart by the error string, which is not
 * cleared on entry, so callers must pass it in empty.
 */
#include <quorvex/files/bounded_read.h>

#include <quorvex/error.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvex {

namespace {
std::string reason(int code) { return std::string("cannot read file: ") + std::strerror(code); }
}  // namespace

input_file::~input_file() {
    if (fd_ >= 0) close(fd_);
}

std::string input_file::open_failure(int code) {
    // A name that is not there is the usual case, and says itself.
    return code == ENOENT ? "cannot open file" : "cannot open file: " + std::string(std::strerror(code));
}

bool input_file::open(const std::string& path, std::string& error) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error = reason(errno);
        set_error(path_, error);
        return false;
    }
    return true;
}

bool input_file::fill(std::string& error) {
    // Unread bytes would be lost here, so callers refill only when start_ equals end_.
    start_ = end_ = 0;
    while (!ended_) {
        const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = reason(errno);
            // With the buffer used up, the consumed count is also where the failed read began.
            set_error_at_offset(path_, int64_t(offset_), error);
            return false;
        }
        if (got == 0) ended_ = true;
        end_ = size_t(got);
        break;
    }
    return true;
}

bool input_file::read(size_t size, std::vector<uint8_t>& out, std::string& error) {
    while (size > 0) {
        if (start_ == end_) {
            // The end leaves error empty and so counts as success; a failed fill has put its
            // reason there.
            if (ended_ || !fill(error)) return error.empty();
            if (ended_) return true;
        }
        const size_t take = std::min(size, end_ - start_);
        out.insert(out.end(), buffer_ + start_, buffer_ + start_ + take);
        start_ += take;
        offset_ += take;
        size -= take;
    }
    return true;
}

bool input_file::next(uint8_t& byte, std::string& error) {
    // The second test of ended_ is needed because fill also succeeds when it meets the end,
    // leaving the buffer empty.
    if (start_ == end_ && (ended_ || !fill(error) || ended_)) return false;
    byte = buffer_[start_++];
    ++offset_;
    return true;
}

bool read_bounded(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, bool& longer,
                  std::string& error) {
    bytes.clear();
    longer = false;
    input_file in;
    if (!in.open(path, error) || !in.read(limit, bytes, error)) return false;
    if (bytes.size() < limit) return true;
    // Exactly limit bytes may be the whole file or its start; only trying one more byte tells
    // which.
    uint8_t extra;
    longer = in.next(extra, error);
    return error.empty();
}

bool line_input::next(std::string& line, bool& cut, std::string& error) {
    line.clear();
    cut = false;
    uint8_t byte;
    bool any = false;
    while (in_.next(byte, error)) {
        any = true;
        // Line ends and skipped bytes count too: with a limit of 10, the eleventh byte fails.
        if (in_.offset() > file_limit_) {
            error = "longer than " + std::to_string(file_limit_) + " bytes";
            return false;
        }
        if (byte == '\n') break;
        if (line.size() < line_limit_) line += char(byte);
        else cut = true;
    }
    if (!error.empty()) return false;
    // In a cut line the last byte kept is not the line's last, so a '\r' there is text.
    if (!line.empty() && line.back() == '\r' && !cut) line.pop_back();
    return any;
}

std::string shown(const std::string& text) {
    std::string out;
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and wrongly escaped without
        // this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out;
}

}  // namespace quorvex
