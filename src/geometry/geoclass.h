// Points and vectors over float, int16_t and int32_t, the point
// difference, the cross product and the angle between two vectors.
// Sines, cosines, square roots and arc cosines are taken in double precision;
// coordinates and angles are stored as 32-bit floats.
//
// Plain values: nothing here allocates, holds state or fails, so every
// operation may run on any thread. Integer coordinates and deltas wrap in
// their width (as two's complement) instead of overflowing; a float turned
// into an integer is truncated toward zero, and a NaN or infinity becomes 0.
// Angles are in radians.
#pragma once
#include <quorvex/version.h>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace quorvex {

// Float-to-integer conversions: truncate toward zero, then keep the low bits
// of the target width as a two's-complement machine stores them. Values that
// are not finite convert to 0 instead of being undefined.
int32_t trunc_int32_wide(double v);
inline int32_t trunc_int32(double v) {
    // Within 32 bits the conversion itself truncates toward zero.
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    return trunc_int32_wide(v);
}
inline int16_t trunc_int16(double v) { return static_cast<int16_t>(trunc_int32(v)); }

// Sign of a value as -1, 0 or 1.
inline int8_t sgn(int32_t v) { return static_cast<int8_t>((v > 0) - (v < 0)); }

template <class T> struct vectortype;

namespace geometry_detail {
// Stores a double result in the element type: floats round, integers truncate.
template <class T> T store(double v) {
    if constexpr (std::is_floating_point_v<T>) return static_cast<T>(v);
    else return static_cast<T>(trunc_int32(v));
}
// One planar turn with float sine and cosine: each new coordinate evaluated
// in double from the old pair, then stored in the element type.
template <class T> void turn(T& p, T& q, float sine, float cosine) {
    T tempval = store<T>(double(p) * double(cosine) - double(q) * double(sine));
    q = store<T>(double(p) * double(sine) + double(q) * double(cosine));
    p = tempval;
}
// Element-type addition that wraps for the integer types instead of overflowing.
template <class T> T add(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) return a + b;
    else return static_cast<T>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
template <class T> T sub(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) return a - b;
    else return static_cast<T>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
template <class T> T neg(T a) { return sub<T>(T(0), a); }
// v == 0 (either zero, never a NaN), written so that -Wfloat-equal stays quiet.
inline bool is_zero(float v) { return v >= 0.0f && v <= 0.0f; }
}  // namespace geometry_detail

template <class T> struct pointtype {
    using pointvaltype = T;
    T x, y, z;

    pointtype() : x(0), y(0), z(0) {}
    // pointtype<float> p{1, 2, 3}
    pointtype(T newx, T newy, T newz) : x(newx), y(newy), z(newz) {}
    void init(T newx, T newy, T newz) {
        x = newx;
        y = newy;
        z = newz;
    }
    // Moves the point by the vector's delta; start and end are not read.
    void operator+=(vectortype<T> vector);
    // Turns about the origin: x-y plane, then x-z, then y-z.
    void rotate(float xyang, float xzang, float yzang);
};

