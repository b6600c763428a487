/*
 * Checks the points and vectors of the geometry library: conversion to integers, moving, turning,
 * scaling, cross products and the angle between two vectors. A vector holds a start, an end and a
 * delta, and the tests hold it to end = start + delta after each operation they check. Many
 * vectors start away from the origin, so that code reading the end where it should read the delta
 * gives a wrong number. Exact comparisons pin down the rounding and truncation, and tolerances are
 * kept for results where the float value of pi leaves a small residue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <quorvex/geometry/geoclass.h>

using namespace quorvex;

namespace {
const float half_pi = static_cast<float>(M_PI / 2);
const float float_pi = static_cast<float>(M_PI);

// Three arguments give the delta, with the start at the origin.
vectortype<int32_t> delta_l(int32_t x, int32_t y, int32_t z) {
    vectortype<int32_t> v;
    v.init(x, y, z);
    return v;
}
// Six arguments are a start and an end, so with a zero start the end is also the delta.
vectortype<float> delta_f(float x, float y, float z) {
    vectortype<float> v;
    v.init(0, 0, 0, x, y, z);
    return v;
}
}  // namespace

TEST(Conversion, TruncatesTowardZeroAndKeepsLowBits) {
    EXPECT_EQ(trunc_int16(-4.88), -4);
    EXPECT_EQ(trunc_int16(4.88), 4);
    EXPECT_EQ(trunc_int16(-0.9), 0);
    EXPECT_EQ(trunc_int16(32768.5), -32768);  // the low 16 bits of 32768
    // A plain C++ cast of NaN or infinity to an integer is undefined, so the conversion has to
    // settle on a value itself, and that is 0.
    EXPECT_EQ(trunc_int32(NAN), 0);
    EXPECT_EQ(trunc_int32(INFINITY), 0);
    // One above INT32_MAX: the low 32 bits are 0x80000000, which read as signed is INT32_MIN.
    EXPECT_EQ(trunc_int32(2147483648.0), INT32_MIN);
}

TEST(Point, ConstructsAtOriginAndMovesByDeltaOnly) {
    pointtype<int16_t> p;
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 0);
    p.init(10, 20, 30);
    vectortype<int16_t> v;
    v.init(5, 5, 5, 6, 3, 8);  // start (5,5,5), delta (1,-2,3)
    // Adding the end point instead of the delta would give (16, 23, 38).
    p += v;
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 18);
    EXPECT_EQ(p.z, 33);
}

TEST(Point, DifferenceTakesTheFirstOperandsType) {
    pointtype<float> a;
    a.init(1.5f, 2.5f, -3.0f);
    pointtype<int16_t> b;
    b.init(1, 2, 3);
    // In int16_t, the second operand's type, the 0.5 results would be lost.
    pointtype<float> d = a - b;
    EXPECT_EQ(d.x, 0.5f);
    EXPECT_EQ(d.y, 0.5f);
    EXPECT_EQ(d.z, -6.0f);
}

TEST(Point, RotationOrderAndFloatPrecision) {
    pointtype<float> p;
    p.init(1, 0, 0);
    p.rotate(half_pi, 0, 0);
    // cos of the float pi/2, held as a float, is not 0.
    EXPECT_EQ(p.x, static_cast<float>(std::cos(double(half_pi))));
    // The float nearest pi/2 lies slightly above it, so the cosine is slightly negative.
    EXPECT_NEAR(p.x, -4.37e-8, 1e-9);
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(p.z, 0.0f);

    struct {
        float xy, xz, yz;
        float in[3];
        float out[3];
    } cases[] = {
        {0, half_pi, 0, {1, 0, 0}, {0, 0, 1}},
        {0, 0, half_pi, {0, 1, 0}, {0, 0, 1}},
        {half_pi, half_pi, 0, {1, 0, 0}, {0, 1, 0}},  // x-y first, then x-z
    };
    // The last row fixes the order: x-y first takes (1,0,0) to (0,1,0), which the x-z turn leaves
    // alone. With x-z first the point would go to (0,0,1) and stay there.
    for (auto& c : cases) {
        pointtype<float> q;
        q.init(c.in[0], c.in[1], c.in[2]);
        q.rotate(c.xy, c.xz, c.yz);
        EXPECT_NEAR(q.x, c.out[0], 1e-6);
        EXPECT_NEAR(q.y, c.out[1], 1e-6);
        EXPECT_NEAR(q.z, c.out[2], 1e-6);
    }

    pointtype<float> same;
    same.init(0.1f, -7.3f, 1e-30f);
    // Zero angles have sine 0 and cosine 1, so even the tiny z must come back exactly.
    same.rotate(0, 0, 0);
    EXPECT_EQ(same.x, 0.1f);
    EXPECT_EQ(same.y, -7.3f);
    EXPECT_EQ(same.z, 1e-30f);
}

TEST(Point, EachTurnRoundsItsFactorsAndResultsToFloat) {
    // Worked out step by step: sine and cosine of 0.7f rounded to float,
    // products and difference in double, the result rounded to float.
    pointtype<float> p;
    p.init(-4.5f, 0.25f, 7.0f);
    p.rotate(0.7f, 0, 0);
    // x' = x cos - y sin, here about -4.5 * 0.7648 - 0.25 * 0.6442 = -3.6028. The hexadecimal
    // literal names one exact float, so a change in where the rounding happens can show up in the
    // last bit.
    EXPECT_EQ(p.x, -0x1.cd2a02p+1f);
    EXPECT_EQ(p.y, -0x1.5a982cp+1f);
    vectortype<float> v;
    v.init(0, 0, 0, -4.5f, 0.25f, 7.0f);
    v.rotate(0.7f, 0, 0);
    EXPECT_EQ(v.deltax, -0x1.cd2a02p+1f);
    EXPECT_EQ(v.deltay, -0x1.5a982cp+1f);
}

TEST(Vector, InitKeepsEndEqualToStartPlusDelta) {
    vectortype<int16_t> v;
    EXPECT_EQ(v.length(), 0.0f);
    v.init(3, 4, 12);
    EXPECT_EQ(v.x1, 0);
    EXPECT_EQ(v.x2, 3);
    EXPECT_EQ(v.y2, 4);
    EXPECT_EQ(v.z2, 12);
    // The square root of 9 + 16 + 144 = 169. The length is a float even for an integer vector.
    EXPECT_EQ(v.length(), 13.0f);

    vectortype<float> f;
    f.init(1, 2, 3, 4, 6, 8);
    EXPECT_EQ(f.deltax, 3.0f);
    EXPECT_EQ(f.deltay, 4.0f);
    EXPECT_EQ(f.deltaz, 5.0f);
    EXPECT_EQ(f.x1, 1.0f);
    EXPECT_EQ(f.z2, 8.0f);
}

TEST(Vector, ReflectAddSubtract) {
    vectortype<int16_t> v;
    v.init(2, 0, 0, 5, 0, 0);
    // Only the end moves: the delta 3 becomes -3, so the end goes from 5 to 2 - 3 = -1. A second
    // reflection restores it.
    v.reflectx();
    EXPECT_EQ(v.deltax, -3);
    EXPECT_EQ(v.x2, -1);
    EXPECT_EQ(v.x1, 2);
    v.reflectx();
    EXPECT_EQ(v.deltax, 3);
    EXPECT_EQ(v.x2, 5);

    vectortype<int16_t> a, g;
    a.init(1, 2, 3);
    g.init(100, 100, 100, 100, 101, 100);  // delta (0, 1, 0) far from the origin
    a += g;
    EXPECT_EQ(a.x1, 0);
    EXPECT_EQ(a.y2, 3);
    EXPECT_EQ(a.deltay, 3);
    EXPECT_EQ(a.deltax, 1);
    a -= g;
    EXPECT_EQ(a.y2, 2);
    EXPECT_EQ(a.deltay, 2);
}

TEST(Vector, ScaleTruncatesTowardZero) {
    vectortype<int32_t> v;
    v.init(1, 1, 1, 8, -6, 3);  // delta (7, -7, 2)
    // 3.5 and -3.5 become 3 and -3, where rounding down would give -4. The end is then rebuilt
    // from the truncated delta, as 1 + 3 = 4 and 1 - 3 = -2, and is not scaled itself.
    v *= 0.5f;
    EXPECT_EQ(v.deltax, 3);
    EXPECT_EQ(v.deltay, -3);
    EXPECT_EQ(v.deltaz, 1);
    EXPECT_EQ(v.x2, 4);
    EXPECT_EQ(v.y2, -2);
    EXPECT_EQ(v.z2, 2);
    v *= -1.0f;
    EXPECT_EQ(v.deltax, -3);
    EXPECT_EQ(v.x2, -2);
}

TEST(Vector, LengthOfExtremeIntegerDeltaDoesNotOverflow) {
    vectortype<int16_t> v;
    // Each square is 2^30, and the sum of three, 3221225472, is more than a signed 32-bit integer
    // holds, so the sum needs a wider type.
    v.init(-32768, -32768, -32768);
    EXPECT_EQ(v.length(), static_cast<float>(32768.0 * std::sqrt(3.0)));
}

TEST(Vector, RotationTurnsTheDeltaAndKeepsTheStart) {
    vectortype<float> v;
    v.init(5, 5, 5, 6, 5, 5);
    v.rotate(half_pi, 0, 0);
    // The residue is the float cosine of half_pi, about -4.4e-8. The zero turn below must keep it
    // too.
    EXPECT_NEAR(v.deltax, 0, 1e-7);
    EXPECT_EQ(v.deltay, 1.0f);
    EXPECT_EQ(v.x1, 5.0f);
    EXPECT_EQ(v.y1, 5.0f);
    vectortype<float> w = v;
    w.rotate(0, 0, 0);
    EXPECT_EQ(w.deltax, v.deltax);
    EXPECT_EQ(w.deltay, v.deltay);
    EXPECT_EQ(w.deltaz, v.deltaz);
}

// Integer turns: each step evaluated in double with float factors, then
// truncated toward zero before the next step reads it.
TEST(Rotation, IntegerPointsAndVectorsTruncateEachStepTowardZero) {
    struct {
        float xy, xz, yz;
        int32_t in[3];
        int32_t out[3];
    } cases[] = {
        {half_pi, 0, 0, {100, 0, 0}, {0, 100, 0}},
        {float_pi, 0, 0, {100, 0, 0}, {-100, 0, 0}},  // y' = -8.7e-6 truncates to 0, not -1
        {0.7f, 0, 0, {-7, 0, 0}, {-5, -4, 0}},        // -5.35 and -4.51, not floored
        {0.7f, 0.7f, 0, {7, 0, 0}, {3, 4, 3}},        // step 2 turns the truncated 5, not 5.35
        {0, 0, 1.0f, {0, -30, 20}, {0, -33, -14}},
        {0.7f, -1.3f, 2.1f, {-7, 3, 9}, {6, -6, -6}},
        {0, 0, 0, {-32768, 32767, -1}, {-32768, 32767, -1}},
    };
    // In the fourth row the x-y turn makes 7 into 5.35 and 4.51, kept as 5 and 4. The x-z turn
    // then gives 5 * 0.7648 = 3.82, so x is 3; carrying 5.35 over would give 4.09 and so 4.
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in[0] << "," << c.in[1] << "," << c.in[2] << " by " << c.xy << "," << c.xz
                                        << "," << c.yz);
        pointtype<int16_t> p;
        // Every input in the table fits 16 bits, so the casts lose nothing and both integer widths
        // must give the same answers.
        p.init(int16_t(c.in[0]), int16_t(c.in[1]), int16_t(c.in[2]));
        p.rotate(c.xy, c.xz, c.yz);
        EXPECT_EQ(p.x, c.out[0]);
        EXPECT_EQ(p.y, c.out[1]);
        EXPECT_EQ(p.z, c.out[2]);

        pointtype<int32_t> l;
        l.init(c.in[0], c.in[1], c.in[2]);
        l.rotate(c.xy, c.xz, c.yz);
        EXPECT_EQ(l.x, c.out[0]);
        EXPECT_EQ(l.y, c.out[1]);
        EXPECT_EQ(l.z, c.out[2]);

        // Vectors turn the delta the same way; the end follows it.
        vectortype<int16_t> v;
        v.init(int16_t(c.in[0]), int16_t(c.in[1]), int16_t(c.in[2]));
        v.rotate(c.xy, c.xz, c.yz);
        EXPECT_EQ(v.deltax, c.out[0]);
        EXPECT_EQ(v.deltay, c.out[1]);
        EXPECT_EQ(v.deltaz, c.out[2]);
        // The start is the origin here, so the end equals the delta; the vector at the end of this
        // test has another start.
        EXPECT_EQ(v.x2, c.out[0]);
        EXPECT_EQ(v.y2, c.out[1]);
        EXPECT_EQ(v.z2, c.out[2]);

        vectortype<int32_t> w;
        w.init(c.in[0], c.in[1], c.in[2]);
        w.rotate(c.xy, c.xz, c.yz);
        EXPECT_EQ(w.deltax, c.out[0]);
        EXPECT_EQ(w.deltay, c.out[1]);
        EXPECT_EQ(w.deltaz, c.out[2]);
        EXPECT_EQ(w.x2, c.out[0]);
        EXPECT_EQ(w.y2, c.out[1]);
        EXPECT_EQ(w.z2, c.out[2]);
    }
    // Beyond 16 bits: -3 turned into x gives 3 - 0.0044, which truncates to 2.
    pointtype<int32_t> big;
    big.init(100000, -3, 0);
    big.rotate(half_pi, 0, 0);
    EXPECT_EQ(big.x, 2);
    EXPECT_EQ(big.y, 100000);
    EXPECT_EQ(big.z, 0);
    vectortype<int32_t> bigv;
    bigv.init(100000, -3, 0);
    bigv.rotate(half_pi, 0, 0);
    EXPECT_EQ(bigv.deltax, 2);
    EXPECT_EQ(bigv.deltay, 100000);

    // The start point stays where it is; the end is start + turned delta.
    vectortype<int16_t> moved;
    moved.init(5, -5, 2, -2, -5, 2);  // delta (-7, 0, 0)
    moved.rotate(0.7f, 0, 0);
    EXPECT_EQ(moved.x1, 5);
    EXPECT_EQ(moved.y1, -5);
    EXPECT_EQ(moved.z1, 2);
    EXPECT_EQ(moved.deltax, -5);
    EXPECT_EQ(moved.deltay, -4);
    // The turned delta (-5, -4, 0) is added to the start (5, -5, 2), which gives (0, -9, 2).
    EXPECT_EQ(moved.x2, 0);
    EXPECT_EQ(moved.y2, -9);
    EXPECT_EQ(moved.z2, 2);
}

TEST(CrossProduct, OperandOrderAndResultShape) {
    struct {
        int32_t a[3], b[3], out[3];
    } cases[] = {
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (auto& c : cases) {
        vectortype<int32_t> a, b;
        a.init(7, 7, 7, 7 + c.a[0], 7 + c.a[1], 7 + c.a[2]);  // start points play no part
        b.init(c.b[0], c.b[1], c.b[2]);
        // The first row works out as 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. Swapping
        // the operands flips the sign, as the other two rows show, and the result starts at the
        // origin wherever the operands start.
        vectortype<int32_t> r = a * b;
        EXPECT_EQ(r.deltax, c.out[0]);
        EXPECT_EQ(r.deltay, c.out[1]);
        EXPECT_EQ(r.deltaz, c.out[2]);
        EXPECT_EQ(r.x1, 0);
        EXPECT_EQ(r.x2, c.out[0]);
        EXPECT_EQ(r.z2, c.out[2]);
    }
}

TEST(RelAng, LawOfCosinesExamples) {
    EXPECT_NEAR(rel_ang(delta_f(1, 0, 0), delta_l(0, 1, 0)), half_pi, 1e-6);
    // The squared lengths are 25 and 25 and the squared distance between the ends is 2, so the
    // cosine is (25 + 25 - 2) / 50 = 0.96. It is rounded to float before the arc cosine is taken
    // in double.
    EXPECT_EQ(rel_ang(delta_f(3, 4, 0), delta_f(4, 3, 0)), static_cast<float>(std::acos(double(0.96f))));
    // Parallel vectors put the cosine at 1, the edge of what acos accepts; anything above it would
    // give NaN.
    EXPECT_EQ(rel_ang(delta_f(2, 0, 0), delta_l(5, 0, 0)), 0.0f);
    EXPECT_NEAR(rel_ang(delta_f(1, 0, 0), delta_l(-1, 0, 0)), float_pi, 1e-6);
    // A vector of length zero has no direction and would mean dividing by zero, so the angle is
    // defined as 0, whichever operand it is.
    EXPECT_EQ(rel_ang(delta_f(0, 0, 0), delta_l(5, 1, 0)), 0.0f);
    EXPECT_EQ(rel_ang(delta_f(5, 1, 0), delta_l(0, 0, 0)), 0.0f);

    vectortype<float> moved;
    moved.init(100, -50, 3, 101, -50, 3);  // delta (1, 0, 0) from elsewhere
    EXPECT_EQ(rel_ang(moved, delta_l(0, 1, 0)), rel_ang(delta_f(1, 0, 0), delta_l(0, 1, 0)));
}

TEST(RelAng, StartUpLightAgainstAFacingPlate) {
    float angle = rel_ang(delta_f(-10, -10, -2), delta_l(0, 0, 100));
    // The cosine is -2 / sqrt(204), about -0.140, so the angle is a little over a right angle. The
    // lengths 14.28 and 100 cancel out.
    EXPECT_NEAR(angle, 1.711, 1e-3);
}
