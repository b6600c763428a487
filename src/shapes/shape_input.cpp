/*
 * Reads a shape file piece by piece, asking for no more than the counts read so far call for, then
 * up to a set number of bytes beyond the shape. A file that ends early or holds a bad count or
 * index is not a failure here: the call returns true with the bytes read up to that point. Read
 * errors and lack of memory return false, with the reason normally left through set_error.
 */
#include <quorvex/shapes/shape_input.h>

#include <new>
#include <quorvex/error.h>
#include <quorvex/files/bounded_read.h>
#include <quorvex/files/files.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

namespace {
int16_t field(const std::vector<uint8_t>& bytes, size_t at) {
    // Low byte first, and signed: 255, 255 reads as -1. Both bytes must already be in the vector.
    return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool read_counted(const std::string& path, size_t after_limit, std::vector<uint8_t>& bytes, bool& more_after,
                  std::string& error) {
    bytes.clear();
    more_after = false;
    input_file in;
    if (!in.open(path, error)) return false;
    // Each step reads what the counts so far call for; a short read is
    // the file ending early.
    auto take = [&](size_t size) { return in.read(size, bytes, error); };
    const auto wanted = [&](size_t before, size_t size) { return bytes.size() == before + size; };

    if (!take(shape_header_bytes)) return false;
    if (!wanted(0, shape_header_bytes)) return true;
    const int16_t corners = field(bytes, 0), plates = field(bytes, 2);
    if (corners < 0 || plates < 0) return true;
    if (!take(size_t(corners) * shape_corner_bytes)) return false;
    if (!wanted(shape_header_bytes, size_t(corners) * shape_corner_bytes)) return true;
    for (int16_t p = 0; p < plates; ++p) {
        size_t at = bytes.size();
        if (!take(3)) return false;
        if (!wanted(at, 3)) return true;
        // Taken as unsigned, so 255, 255 means 65535 corners rather than a negative count.
        const auto count = static_cast<uint16_t>(field(bytes, at + 1));
        for (uint16_t m = 0; m < count; ++m) {
            at = bytes.size();
            if (!take(2)) return false;
            if (!wanted(at, 2)) return true;
            const int16_t index = field(bytes, at);
            if (index < 0 || index >= corners) return true;
        }
    }
    const size_t end = bytes.size();
    if (!take(after_limit)) return false;
    // Only a full tail can have more behind it. The probe byte is not added to `bytes`, and since
    // `next` may return false at the end or on a fault, `error` tells the two apart.
    if (bytes.size() - end == after_limit) {
        uint8_t extra;
        more_after = in.next(extra, error);
        if (!error.empty()) return false;
    }
    return true;
}
}  // namespace

bool read_shape_input(const std::string& path, size_t after_limit, std::vector<uint8_t>& bytes, bool& more_after) {
    if (path.empty()) {
        set_error("", no_file_name);
        return false;
    }
    std::string error;
    try {
        if (read_counted(path, after_limit, bytes, more_after, error)) return true;
        set_error(path, error);
    } catch (const std::bad_alloc&) {
        // Noted before the vector is emptied, for the message below.
        const size_t held = bytes.size();
        bytes = {};
        try {
            set_error(path, "not enough memory to read the shape (" + std::to_string(held) + " bytes read)");
        } catch (...) {
            // Building the message allocates too; if that throws, an older reason must not pass
            // for this call's.
            clear_error();
        }
    }
    return false;
}

}  // namespace quorvex
