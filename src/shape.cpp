#include <quorvex/shape.h>

#include <utility>

namespace quorvex {

// The Parts' calls leave their reason in last_error(); the result takes it
// with it.
result<shape> shape::from_file(const std::string& path) {
    shapetype parts;
    if (!parts.load(path.c_str())) return last_error();
    return shape(std::move(parts));
}

result<shape> shape::from_bytes(std::span<const uint8_t> bytes, const std::string& name) {
    shapetype parts;
    if (!load_shape_bytes(parts, bytes.data(), bytes.size(), nullptr, name)) return last_error();
    return shape(std::move(parts));
}

result<shape> shape::from_mesh(const std::vector<pointtype<float>>& corners, const std::vector<shape_plate>& plates) {
    shapetype parts;
    if (!make_shape(parts, corners, plates)) return last_error();
    return shape(std::move(parts));
}

result<shape> shape::clone() const {
    shapetype copy;
    if (!parts_.clone(copy)) return last_error();
    return shape(std::move(copy));
}

result<void> shape::save(const std::string& path) const {
    // shapetype::save changes nothing; it is not const only because the
    // Parts' signature is not.
    if (!const_cast<shapetype&>(parts_).save(path.c_str())) return last_error();
    return {};
}

result<std::vector<uint8_t>> shape::to_bytes() const {
    std::vector<uint8_t> bytes;
    if (!save_shape_bytes(parts_, bytes)) return last_error();
    return bytes;
}

}  // namespace quorvex
