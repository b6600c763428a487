// Whole-file writing by the output rules, and the checks the demo makes on
// its data files.
#pragma once
#include <quorvex/version.h>
#include <cstddef>
#include <cstdint>

namespace quorvex {

// Writes the bytes by the rules of a careful Unix tool: a regular file (or
// a name not yet taken) is written to a temporary of its own beside it and
// renamed over it only once complete and synced, keeping its permission
// bits (and, for root, its owner); a symlink is followed and stays; a
// device or FIFO is written in place. On failure an existing file keeps
// its old contents, no temporary is left, and last_error() says why.
bool write_file_atomically(const char* filename, const uint8_t* bytes, size_t size);

// Whether the name is a regular file that can be opened for reading.
bool is_readable_file(const char* filename);

// Whether the name is a folder (or a link to one).
bool is_folder(const char* name);

// What every loader and saver says (last_error().message) when it is given
// an empty file name (or a null one), instead of what opening "" would say.
inline constexpr char no_file_name[] = "no file name given";
// Whether the name is null or empty.
inline bool no_name(const char* filename) { return filename == nullptr || *filename == '\0'; }

}  // namespace quorvex
