/*
 * Holds the conversion for values too wide for the inline path, and the rotations. Each turn works
 * on the coordinates the previous one stored, so changing the order of the planes changes the
 * result.
 */
#include <quorvex/geometry/geoclass.h>

namespace quorvex {

// Values beyond 32 bits, infinities and NaN.
int32_t trunc_int32_wide(double v) {
    if (!std::isfinite(v)) return 0;
    double t = std::trunc(v);
    if (t >= -2147483648.0 && t < 2147483648.0) return static_cast<int32_t>(t);
    // Beyond 32 bits keep the low 32 bits of the whole number.
    double m = std::fmod(t, 4294967296.0);
    // fmod keeps the sign of t: -4294967297 leaves -1, which becomes 4294967295 here and is stored
    // as -1.
    if (m < 0) m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

namespace {
struct factors {
    float sine, cosine;
    explicit factors(float ang)
        : sine(static_cast<float>(std::sin(double(ang)))), cosine(static_cast<float>(std::cos(double(ang)))) {}
};
}  // namespace

template <class T> void pointtype<T>::rotate(float xyang, float xzang, float yzang) {
    using geometry_detail::turn;
    factors xy(xyang), xz(xzang), yz(yzang);
    turn(x, y, xy.sine, xy.cosine);
    turn(x, z, xz.sine, xz.cosine);
    turn(y, z, yz.sine, yz.cosine);
}

template <class T> void vectortype<T>::rotate(float xyang, float xzang, float yzang) {
    using namespace geometry_detail;
    factors xy(xyang), xz(xzang), yz(yzang);
    turn(deltax, deltay, xy.sine, xy.cosine);
    turn(deltax, deltaz, xz.sine, xz.cosine);
    turn(deltay, deltaz, yz.sine, yz.cosine);
    // The start point stays put; only the end follows the turned delta.
    x2 = add(x1, deltax);
    y2 = add(y1, deltay);
    z2 = add(z1, deltaz);
}

// The header declares these instantiations extern, so a further element type needs its rotate
// instantiated here to link.
template struct pointtype<float>;
template struct pointtype<int16_t>;
template struct pointtype<int32_t>;
template struct vectortype<float>;
template struct vectortype<int16_t>;
template struct vectortype<int32_t>;

}  // namespace quorvex
