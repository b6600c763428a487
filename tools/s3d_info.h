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

// Examines the bytes of a shape file. A file is well-formed when the
// demo's loader accepts it and nothing follows the last plate record.
shape_info examine_shape(const std::vector<uint8_t>& bytes);

std::string info_text(const std::string& file, const shape_info& info);
std::string info_json(const std::string& file, const shape_info& info);

}  // namespace tools
