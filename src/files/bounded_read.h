// Reading inputs with a bound that fits their format, so that a device,
// a FIFO or a link to either that never ends is read no further than the
// format allows. Errors say why: "cannot read file: Is a directory", and
// leave the same reason, with the path, in last_error().
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

class input_file {
  public:
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file();

    bool open(const std::string& path, std::string& error);
    // The loaders' reason when open() failed with errno `code`: "cannot open
    // file", with the system's reason unless the name is simply not there.
    static std::string open_failure(int code);
    // Appends up to `size` bytes to `out`; fewer only at the end of the file.
    bool read(size_t size, std::vector<uint8_t>& out, std::string& error);
    // Reads one byte; false at the end of the file or on an error.
    bool next(uint8_t& byte, std::string& error);
    size_t offset() const { return offset_; }

  private:
    bool fill(std::string& error);

    int fd_ = -1;
    std::string path_;
    uint8_t buffer_[65536];
    size_t start_ = 0, end_ = 0;
    bool ended_ = false;
    size_t offset_ = 0;
};

// The whole file when it holds at most `limit` bytes. Past the limit the
// first `limit` bytes are kept and `longer` is set; nothing more is read.
bool read_bounded(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, bool& longer, std::string& error);

// Text read line by line: each line without its end ("\n", "\r\n"), at
// most `line_limit` bytes of it kept (the rest skipped, `cut` set), and the
// whole file at most `file_limit` bytes.
class line_input {
  public:
    line_input(size_t line_limit, size_t file_limit) : line_limit_(line_limit), file_limit_(file_limit) {}
    bool open(const std::string& path, std::string& error) { return in_.open(path, error); }
    // False at the end of the text, or with `error` set when it cannot be
    // read or is longer than the file limit.
    bool next(std::string& line, bool& cut, std::string& error);

  private:
    input_file in_;
    size_t line_limit_, file_limit_;
};

// A byte string fit for a one-line message: each byte of a control
// character (C0, DEL, C1) and each byte that is not part of well-formed
// UTF-8 shown as \xNN, so that a NUL cannot cut the message short, a
// newline split it nor an escape sequence rewrite the terminal. Shown text
// is shown unchanged again.
std::string shown(const std::string& text);

// A byte string as a JSON string, quotes included, always valid UTF-8:
// '"' and '\\' escaped, control characters as \u00XX (C1 as \u0080 to
// \u009f), and each byte that is not part of well-formed UTF-8 as the lone
// low surrogate \udcXX, XX being the byte (U+DC80 to U+DCFF: Python's
// "surrogateescape"), so that the bytes can be had back exactly.
std::string json_string(const std::string& text);

}  // namespace quorvex
