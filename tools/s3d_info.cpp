/*
 * Checks a shape file's bytes in one forward pass and turns the result into text or JSON.
 * examine_shape pulls bytes from a shape_source, which is either a buffer in memory or a file read
 * piece by piece, so both follow the same rules. The pass stops at the first fault and records its
 * byte offset. The formatters then work from the finished shape_info alone, and look at
 * well_formed before using anything beyond the size and counts.
 */
#include "s3d_info.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <quorvex/error.h>
#include <quorvex/files/bounded_read.h>
#include <quorvex/shapes/shapes.h>

#include <cstdint>
#include <memory>

namespace tools {
using namespace quorvex;


namespace {

// Builds the value byte by byte, low byte first, so the result depends on neither the machine's
// byte order nor the alignment of `at`. f32 does the same for floats.
uint16_t u16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
float f32(const uint8_t* at) {
    return std::bit_cast<float>(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

// Shape bytes in memory, taken as the pass asks for them.
class memory_bytes : public shape_source {
  public:
    // Keeps a reference, so the vector must outlive this object and stay unchanged.
    explicit memory_bytes(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // Hands out a pointer into the vector without copying. It gives fewer than n bytes just when
    // the end is reached, and at_ cannot pass the size because `got` is capped by what is left.
    size_t take(size_t n, const uint8_t*& data) override {
        const size_t got = std::min(n, bytes_.size() - at_);
        data = bytes_.data() + at_;
        at_ += got;
        return got;
    }

  private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// What the pass has read so far, and the first fault, as the loader finds
// them: a file cut short, a negative count, an index out of range.
struct pass {
    shape_source& in;
    shape_info& info;
    size_t at = 0;  // bytes taken
    // Good until the next take: a file source reuses its buffer, so whatever is needed later must
    // be copied out first.
    const uint8_t* data = nullptr;

    // A short take still counts the bytes it got, so `at` is the true end of the file when
    // cut_short reports it.
    bool take(size_t n) {
        const size_t got = in.take(n, data);
        at += got;
        return got == n;
    }
    // Overwrites what was there. The first fault stands because the pass returns as soon as one is
    // set.
    void fault(size_t offset, std::string what) {
        info.fault_offset = offset;
        info.fault = std::move(what);
    }
    // A take came short: the file ends here, and the loader names `offset`.
    void cut_short(size_t offset) {
        fault(offset, "cut short: the file ends at byte " + std::to_string(at) + ", before its counts are satisfied");
    }
};

}  // namespace

// Reads the counts, the corners, the plates and then whatever follows, in file order. Each early
// return uses the comma operator to record the fault first and then build the result with done().
shape_info examine_shape(shape_source& in, size_t after_limit) {
    shape_info info;
    pass p{in, info};
    // A file that is not well-formed is described by its counts alone.
    const auto done = [&] {
        // Copying just the counts and the fault into a fresh shape_info keeps half-gathered bounds
        // and tallies out of the description of a faulty file.
        info.bytes = p.at;
        shape_info counts;
        counts.bytes = p.at;
        counts.has_counts = info.has_counts;
        counts.corners = info.corners;
        counts.plates = info.plates;
        counts.fault_offset = info.fault_offset;
        counts.fault = info.fault;
        counts.well_formed = info.fault.empty();
        return counts.well_formed ? info : counts;
    };
    if (!p.take(2)) return p.cut_short(0), done();
    info.corners = static_cast<int16_t>(u16(p.data));
    // A file of 3 bytes fails here: the fault names offset 2, where the plate count starts, and
    // says the file ends at byte 3.
    if (!p.take(2)) return p.cut_short(2), done();
    info.plates = static_cast<int16_t>(u16(p.data));
    info.has_counts = true;
    if (info.corners < 0) return p.fault(0, "corner count " + std::to_string(info.corners) + " is negative"), done();
    if (info.plates < 0) return p.fault(2, "plate count " + std::to_string(info.plates) + " is negative"), done();

    // Every corner the file holds is a finite number, or the first that is
    // not is the fault (when no fault of the loader's comes before it).
    std::vector<pointtype<float>> corners(size_t(info.corners));
    const size_t corner_bytes = size_t(info.corners) * shape_corner_bytes;
    const size_t corners_at = p.at;
    const bool all_corners = p.take(corner_bytes);
    const size_t got = all_corners ? corner_bytes : p.at - corners_at;
    std::string non_finite;
    size_t non_finite_at = 0;
    // Goes through the whole corners received, even of a cut file, so that a bad number before the
    // cut is found. A partial last record is dropped by the division.
    for (size_t n = 0; n < got / shape_corner_bytes; ++n) {
        const uint8_t* c = p.data + n * shape_corner_bytes;
        const float xyz[3] = {f32(c), f32(c + 4), f32(c + 8)};
        corners[n].init(xyz[0], xyz[1], xyz[2]);
        // Just the first bad number is kept. Its offset is exact: y of corner 2, with 12-byte
        // records after the 4 bytes of counts, is at 4 + 24 + 4 = 32.
        for (size_t axis = 0; axis < 3 && non_finite.empty(); ++axis)
            if (!std::isfinite(xyz[axis])) {
                non_finite_at = corners_at + n * shape_corner_bytes + 4 * axis;
                non_finite = "corner " + std::to_string(n) + ": " + "xyz"[axis] + " is " +
                             (std::isnan(xyz[axis]) ? "nan"
                              : xyz[axis] > 0       ? "inf"
                                                    : "-inf") +
                             ", not a finite number";
            }
        for (int a = 0; a < 3; ++a) {
            info.min[a] = n == 0 ? xyz[a] : std::min(info.min[a], xyz[a]);
            info.max[a] = n == 0 ? xyz[a] : std::max(info.max[a], xyz[a]);
        }
    }
    if (!non_finite.empty()) return p.fault(non_finite_at, non_finite), done();
    // Names the start of the first incomplete corner. If 30 of the corner bytes arrive, two
    // 12-byte records are whole and the offset is 4 + 24 = 28.
    if (!all_corners) return p.cut_short(corners_at + got / shape_corner_bytes * shape_corner_bytes), done();
    info.has_bounds = info.corners > 0;

    // Each plate as it comes: a corner listed twice by one plate still
    // counts one user (the last plate to count each corner is kept).
    std::vector<long> users(corners.size(), 0);
    // Plate numbers start at 0, so -1 means that no plate has counted the corner yet.
    std::vector<int16_t> counted_by(corners.size(), -1);
    std::vector<pointtype<float>*> pointers;
    for (int16_t n = 0; n < info.plates; ++n) {
        const size_t start = p.at;
        if (!p.take(3)) return p.cut_short(start), done();
        // The count follows a single byte that this pass does not check.
        const uint16_t count = u16(p.data + 1);
        const size_t indices_at = p.at;
        const bool all_indices = p.take(size_t(count) * 2);
        // Indices that did arrive are checked before the cut is reported, so the earlier fault
        // wins. With 5 bytes of a 4-corner plate, two indices are checked and the fault is put 4
        // bytes past the first.
        const size_t have = all_indices ? size_t(count) : (p.at - indices_at) / 2;
        pointers.resize(have);
        for (size_t m = 0; m < have; ++m) {
            const auto l = static_cast<int16_t>(u16(p.data + 2 * m));
            // Indices are read as signed, so a stored 65535 becomes -1 and is refused.
            if (l < 0 || l >= info.corners)
                return p.fault(indices_at + 2 * m, "corner index " + std::to_string(l) + " out of range (" +
                                                       std::to_string(info.corners) +
                                                       (info.corners == 1 ? " corner)" : " corners)")),
                       done();
            // The pointers stay valid because `corners` is not resized after it is made.
            pointers[m] = &corners[size_t(l)];
            if (counted_by[size_t(l)] != n) {
                counted_by[size_t(l)] = n;
                ++users[size_t(l)];
            }
        }
        if (!all_indices) return p.cut_short(indices_at + have * 2), done();
        ++info.plates_by_corners[count];
        // A plate without corners is tallied by corner count but has no depth to average, so it
        // leaves the range alone.
        if (count == 0) continue;
        platetype plate{};
        plate.corner = pointers.data();
        plate.numcorners = count;
        const int16_t z = plate.calc_avgz();
        info.avgz_min = info.has_avgz ? std::min(info.avgz_min, z) : z;
        info.avgz_max = info.has_avgz ? std::max(info.avgz_max, z) : z;
        info.has_avgz = true;
    }

    for (long u : users) {
        if (u == 0) ++info.corners_unused;
        else if (u == 1) ++info.corners_single;
        else ++info.corners_shared;
    }

    // Nothing may follow the last plate record; what does is counted up
    // to the limit.
    const size_t consumed = p.at;
    size_t after = 0;
    for (const uint8_t* rest; after < after_limit;) {
        const size_t taken = in.take(std::min<size_t>(65536, after_limit - after), rest);
        if (taken == 0) break;
        after += taken;
    }
    const uint8_t* extra;
    // Asks for one byte more to tell a file that ends exactly at the limit from one that goes on.
    // That byte is not added to the size.
    const bool more = after == after_limit && in.take(1, extra) == 1;
    p.at += after;
    info.well_formed = after == 0;
    if (more) p.fault(consumed, "more than " + std::to_string(after_limit) + " bytes after the last plate record");
    else if (after > 0) p.fault(consumed, std::to_string(after) + " bytes after the last plate record");
    return done();
}

namespace {

// Nine significant digits are enough to get the same float back: 0.1 prints as 0.100000001. JSON
// has no way to write nan or inf, hence null.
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
    memory_bytes in(bytes);
    // With no practical limit, the surplus bytes of a buffer are counted exactly.
    return examine_shape(in, SIZE_MAX);
}

namespace {
// A shape file read as the pass asks, so that only one plate's bytes are
// held at a time and an endless input is read no further than it needs.
class file_bytes : public shape_source {
  public:
    bool open(const std::string& path, std::string& error) { return file_.open(path, error); }
    // An error sticks: every later take gives 0 bytes, which the pass sees as the end of the file.
    size_t take(size_t n, const uint8_t*& data) override {
        held_.clear();
        if (!error_.empty() || !file_.read(n, held_, error_)) return 0;
        data = held_.data();
        return held_.size();
    }
    const std::string& error() const { return error_; }

  private:
    input_file file_;
    std::vector<uint8_t> held_;
    std::string error_;
};
}  // namespace

bool examine_shape_file(const std::string& path, size_t after_limit, shape_info& info, std::string& error) {
    auto in = std::make_unique<file_bytes>();  // its buffer is 64 KiB: not on the stack
    if (!in->open(path, error)) return false;
    info = examine_shape(*in, after_limit);
    // A read error looks like a cut file to the pass, so the source's error decides here, and on
    // false the fault in `info` must not be used.
    error = in->error();
    return error.empty();
}

// A faulty file gets its size, its counts if both were read, and the fault; the other lines need a
// complete pass.
std::string info_text(const std::string& file, const shape_info& info) {
    std::string out = "file          " + shown(file) + " (" + std::to_string(info.bytes) + " bytes)\n";
    if (info.has_counts)
        out += "counts        " + std::to_string(info.corners) + " corners, " + std::to_string(info.plates) +
               " plates\n";
    if (!info.well_formed)
        return out + "well-formed   no: byte " + std::to_string(info.fault_offset) + ": " + info.fault + "\n";
    out += "well-formed   yes\n";
    if (info.has_bounds)
        out += "bounds        " + triple(info.min, "(", ")") + " to " + triple(info.max, "(", ")") + "\n";
    else out += "bounds        none (no corners)\n";
    out += "plates by corner count";
    if (info.plates_by_corners.empty()) out += "  none";
    for (auto [k, count] : info.plates_by_corners) out += "  " + std::to_string(k) + ": " + std::to_string(count);
    out += "\ncorners       " + std::to_string(info.corners_shared) + " shared, " +
           std::to_string(info.corners_single) + " in one plate, " + std::to_string(info.corners_unused) + " unused\n";
    if (info.has_avgz)
        out += "average depth " + std::to_string(info.avgz_min) + " to " + std::to_string(info.avgz_max) + "\n";
    else out += "average depth none (no plate has corners)\n";
    return out;
}

std::string info_json(const std::string& file, const shape_info& info) {
    std::string out = "{\"file\": " + json_string(file) + ", \"bytes\": " + std::to_string(info.bytes);
    if (info.has_counts)
        out += ", \"corners\": " + std::to_string(info.corners) + ", \"plates\": " + std::to_string(info.plates);
    out += std::string(", \"well_formed\": ") + (info.well_formed ? "true" : "false");
    // The early return closes both the fault object and the outer one, so the output is valid JSON
    // either way.
    if (!info.well_formed)
        return out + ", \"fault\": {\"offset\": " + std::to_string(info.fault_offset) +
               ", \"what\": " + json_string(info.fault) + "}}\n";
    out += ", \"bounds\": ";
    out += info.has_bounds
               ? "{\"min\": " + triple(info.min, "[", "]") + ", \"max\": " + triple(info.max, "[", "]") + "}"
               : std::string("null");
    out += ", \"plates_by_corners\": {";
    bool first = true;
    for (auto [k, count] : info.plates_by_corners) {
        // Object keys must be strings in JSON, so the corner counts are quoted; the default sphere
        // gives "3": 24 and "4": 72.
        out += (first ? "\"" : ", \"") + std::to_string(k) + "\": " + std::to_string(count);
        first = false;
    }
    out += "}, \"corners_shared\": " + std::to_string(info.corners_shared) +
           ", \"corners_single\": " + std::to_string(info.corners_single) +
           ", \"corners_unused\": " + std::to_string(info.corners_unused) + ", \"average_depth\": ";
    out += info.has_avgz
               ? "{\"min\": " + std::to_string(info.avgz_min) + ", \"max\": " + std::to_string(info.avgz_max) + "}"
               : std::string("null");
    return out + "}\n";
}

}  // namespace tools
