// The writer's parts that are the same on every system (output_file.cpp
// and output_file_windows.cpp hold the rest).
#include <quorvex/files/output_file.h>

#include <quorvex/error.h>

#include <cstring>

namespace quorvex {

output_file::~output_file() { abandon(); }

bool output_file::failed(int code, std::string& error) {
    return failed(std::string("cannot write file: ") + std::strerror(code), error);
}

bool output_file::failed(const std::string& why, std::string& error) {
    error = why;
    // A stream cannot be taken back: say how much of it went out.
    if (stream_ && written_ > 0) error += " (after " + std::to_string(written_) + " bytes)";
    set_error(path_, error);
    abandon();
    return false;
}

bool write_output(const std::string& path, const uint8_t* bytes, size_t size, std::string& error) {
    output_file out;
    return out.open(path, error) && out.write(bytes, size, error) && out.commit(error);
}

}  // namespace quorvex
