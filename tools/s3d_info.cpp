#include "s3d_info.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <quorvex/error.h>
#include <quorvex/files/bounded_read.h>
#include <quorvex/shapes/shapes.h>

namespace tools {
using namespace quorvex;


namespace {

void gather(shapetype& shape, shape_info& info) {
    std::vector<long> users(size_t(shape.numcorners), 0);
    for (int16_t n = 0; n < shape.numcorners; ++n) {
        const float xyz[3] = {shape.corner[n].x, shape.corner[n].y, shape.corner[n].z};
        for (int a = 0; a < 3; ++a) {
            info.min[a] = n == 0 ? xyz[a] : std::min(info.min[a], xyz[a]);
            info.max[a] = n == 0 ? xyz[a] : std::max(info.max[a], xyz[a]);
        }
    }
    info.has_bounds = shape.numcorners > 0;

    for (int16_t n = 0; n < shape.numplates; ++n) {
        platetype& p = shape.plate[n];
        ++info.plates_by_corners[p.numcorners];
        // A corner listed twice by one plate still counts one user.
        std::vector<long> seen;
        for (uint16_t m = 0; m < p.numcorners; ++m) {
            long index = p.corner[m] - shape.corner;
            if (std::find(seen.begin(), seen.end(), index) == seen.end()) {
                seen.push_back(index);
                ++users[size_t(index)];
            }
        }
        if (p.numcorners == 0) continue;
        int16_t z = p.calc_avgz();
        info.avgz_min = info.has_avgz ? std::min(info.avgz_min, z) : z;
        info.avgz_max = info.has_avgz ? std::max(info.avgz_max, z) : z;
        info.has_avgz = true;
    }
    for (long u : users) {
        if (u == 0) ++info.corners_unused;
        else if (u == 1) ++info.corners_single;
        else ++info.corners_shared;
    }
}

// The fault in words, with the value at fault where there is one.
std::string describe(const error_info& fault, const std::vector<uint8_t>& bytes, const shape_info& info) {
    const auto offset = size_t(fault.offset);
    auto value_at = [&](size_t at) { return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8); };
    if (fault.message == shape_truncated)
        return "cut short: the file ends at byte " + std::to_string(bytes.size()) + ", before its counts are satisfied";
    if (fault.message == shape_negative_corner_count || fault.message == shape_negative_plate_count)
        return std::string(offset == 0 ? "corner" : "plate") + " count " + std::to_string(value_at(offset)) +
               " is negative";
    if (fault.message == shape_index_out_of_range)
        return "corner index " + std::to_string(value_at(offset)) + " out of range (" + std::to_string(info.corners) +
               (info.corners == 1 ? " corner)" : " corners)");
    return fault.message;
}

// The first corner coordinate in the file that is no finite number: its
// byte and what it is; false when every corner the file holds is finite.
bool first_non_finite_corner(const std::vector<uint8_t>& bytes, const shape_info& info, size_t& offset,
                             std::string& what) {
    if (!info.has_counts || info.corners <= 0) return false;
    for (size_t n = 0; n < size_t(info.corners); ++n)
        for (size_t axis = 0; axis < 3; ++axis) {
            const size_t at = 4 + 12 * n + 4 * axis;
            if (at + 4 > bytes.size()) return false;
            const uint32_t word = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                                  uint32_t(bytes[at + 3]) << 24;
            const float v = std::bit_cast<float>(word);
            if (std::isfinite(v)) continue;
            offset = at;
            what = "corner " + std::to_string(n) + ": " + "xyz"[axis] + " is " +
                   (std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf") + ", not a finite number";
            return true;
        }
    return false;
}

std::string number(float v) {
    if (!std::isfinite(v)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

std::string triple(const float v[3], const char* open, const char* close) {
    return open + number(v[0]) + ", " + number(v[1]) + ", " + number(v[2]) + close;
}

}  // namespace

shape_info examine_shape(const std::vector<uint8_t>& bytes) {
    shape_info info;
    info.bytes = bytes.size();
    if (bytes.size() >= 4) {
        info.has_counts = true;
        info.corners = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
        info.plates = static_cast<int16_t>(bytes[2] | bytes[3] << 8);
    }
    shapetype shape;
    size_t consumed = 0;
    const bool loaded = load_shape_bytes(shape, bytes.data(), bytes.size(), &consumed);
    const error_info fault = loaded ? error_info{} : last_error();
    const size_t fault_at = fault.offset >= 0 ? size_t(fault.offset) : 0;
    // A corner that is no finite number has no place on the screen nor in
    // the bounds: the file is not well-formed, whatever the loader says,
    // when no fault comes before it.
    size_t corner_at = 0;
    std::string non_finite;
    const size_t read_to = loaded ? consumed : fault_at;
    if (first_non_finite_corner(bytes, info, corner_at, non_finite) && corner_at < read_to) {
        info.fault_offset = corner_at;
        info.fault = non_finite;
    } else if (!loaded) {
        info.fault_offset = fault_at;
        info.fault = describe(fault, bytes, info);
    } else if (consumed != bytes.size()) {
        info.fault_offset = consumed;
        info.fault = std::to_string(bytes.size() - consumed) + " bytes after the last plate record";
    } else {
        info.well_formed = true;
        gather(shape, info);
    }
    shape.freeme();
    return info;
}

std::string info_text(const std::string& file, const shape_info& info) {
    std::string out = "file          " + shown(file) + " (" + std::to_string(info.bytes) + " bytes)\n";
    if (info.has_counts)
        out += "counts        " + std::to_string(info.corners) + " corners, " + std::to_string(info.plates) + " plates\n";
    if (!info.well_formed)
        return out + "well-formed   no: byte " + std::to_string(info.fault_offset) + ": " + info.fault + "\n";
    out += "well-formed   yes\n";
    if (info.has_bounds)
        out += "bounds        " + triple(info.min, "(", ")") + " to " + triple(info.max, "(", ")") + "\n";
    else
        out += "bounds        none (no corners)\n";
    out += "plates by corner count";
    if (info.plates_by_corners.empty()) out += "  none";
    for (auto [k, count] : info.plates_by_corners) out += "  " + std::to_string(k) + ": " + std::to_string(count);
    out += "\ncorners       " + std::to_string(info.corners_shared) + " shared, " + std::to_string(info.corners_single) +
           " in one plate, " + std::to_string(info.corners_unused) + " unused\n";
    if (info.has_avgz)
        out += "average depth " + std::to_string(info.avgz_min) + " to " + std::to_string(info.avgz_max) + "\n";
    else
        out += "average depth none (no plate has corners)\n";
    return out;
}

std::string info_json(const std::string& file, const shape_info& info) {
    std::string out = "{\"file\": " + json_string(file) + ", \"bytes\": " + std::to_string(info.bytes);
    if (info.has_counts)
        out += ", \"corners\": " + std::to_string(info.corners) + ", \"plates\": " + std::to_string(info.plates);
    out += std::string(", \"well_formed\": ") + (info.well_formed ? "true" : "false");
    if (!info.well_formed)
        return out + ", \"fault\": {\"offset\": " + std::to_string(info.fault_offset) +
               ", \"what\": " + json_string(info.fault) + "}}\n";
    out += ", \"bounds\": ";
    out += info.has_bounds ? "{\"min\": " + triple(info.min, "[", "]") + ", \"max\": " + triple(info.max, "[", "]") + "}"
                           : std::string("null");
    out += ", \"plates_by_corners\": {";
    bool first = true;
    for (auto [k, count] : info.plates_by_corners) {
        out += (first ? "\"" : ", \"") + std::to_string(k) + "\": " + std::to_string(count);
        first = false;
    }
    out += "}, \"corners_shared\": " + std::to_string(info.corners_shared) +
           ", \"corners_single\": " + std::to_string(info.corners_single) +
           ", \"corners_unused\": " + std::to_string(info.corners_unused) + ", \"average_depth\": ";
    out += info.has_avgz ? "{\"min\": " + std::to_string(info.avgz_min) + ", \"max\": " + std::to_string(info.avgz_max) + "}"
                         : std::string("null");
    return out + "}\n";
}

}  // namespace tools
