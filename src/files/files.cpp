/*
 * Wraps the output and file-system layers for callers with C string names, turning failures into
 * false; only the writer also records a reason, through set_error.
 */
#include <quorvex/files/files.h>

#include <quorvex/error.h>
#include <quorvex/files/file_system.h>
#include <quorvex/files/output_file.h>

#include <filesystem>
#include <string>

namespace quorvex {

bool write_file_atomically(const char* filename, const uint8_t* bytes, size_t size) {
    std::string error;
    if (write_output(filename, bytes, size, error)) return true;
    set_error(filename, error);
    return false;
}

bool is_readable_file(const char* filename) {
    std::error_code ec;
    // Checked before opening, because opening a FIFO to read would wait for a writer.
    if (!std::filesystem::is_regular_file(file_system::native_path(filename), ec)) return false;
    const int fd = file_system::open_to_read(filename);
    if (fd >= 0) file_system::close_file(fd);
    return fd >= 0;
}

bool is_folder(const char* name) {
    // With an error code passed, a name that cannot be looked at gives false instead of an
    // exception.
    std::error_code ec;
    return std::filesystem::is_directory(file_system::native_path(name), ec);
}

}  // namespace quorvex
