#include <quorvex/files/files.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace quorvex {

std::optional<std::vector<uint8_t>> read_file(const char* filename) {
    FILE* f = std::fopen(filename, "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

bool write_file_atomically(const char* filename, const uint8_t* bytes, size_t size) {
    // "x" refuses to reuse a name that exists, so two writers never share a temporary.
    std::string temp;
    FILE* f = nullptr;
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        temp = std::string(filename) + ".tmp" + std::to_string(attempt);
        f = std::fopen(temp.c_str(), "wbx");
    }
    if (!f) return false;
    bool ok = std::fwrite(bytes, 1, size, f) == size;
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), filename) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool is_readable_file(const char* filename) {
    std::error_code ec;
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
