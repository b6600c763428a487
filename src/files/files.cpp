/*
 * Gives plain true or false answers about paths; only the writer also records a reason.
 */
#include <quorvex/files/files.h>

#include <quorvex/error.h>
#include <quorvex/files/output_file.h>

#include <cstdio>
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
    // The type is checked before opening, since opening a FIFO could block. With ec, a failed
    // query gives false instead of throwing.
    if (!std::filesystem::is_regular_file(filename, ec)) return false;
    FILE* f = std::fopen(filename, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

bool is_folder(const char* name) {
    std::error_code ec;
    return std::filesystem::is_directory(name, ec);
}

}  // namespace quorvex
