#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <quorvex/error.h>
#include <quorvex/files/bounded_read.h>
#include <quorvex/files/files.h>
#include <quorvex/files/output_file.h>
#include <quorvex/geometry/bit_copy.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

namespace {

// Sets the calling thread's reason; out of memory even the message may not
// be made, and then the reason is cleared rather than left stale.
void fail(const std::string& file, int64_t offset, const std::string& message) noexcept {
    try {
        if (offset >= 0) set_error_at_offset(file, offset, message);
        else set_error(file, message);
    } catch (...) {
        clear_error();
    }
}

uint16_t u16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
float f32(const uint8_t* at) {
    return bit_copy<float>(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

// Shape bytes already in memory.
class memory_source {
  public:
    memory_source(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    // Up to n of the next bytes, at `data`; fewer only at the end.
    size_t take(size_t n, const uint8_t*& data) {
        const size_t got = n < size_ - pos_ ? n : size_ - pos_;
        data = bytes_ + pos_;
        pos_ += got;
        return got;
    }
    const std::string& read_error() const { return no_error_; }
    size_t pos() const { return pos_; }

  private:
    const uint8_t* bytes_;
    size_t size_;
    size_t pos_ = 0;
    std::string no_error_;
};

// A shape file read a field or a plate at a time, so that only the shape's
// own arrays and one plate's bytes are held, and an endless input is read no
// further than the counts reach.
class file_source {
  public:
    input_file file;
    size_t take(size_t n, const uint8_t*& data) {
        scratch_.clear();
        if (!error_.empty() || !file.read(n, scratch_, error_)) return 0;
        data = scratch_.data();
        pos_ += scratch_.size();
        return scratch_.size();
    }
    const std::string& read_error() const { return error_; }
    size_t pos() const { return pos_; }

  private:
    std::vector<uint8_t> scratch_;
    std::string error_;
    size_t pos_ = 0;
};

struct fault {
    const char* message = nullptr;  // null: none
    size_t offset = 0;
};

// Reads a shape into an empty shape. Once an array cannot be allocated the
// shape is released and the rest is still read, unkept, to check the file
// and to count the bytes the whole shape needs (`needed`, set when out of
// memory).
template <class source> fault parse(shapetype& shape, source& in, uint64_t& needed) {
    const uint8_t* at = nullptr;
    auto truncated = [&](size_t offset) { return fault{shape_truncated, offset}; };

    size_t start = in.pos();
    if (in.take(2, at) < 2) return truncated(start);
    const auto corners = static_cast<int16_t>(u16(at));
    start = in.pos();
    if (in.take(2, at) < 2) return truncated(start);
    const auto plates = static_cast<int16_t>(u16(at));
    if (corners < 0) return {shape_negative_corner_count, 0};
    if (plates < 0) return {shape_negative_plate_count, 2};

    uint64_t pointers = 0;
    bool keeping = true;
    shape.corner = new (std::nothrow) pointtype<float>[size_t(corners)];
    shape.plate = new (std::nothrow) platetype[size_t(plates)];
    shape.numcorners = corners;
    shape.numplates = plates;
    if (!shape.corner || !shape.plate) {
        shape.freeme();
        keeping = false;
    }

    start = in.pos();
    const size_t corner_bytes = size_t(corners) * shape_corner_bytes;
    const size_t got = in.take(corner_bytes, at);
    if (keeping)
        for (size_t n = 0; n < got / shape_corner_bytes; ++n) {
            const uint8_t* c = at + n * shape_corner_bytes;
            shape.corner[n].init(f32(c), f32(c + 4), f32(c + 8));
        }
    if (got < corner_bytes) return truncated(start + got / shape_corner_bytes * shape_corner_bytes);

    for (int16_t n = 0; n < plates; ++n) {
        start = in.pos();
        if (in.take(3, at) < 3) return truncated(start);
        const uint8_t colour = at[0];
        const uint16_t count = u16(at + 1);
        pointers += count;
        if (keeping) {
            platetype& p = shape.plate[n];
            p.colour = colour;
            if (!p.init(static_cast<int16_t>(count))) {
                shape.freeme();
                keeping = false;
            }
        }
        start = in.pos();
        const size_t index_bytes = size_t(count) * 2;
        const size_t have = in.take(index_bytes, at);
        for (size_t m = 0; m < have / 2; ++m) {
            const auto l = static_cast<int16_t>(u16(at + 2 * m));
            if (l < 0 || l >= corners) return {shape_index_out_of_range, start + 2 * m};
            if (keeping) shape.plate[n].corner[m] = &shape.corner[l];
        }
        if (have < index_bytes) return truncated(start + have / 2 * 2);
    }
    if (!keeping) {
        needed = uint64_t(corners) * sizeof(pointtype<float>) + uint64_t(plates) * sizeof(platetype) +
                 pointers * sizeof(pointtype<float>*);
        return {shape_out_of_memory, 0};
    }
    return {};
}

// The parse's result as the calling thread's reason; true when well-formed.
template <class source> bool finish(shapetype& shape, source& in, const std::string& name) {
    uint64_t needed = 0;
    fault f;
    try {
        f = parse(shape, in, needed);
    } catch (const std::bad_alloc&) {
        // Only the reading's own buffers can throw; they are small.
        shape.freeme();
        fail(name, -1, std::string(shape_out_of_memory) + " while reading it");
        return false;
    }
    if (!in.read_error().empty()) {
        shape.freeme();
        fail(name, -1, in.read_error());
        return false;
    }
    if (!f.message) return true;
    shape.freeme();
    if (f.message == shape_out_of_memory) {
        try {
            fail(name, -1, std::string(shape_out_of_memory) + ": it needs " + std::to_string(needed) + " bytes");
        } catch (...) {
            clear_error();
        }
    } else {
        fail(name, int64_t(f.offset), f.message);
    }
    return false;
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_f32(std::vector<uint8_t>& out, float f) {
    uint32_t v = bit_copy<uint32_t>(f);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
}  // namespace

bool load_shape_bytes(shapetype& shape, const uint8_t* bytes, size_t size, size_t* consumed, const std::string& name) {
    shape.freeme();
    memory_source in(bytes, size);
    if (!finish(shape, in, name)) return false;
    if (consumed) *consumed = in.pos();
    return true;
}

bool save_shape_bytes(const shapetype& shape, std::vector<uint8_t>& out) {
    try {
        out.clear();
        put_u16(out, static_cast<uint16_t>(shape.numcorners));
        put_u16(out, static_cast<uint16_t>(shape.numplates));
        for (int16_t n = 0; n < shape.numcorners; ++n) {
            put_f32(out, shape.corner[n].x);
            put_f32(out, shape.corner[n].y);
            put_f32(out, shape.corner[n].z);
        }
        // A corner's index is its place in the corner array; the address alone
        // decides it, so equal coordinates keep their own indices.
        const auto base = reinterpret_cast<uintptr_t>(shape.corner);
        const uintptr_t span = uintptr_t(shape.numcorners > 0 ? shape.numcorners : 0) * sizeof(pointtype<float>);
        for (int16_t n = 0; n < shape.numplates; ++n) {
            const platetype& p = shape.plate[n];
            out.push_back(p.colour);
            put_u16(out, p.numcorners);
            for (uint16_t m = 0; m < p.numcorners; ++m) {
                const uintptr_t offset = p.corner ? reinterpret_cast<uintptr_t>(p.corner[m]) - base : span;
                if (offset >= span || offset % sizeof(pointtype<float>) != 0) {
                    fail("", -1, "plate " + std::to_string(n) + " points outside the corner array");
                    return false;
                }
                put_u16(out, static_cast<uint16_t>(offset / sizeof(pointtype<float>)));
            }
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        fail("", -1, "not enough memory to store the shape");
        return false;
    }
    return true;
}

int8_t shapetype::load(const char* filename) {
    if (no_name(filename)) {
        fail("", -1, no_file_name);
        return 0;
    }
    try {
        // The reader holds a buffer of 64 KiB: on the heap, not the caller's stack.
        auto in = std::make_unique<file_source>();
        std::string error;
        if (!in->file.open(filename, error)) {
            fail(filename, -1, input_file::open_failure(errno));
            return 0;
        }
        freeme();
        return finish(*this, *in, filename) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        freeme();
        fail(filename, -1, std::string(shape_out_of_memory) + " while reading it");
        return 0;
    }
}

int8_t shapetype::save(const char* filename) {
    if (no_name(filename)) {
        fail("", -1, no_file_name);
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!save_shape_bytes(*this, bytes)) {
        fail(filename, -1, last_error().message);
        return 0;
    }
    std::string error;
    if (!write_output(filename, bytes.data(), bytes.size(), error)) {
        fail(filename, -1, error);
        return 0;
    }
    return 1;
}

}  // namespace quorvex
