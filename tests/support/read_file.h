// The whole of a (small, regular) test file, or nothing when it cannot be read.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

inline std::optional<std::vector<uint8_t>> read_file(const char* filename) {
    FILE* f = std::fopen(filename, "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}
