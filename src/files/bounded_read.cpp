/*
 * Reads files in pieces of up to 64 KiB through file_system's descriptors, and escapes byte
 * strings for messages and JSON. input_file hands out bytes from its buffer and calls fill() only
 * once that is used up; read_bounded takes a block from it and line_input single bytes. A failure
 * is told from the end of the file by `error` alone, so callers pass it in empty. shown and
 * json_string both step through text by utf8_length.
 */
#include <quorvex/files/bounded_read.h>

#include <quorvex/error.h>
#include <quorvex/files/file_system.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvex {

namespace {
std::string reason(int code) { return std::string("cannot read file: ") + std::strerror(code); }
}  // namespace

input_file::~input_file() {
    if (fd_ >= 0) file_system::close_file(fd_);
}

std::string input_file::open_failure(int code) {
    // A name that is not there is the usual case, and says itself.
    return code == ENOENT ? "cannot open file" : "cannot open file: " + std::string(std::strerror(code));
}

bool input_file::open(const std::string& path, std::string& error) {
    path_ = path;
    fd_ = file_system::open_to_read(path);
    if (fd_ < 0) {
        error = open_failure(errno);  // as every loader says it
        set_error(path_, error);
        return false;
    }
    return true;
}

bool input_file::fill(std::string& error) {
    start_ = end_ = 0;
    while (!ended_) {
        const int64_t got = file_system::read_some(fd_, buffer_, sizeof buffer_);
        if (got < 0) {
            error = reason(errno);
            // The buffer is used up whenever this runs, so offset_, the count of bytes handed out,
            // is also where in the file the read failed.
            set_error_at_offset(path_, int64_t(offset_), error);
            return false;
        }
        // The end is remembered, so that a terminal or FIFO is not read again after it and left
        // waiting for more.
        if (got == 0) ended_ = true;
        end_ = size_t(got);
        break;
    }
    return true;
}

bool input_file::read(size_t size, std::vector<uint8_t>& out, std::string& error) {
    while (size > 0) {
        if (start_ == end_) {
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
    // fill() also succeeds at the end of the file, with nothing in the buffer, so ended_ is tested
    // again after it.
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
    // With a limit of 10, a file of 9 bytes is done here; 10 bytes may be all of it or only its
    // beginning, and one more byte tells which.
    if (bytes.size() < limit) return true;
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
        // Line ends count too: with a file limit of 3, "ab\n" passes and a fourth byte fails.
        if (in_.offset() > file_limit_) {
            error = "longer than " + std::to_string(file_limit_) + " bytes";
            return false;
        }
        if (byte == '\n') break;
        if (line.size() < line_limit_) line += char(byte);
        else cut = true;
    }
    if (!error.empty()) return false;
    // In a cut line a last '\r' comes from the middle: "a\rb" with a line limit of 2 keeps "a\r".
    if (!line.empty() && line.back() == '\r' && !cut) line.pop_back();
    // A last line without '\n' still counts, but nothing after the final '\n' is the end, not an
    // empty line.
    return any;
}

namespace {
// The length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 when
// the byte there starts none (overlong forms, surrogates and values past
// U+10FFFF are not well-formed).
size_t utf8_length(const std::string& text, size_t at, uint32_t& code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                    : lead >= 0xe0 && lead <= 0xef ? 3
                    : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // Keeps the lead byte's own bits, masked by 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4. C3 A9
    // gives 3, then 3 << 6 | 0x29 = 0xE9.
    code = lead & (0x7f >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3f);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 has the right shape but gives 0, below the 0x800 that three bytes must reach.
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return length;
}
}  // namespace

// Backslashes stay as they are, so the result cannot be turned back: a newline and the four
// characters \x0A look alike.
std::string shown(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t length = utf8_length(text, at, code);
        if (length == 0 || code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0)) {
            // Each byte of a control character, or one that is not UTF-8.
            for (size_t i = 0; i < std::max<size_t>(length, 1); ++i) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at + i]));
                out += escaped;
            }
            at += std::max<size_t>(length, 1);
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    char escaped[8];
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t length = utf8_length(text, at, code);
        if (length == 0) {
            // A byte that is not UTF-8: the low surrogate U+DC80 + byte
            // ("surrogateescape"), which nothing well-formed maps to.
            std::snprintf(escaped, sizeof escaped, "\\u%04x", 0xdc00 + static_cast<unsigned char>(text[at]));
            out += escaped;
            ++at;
            continue;
        }
        if (code == '"' || code == '\\') {
            out += '\\';
            out += char(code);
        } else if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0)) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
            out += escaped;
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out + "\"";
}

}  // namespace quorvex
