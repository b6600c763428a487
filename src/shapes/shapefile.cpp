#include <cstring>
#include <new>
#include <quorvex/files/output_file.h>
#include <quorvex/geometry/bit_copy.h>
#include <quorvex/shapes/shape_input.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

const char* shape_fault::what() const {
    switch (kind) {
        case none: return "well-formed";
        case truncated: return "file ends before its counts are satisfied";
        case negative_count: return "negative count";
        case index_out_of_range: return "corner index out of range";
        case out_of_memory: return "not enough memory for the shape";
    }
    return "unknown fault";
}

namespace {
class reader {
  public:
    reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool has(size_t n) const { return size_ - pos_ >= n; }
    size_t pos() const { return pos_; }
    uint8_t u8() { return bytes_[pos_++]; }
    uint16_t u16() {
        uint16_t v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    float f32() {
        uint32_t v = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 | uint32_t(bytes_[pos_ + 2]) << 16 |
                     uint32_t(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return bit_copy<float>(v);
    }

  private:
    const uint8_t* bytes_;
    size_t size_;
    size_t pos_ = 0;
};

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_f32(std::vector<uint8_t>& out, float f) {
    uint32_t v = bit_copy<uint32_t>(f);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

shape_fault parse(shapetype& shape, reader& in) {
    auto fault = [&](shape_fault::kind_t kind, size_t offset) { return shape_fault{kind, offset}; };

    if (!in.has(2)) return fault(shape_fault::truncated, in.pos());
    shape.numcorners = static_cast<int16_t>(in.u16());
    if (!in.has(2)) return fault(shape_fault::truncated, in.pos());
    shape.numplates = static_cast<int16_t>(in.u16());
    if (shape.numcorners < 0) return fault(shape_fault::negative_count, 0);
    if (shape.numplates < 0) return fault(shape_fault::negative_count, 2);

    shape.corner = new (std::nothrow) pointtype<float>[size_t(shape.numcorners)];
    shape.plate = new (std::nothrow) platetype[size_t(shape.numplates)];
    if (!shape.corner || !shape.plate) return fault(shape_fault::out_of_memory, 0);

    for (int16_t n = 0; n < shape.numcorners; ++n) {
        if (!in.has(shape_corner_bytes)) return fault(shape_fault::truncated, in.pos());
        float x = in.f32(), y = in.f32(), z = in.f32();
        shape.corner[n].init(x, y, z);
    }
    for (int16_t n = 0; n < shape.numplates; ++n) {
        platetype& p = shape.plate[n];
        if (!in.has(3)) return fault(shape_fault::truncated, in.pos());
        p.colour = in.u8();
        uint16_t count = in.u16();
        if (!p.init(static_cast<int16_t>(count))) return fault(shape_fault::out_of_memory, in.pos() - 2);
        for (uint16_t m = 0; m < count; ++m) {
            if (!in.has(2)) {
                p.numcorners = m;  // only the pointers set so far are meaningful
                return fault(shape_fault::truncated, in.pos());
            }
            int16_t l = static_cast<int16_t>(in.u16());
            if (l < 0 || l >= shape.numcorners) {
                p.numcorners = m;
                return fault(shape_fault::index_out_of_range, in.pos() - 2);
            }
            p.corner[m] = &shape.corner[l];
        }
    }
    return {};
}
}  // namespace

shape_fault load_shape_bytes(shapetype& shape, const uint8_t* bytes, size_t size, size_t* consumed) {
    shape.freeme();
    reader in(bytes, size);
    shape_fault result = parse(shape, in);
    if (result.kind != shape_fault::none) shape.freeme();
    else if (consumed) *consumed = in.pos();
    return result;
}

bool save_shape_bytes(const shapetype& shape, std::vector<uint8_t>& out) {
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
        if (p.numcorners > 0 && !p.corner) return false;
        for (uint16_t m = 0; m < p.numcorners; ++m) {
            uintptr_t offset = reinterpret_cast<uintptr_t>(p.corner[m]) - base;
            if (offset >= span || offset % sizeof(pointtype<float>) != 0) return false;
            put_u16(out, static_cast<uint16_t>(offset / sizeof(pointtype<float>)));
        }
    }
    return true;
}

int8_t shapetype::load(const char* filename) {
    std::vector<uint8_t> bytes;
    bool more_after;
    std::string error;
    if (!read_shape_input(filename, 0, bytes, more_after, error)) return 0;
    return load_shape_bytes(*this, bytes.data(), bytes.size()).kind == shape_fault::none ? 1 : 0;
}

int8_t shapetype::save(const char* filename) {
    std::vector<uint8_t> bytes;
    if (!save_shape_bytes(*this, bytes)) return 0;
    std::string error;
    return write_output(filename, bytes.data(), bytes.size(), error) ? 1 : 0;
}

}  // namespace quorvex
