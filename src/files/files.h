// Whole-file reading and safe replacement, shared by every file format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::vector<uint8_t>> read_file(const char* filename);

// Writes the bytes to a temporary file beside the target, then renames it
// into place. On any failure the temporary is removed and an existing
// target keeps its old contents.
bool write_file_atomically(const char* filename, const uint8_t* bytes, size_t size);

// Whether the name is a regular file that can be opened for reading.
bool is_readable_file(const char* filename);

// Whether the name is a folder (or a link to one).
bool is_folder(const char* name);

}  // namespace quorvex
