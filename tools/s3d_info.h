// What a shape file holds: counts, bounds, plates by corner count, how the
// corners are shared, the range of the plates' average depths, and whether
// the file is well-formed (and if not, the first fault and where it is).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tools {

struct shape_info {
    size_t bytes = 0;
    bool has_counts = false;  // the file holds at least the two counts
    int16_t corners = 0, plates = 0;

    bool well_formed = false;
    size_t fault_offset = 0;
    std::string fault;  // empty when well-formed

    // Filled only for a well-formed file.
    bool has_bounds = false;  // at least one corner
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    std::map<unsigned, long> plates_by_corners;  // corner count -> plates
    long corners_shared = 0;                     // used by two or more plates
    long corners_single = 0;                     // used by exactly one plate
    long corners_unused = 0;                     // used by no plate
    bool has_avgz = false;                       // at least one plate with corners
    int16_t avgz_min = 0, avgz_max = 0;
};

// Where a shape file's bytes come from: the next `n` bytes, fewer only at
// the end (or on an error, which the source keeps).
class shape_source {
  public:
    virtual ~shape_source() = default;
    virtual size_t take(size_t n, const uint8_t*& data) = 0;
};

// Examines a shape file in one pass, as the demo's loader reads it: a
// file is well-formed when the loader accepts it, every corner is a finite
// number and nothing follows the last plate record (of which at most
// `after_limit` bytes are read). Only the corners and one plate are held,
// and each plate's corners are counted once each: time and memory grow
// with the file, never with its square.
shape_info examine_shape(shape_source& in, size_t after_limit);
// The same over bytes in memory, every byte after the last plate counted.
shape_info examine_shape(const std::vector<uint8_t>& bytes);
// The same over a file; false, with the reason, when it cannot be read.
bool examine_shape_file(const std::string& path, size_t after_limit, shape_info& info, std::string& error);

std::string info_text(const std::string& file, const shape_info& info);
std::string info_json(const std::string& file, const shape_info& info);

}  // namespace tools
