// Reading a shape file no further than its counts reach: the two counts
// say how many corner records follow, each plate record's count how many
// indices, so an endless input (a device, a FIFO) is read only as far as
// a shape can go. Reading stops at the first fault (a negative count, an
// index out of range), which load_shape_bytes then names.
#pragma once
#include <quorvex/version.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

// The shape's bytes and at most `after_limit` bytes after the last plate
// record; `more_after` is set when still more follow. False, with the
// reason in last_error(), when the file cannot be read or its bytes do not
// fit in memory.
bool read_shape_input(const std::string& path, size_t after_limit, std::vector<uint8_t>& bytes, bool& more_after);

}  // namespace quorvex