template <class T> struct vectortype {
    using vectorvaltype = T;
    T x1, y1, x2, y2, z1, z2, deltax, deltay, deltaz;

    vectortype() : x1(0), y1(0), x2(0), y2(0), z1(0), z2(0), deltax(0), deltay(0), deltaz(0) {}
    // The vector from the origin by (dx, dy, dz), as init(dx, dy, dz) makes
    // it: vectortype<float> light{-10, -10, -2}.
    vectortype(T ndx, T ndy, T ndz) { init(ndx, ndy, ndz); }
    // The vector from one point to another, as init(from..., to...) makes it.
    static vectortype between(pointtype<T> from, pointtype<T> to) {
        vectortype v;
        v.init(from.x, from.y, from.z, to.x, to.y, to.z);
        return v;
    }

    void init(T nx1, T ny1, T nz1, T nx2, T ny2, T nz2) {
        using namespace geometry_detail;
        x1 = nx1;
        y1 = ny1;
        z1 = nz1;
        x2 = nx2;
        y2 = ny2;
        z2 = nz2;
        deltax = sub(x2, x1);
        deltay = sub(y2, y1);
        deltaz = sub(z2, z1);
    }
    void init(T ndx, T ndy, T ndz) {
        x1 = y1 = z1 = 0;
        x2 = deltax = ndx;
        y2 = deltay = ndy;
        z2 = deltaz = ndz;
    }
    void reflectx() {
        deltax = geometry_detail::neg(deltax);
        x2 = geometry_detail::add(x1, deltax);
    }
    void reflecty() {
        deltay = geometry_detail::neg(deltay);
        y2 = geometry_detail::add(y1, deltay);
    }
    void reflectz() {
        deltaz = geometry_detail::neg(deltaz);
        z2 = geometry_detail::add(z1, deltaz);
    }
    void operator+=(vectortype<T> v2) {
        using namespace geometry_detail;
        x2 = add(x2, v2.deltax);
        y2 = add(y2, v2.deltay);
        z2 = add(z2, v2.deltaz);
        deltax = add(deltax, v2.deltax);
        deltay = add(deltay, v2.deltay);
        deltaz = add(deltaz, v2.deltaz);
    }
    void operator-=(vectortype<T> v2) {
        using namespace geometry_detail;
        x2 = sub(x2, v2.deltax);
        y2 = sub(y2, v2.deltay);
        z2 = sub(z2, v2.deltaz);
        deltax = sub(deltax, v2.deltax);
        deltay = sub(deltay, v2.deltay);
        deltaz = sub(deltaz, v2.deltaz);
    }
    // Scales the delta (integers truncate toward zero), then recomputes the end.
    void operator*=(float scalar) {
        using namespace geometry_detail;
        deltax = store<T>(double(deltax) * double(scalar));
        deltay = store<T>(double(deltay) * double(scalar));
        deltaz = store<T>(double(deltaz) * double(scalar));
        x2 = add(x1, deltax);
        y2 = add(y1, deltay);
        z2 = add(z1, deltaz);
    }
    // Euclidean length of the delta; squares in double, so integers never overflow.
    float length() const {
        const double dx = double(deltax), dy = double(deltay), dz = double(deltaz);
        return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    // Turns the delta like pointtype::rotate and rewrites the end point.
    void rotate(float xyang, float xzang, float yzang);
};

template <class T> void pointtype<T>::operator+=(vectortype<T> vector) {
    using namespace geometry_detail;
    x = add(x, vector.deltax);
    y = add(y, vector.deltay);
    z = add(z, vector.deltaz);
}

// Point minus point, in the element type of the first operand.
template <class P1, class P2> pointtype<P1> operator-(pointtype<P1> p1, pointtype<P2> p2) {
    using namespace geometry_detail;
    pointtype<P1> returnval;
    returnval.init(sub(p1.x, static_cast<P1>(p2.x)), sub(p1.y, static_cast<P1>(p2.y)),
                   sub(p1.z, static_cast<P1>(p2.z)));
    return returnval;
}

// Cross product of two deltas in 32-bit arithmetic; start (0,0,0), end = delta.
inline vectortype<int32_t> operator*(vectortype<int32_t> vector1, vectortype<int32_t> vector2) {
    // Products and differences wrap in 32 bits rather than overflow.
    auto mul = [](int32_t a, int32_t b) {
        return static_cast<uint32_t>(static_cast<int64_t>(a) * static_cast<int64_t>(b));
    };
    vectortype<int32_t> returnval;
    int32_t ndx = static_cast<int32_t>(mul(vector1.deltay, vector2.deltaz) - mul(vector1.deltaz, vector2.deltay));
    int32_t ndy = static_cast<int32_t>(mul(vector1.deltaz, vector2.deltax) - mul(vector1.deltax, vector2.deltaz));
    int32_t ndz = static_cast<int32_t>(mul(vector1.deltax, vector2.deltay) - mul(vector1.deltay, vector2.deltax));
    returnval.init(ndx, ndy, ndz);
    return returnval;
}

// Cosine of the angle between two deltas by the law of cosines, clamped to
// [-1, 1]; 1 when either delta is zero. b = vector1.length(), given for a
// caller that measures one vector against many.
template <class V1, class V2> float rel_cos(vectortype<V1> vector1, float b, vectortype<V2> vector2) {
    double dx = double(vector1.deltax) - double(vector2.deltax);
    double dy = double(vector1.deltay) - double(vector2.deltay);
    double dz = double(vector1.deltaz) - double(vector2.deltaz);
    float a = static_cast<float>(dx * dx + dy * dy + dz * dz);
    float c = vector2.length();
    if (geometry_detail::is_zero(b)) return 1;
    if (geometry_detail::is_zero(c)) return 1;
    float returnval = static_cast<float>((double(a) - double(b) * double(b) - double(c) * double(c)) /
                                         -(double(b) * double(2.0f) * double(c)));
    if (returnval > 1) returnval = 1;
    else if (returnval < -1.0f) returnval = -1.0f;
    return returnval;
}
// rel_ang (below) with the first vector's length given. The arc cosine of 1
// is exactly 0, the angle of a zero delta.
template <class V1, class V2> float rel_ang(vectortype<V1> vector1, float b, vectortype<V2> vector2) {
    return static_cast<float>(std::acos(double(rel_cos(vector1, b, vector2))));
}
// Angle in radians (0 to pi) between two deltas by the law of cosines;
// 0 when either delta is zero, so a zero light direction shades every plate
// as if it faced the light.
template <class V1, class V2> float rel_ang(vectortype<V1> vector1, vectortype<V2> vector2) {
    return rel_ang(vector1, vector1.length(), vector2);
}

extern template struct pointtype<float>;
extern template struct pointtype<int16_t>;
extern template struct pointtype<int32_t>;
extern template struct vectortype<float>;
extern template struct vectortype<int16_t>;
extern template struct vectortype<int32_t>;

}  // namespace quorvex
