/*
 * Turns a shape's corners in place, one coordinate plane after another: xy, then xz, then yz. Each
 * pass works on the results of the one before, so changing the order changes the outcome. Plates
 * point at the corners, so they follow without being touched.
 */
#include <quorvex/shapes/shapes.h>

namespace quorvex {

namespace {
// Sine and cosine are worked out once per angle in double and rounded to float, then shared by
// every corner in the pass.
struct factors {
    float sine, cosine;
    explicit factors(float ang)
        : sine(static_cast<float>(std::sin(double(ang)))), cosine(static_cast<float>(std::cos(double(ang)))) {}
};

// Turns (p, q) about (cp, cq): differences rounded to float, the centre
// added back before the second product, all in double.
void turn_about(float& p, float& q, float cp, float cq, const factors& f) {
    // Both differences are taken before p is overwritten, since q needs the old p. A quarter turn
    // of (3, 2) about (1, 2) has dp 2 and dq 0, giving about (1, 4).
    float dp = p - cp;
    float dq = q - cq;
    p = static_cast<float>((double(dp) * f.cosine + cp) - double(dq) * f.sine);
    q = static_cast<float>((double(dp) * f.sine + cq) + double(dq) * f.cosine);
}
}  // namespace

void shapetype::rotate(float xyang, float xzang, float yzang) {
    using geometry_detail::turn;
    factors xy(xyang);
    for (int16_t n = 0; n < numcorners; ++n) turn(corner[n].x, corner[n].y, xy.sine, xy.cosine);
    factors xz(xzang);
    for (int16_t n = 0; n < numcorners; ++n) turn(corner[n].x, corner[n].z, xz.sine, xz.cosine);
    factors yz(yzang);
    for (int16_t n = 0; n < numcorners; ++n) turn(corner[n].y, corner[n].z, yz.sine, yz.cosine);
}

void shapetype::rotaround(pointtype<float> center, float xyang, float xzang, float yzang) {
    factors xy(xyang);
    for (int16_t n = 0; n < numcorners; ++n) turn_about(corner[n].x, corner[n].y, center.x, center.y, xy);
    factors xz(xzang);
    for (int16_t n = 0; n < numcorners; ++n) turn_about(corner[n].x, corner[n].z, center.x, center.z, xz);
    factors yz(yzang);
    for (int16_t n = 0; n < numcorners; ++n) turn_about(corner[n].y, corner[n].z, center.y, center.z, yz);
}

// The centre is in the corners' own coordinates; position is not subtracted here, unlike in the
// two-point rotaround. The shape pointer must not be null.
void rotshape(shapetype* shape, int16_t centerx, int16_t centery, int16_t centerz, float xyang, float xzang,
              float yzang) {
    pointtype<float> center;
    center.init(centerx, centery, centerz);
    shape->rotaround(center, xyang, xzang, yzang);
}

void shapetype::rotaround(pointtype<float> a, pointtype<float> b, float ang) {
    // Both points are copies, so making them relative to position leaves the caller's unchanged.
    a = a - position;
    b = b - position;
    vectortype<float> v1, v2;
    // Zeroing y measures the angle to the z axis within the xz plane alone; zeroing x below does
    // the same for yz.
    v1.init(a.x, 0, a.z, b.x, 0, b.z);
    v2.init(0, 0, 0, 0, 0, 1000.0f);
    float ang1 = rel_ang(v1, v2);
    v1.init(0, a.y, a.z, 0, b.y, b.z);
    float ang2 = rel_ang(v1, v2);
    for (int16_t n = 0; n < numcorners; ++n) {
        pointtype<float> c;
        c.init(corner[n].x - a.x, corner[n].y - a.y, corner[n].z);
        c.rotate(0, ang1, ang2);
        c.rotate(ang, 0, 0);
        c.rotate(0, -ang1, -ang2);
        corner[n].init(c.x + a.x, c.y + a.y, c.z);
    }
}

}  // namespace quorvex
