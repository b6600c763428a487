/*
 * Checks the conversion between OBJ text and the shape format in both directions. Most tests build
 * a short text, convert it with shape_from_obj and look at the resulting corners, plates and the
 * pointers between them; the others expect a fault with its line number, or write a shape back
 * with shape_to_obj. Shapes own their memory, so every successful conversion is paired with
 * freeme, while a failed one leaves nothing to release. Saved bytes serve as the measure of
 * equality for the round trip.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "datafiles.h"
#include "s3d_obj.h"

using namespace quorvex;
using namespace tools;

namespace {
// Three positions, three texture points and one normal, so that each index form tried below, the
// negative ones included, refers to something that exists.
const std::string three_vertices = "v 0 0 0\nv 10 0 0\nv 0 10 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";

// Converts text that must convert; the shape is the caller's to release.
shapetype convert(const std::string& text, float scale = 1, uint8_t colour = 0) {
    // A failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
    // value. The test goes on with whatever shape came out, which is why callers assert the counts
    // before indexing.
    shapetype s;
    obj_fault fault;
    EXPECT_TRUE(shape_from_obj(text, scale, colour, s, fault)) << "line " << fault.line << ": " << fault.what;
    return s;
}

// Corner indices of plate n.
std::vector<long> indices(const shapetype& s, int n) {
    std::vector<long> out;
    // Plates hold pointers into the shape's own corner array, so subtracting its start gives the
    // index, counted from 0 where OBJ counts from 1.
    for (uint16_t m = 0; m < s.plate[n].numcorners; ++m) out.push_back(long(s.plate[n].corner[m] - s.corner));
    return out;
}

std::vector<uint8_t> bytes_of(const shapetype& s) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(save_shape_bytes(s, out));
    return out;
}
}  // namespace

TEST(ObjToShape, EveryFaceCornerFormNamesTheSameVertices) {
    for (const char* face : {"f 1 2 3", "f 1/1 2/2 3/3", "f 1//1 2//1 3//1", "f 1/1/1 2/2/1 3/3/1", "f -3 -2 -1",
                             "f -3/-3/-1 -2//-1 -1/-1", "f +1 2 -1"}) {
        shapetype s = convert(three_vertices + face + "\n");
        ASSERT_EQ(s.numplates, 1) << face;
        EXPECT_EQ(indices(s, 0), (std::vector<long>{0, 1, 2})) << face;
        s.freeme();
    }
}

// Vertex 1 is the apex and vertices 2 to 7 are the base ring.
TEST(ObjToShape, NgonsStayWholeAndSharedVerticesShareCorners) {
    // A hexagonal pyramid: one six-cornered base and six triangles meeting at the apex.
    std::string text = "v 0 -10 0\n";
    const double pi = 3.141592653589793;
    for (int k = 0; k < 6; ++k)
        text += "v " + std::to_string(10 * std::cos(k * pi / 3)) + " 0 " + std::to_string(10 * std::sin(k * pi / 3)) +
                "\n";
    text += "f 2 3 4 5 6 7\n";
    // The modulus closes the ring: side k = 5 is "f 1 7 2".
    for (int k = 0; k < 6; ++k) text += "f 1 " + std::to_string(2 + k) + " " + std::to_string(2 + (k + 1) % 6) + "\n";

    shapetype s = convert(text);
    // One apex and six base corners: the 24 corner references in the faces must not create copies.
    ASSERT_EQ(s.numcorners, 7);
    ASSERT_EQ(s.numplates, 7);
    EXPECT_EQ(indices(s, 0), (std::vector<long>{1, 2, 3, 4, 5, 6}));
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s.plate[1 + k].corner[0], &s.corner[0]) << "every side points at the one apex";
        EXPECT_EQ(s.plate[1 + k].corner[2], s.plate[1 + (k + 1) % 6].corner[1]) << "neighbours share a base corner";
    }
    // A shared corner moves every plate that uses it.
    s.corner[0].y = -50;
    // Plate 3 is side k = 2; it sees the new height through its pointer, without being touched
    // itself.
    EXPECT_EQ(s.plate[3].corner[0]->y, -50);
    s.freeme();
}

TEST(ObjToShape, NegativeIndicesCountBackFromTheLatestVertex) {
    // The same text "-3 -2 -1" means corners 0, 1, 2 while three vertices are known and 1, 2, 3
    // once the fourth is read. In the last face -1 is corner 3, -4 is corner 0, and the positive 2
    // is corner 1.
    shapetype s = convert("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nv 1 1 0\nf -3 -2 -1\nf -1 -4 2\n");
    EXPECT_EQ(indices(s, 0), (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(indices(s, 1), (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(indices(s, 2), (std::vector<long>{3, 0, 1}));
    s.freeme();
}

TEST(ObjToShape, OtherStatementsAreIgnoredAndCoordinatesTurnedUpright) {
    const std::string text =
        "# exported by hand\r\n"
        "mtllib house.mtl\r\n"
        "o thing\r\n"
        "\r\n"
        "g walls\r\n"
        "v 1 2 3 1.0   # the w is ignored\r\n"
        "v\t-4.5\t0.25\t-6e1\r\n"
        "v 0 \\\r\n"
        "  0 0\r\n"
        "vt 0.5 0.5\r\n"
        "vn 0 0 1\r\n"
        "vp 0.1 0.2\r\n"
        "usemtl red\r\n"
        "s off\r\n"
        "l 1 2\r\n"
        "p 3\r\n"
        "curv 0 1 1 2\r\n"
        "f 1 2 3\r\n";
    // Scale 2 takes vertex (1, 2, 3) to (2, -4, -6). The text mixes CRLF ends, tabs, exponents and
    // a vertex continued on a second line, and the counts show that none of these adds or loses a
    // vertex.
    shapetype s = convert(text, 2.0f, 96);
    ASSERT_EQ(s.numcorners, 3);
    ASSERT_EQ(s.numplates, 1);
    // Times the scale, y and z changing sign.
    EXPECT_EQ(s.corner[0].x, 2.0f);
    EXPECT_EQ(s.corner[0].y, -4.0f);
    EXPECT_EQ(s.corner[0].z, -6.0f);
    EXPECT_EQ(s.corner[1].x, -9.0f);
    EXPECT_EQ(s.corner[1].y, -0.5f);
    EXPECT_EQ(s.corner[1].z, 120.0f);
    EXPECT_EQ(s.corner[2].x, 0.0f);
    EXPECT_EQ(s.plate[0].colour, 96);
    s.freeme();
}

TEST(ObjToShape, FaultsNameTheLineAndLeaveTheShapeEmpty) {
    struct bad {
        std::string text;
        float scale;
        int line;
        const char* what;
    };
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    const bad cases[] = {
        {"v 1 2\nf 1 1 1\n", 1, 1, "needs x, y and z"},
        {"v 1 2 zed\n", 1, 1, "\"zed\" is not a number"},
        {"v 1 2 nan\n", 1, 1, "\"nan\" is not a finite"},
        {"v 3e38 0 0\n", 10, 1, "not a finite 32-bit number once scaled"},
        {square + "f 1 2\n", 1, 5, "at least 3 corners"},
        {square + "f 1 2 0\n", 1, 5, "vertex index 0"},
        {square + "f 1 2 3\n\nf 1 2 9\n", 1, 7, "vertex index 9 out of range (the file has 4 vertices)"},
        {square + "f -1 -2 -5\n", 1, 5, "reaches before the first vertex"},
        {square + "f 1/2/3/4 2 3\n", 1, 5, "\"1/2/3/4\" is not a face corner"},
        {square + "f 1/a 2 3\n", 1, 5, "\"1/a\" is not a face corner"},
        {square + "f 1.5 2 3\n", 1, 5, "\"1.5\" is not a face corner"},
        {"v 0 0 0\r\nv 1 \\\r\n 0 0\r\nv 0 0\r\n", 1, 4, "needs x, y and z"},  // joined lines keep their numbers
        {square + "g only vertices\n", 1, 0, "no faces"},
        // Indices past any shape's reach are refused before any arithmetic.
        {square + "f 1 2 -9223372036854775808\n", 1, 5, "vertex index -9223372036854775808 out of range"},
        {square + "f 1 2 9223372036854775807\n", 1, 5, "vertex index 9223372036854775807 out of range"},
        {square + "f 1 2 -32768\n", 1, 5, "vertex index -32768 out of range"},
        {square + "f 1 2 99999999999999999999\n", 1, 5, "\"99999999999999999999\" is not a face corner"},
        // Control bytes are shown, so that a NUL cannot cut the message short.
        {std::string("v 1 2 3\0x\n", 11), 1, 1, "\"3\\x00x\" is not a number"},
        {square + "f 1 2 3\x1b[2J\n", 1, 5, "\"3\\x1B[2J\" is not a face corner"},
    };
    for (const bad& c : cases) {
        shapetype s;
        obj_fault fault;
        EXPECT_FALSE(shape_from_obj(c.text, c.scale, 0, s, fault)) << c.text;
        EXPECT_EQ(fault.line, c.line) << c.text;
        EXPECT_NE(fault.what.find(c.what), std::string::npos) << fault.what;
        // The shape must stay empty even when vertices were read before the fault, so there is no
        // freeme here.
        EXPECT_EQ(s.numcorners, 0);
        EXPECT_EQ(s.numplates, 0);
        EXPECT_EQ(s.corner, nullptr);
        EXPECT_EQ(s.plate, nullptr);
    }
}

TEST(ObjToShape, ByteOrderMarkAtTheStartIsSkipped) {
    shapetype s = convert("\xEF\xBB\xBFv 1 2 3\nv 10 0 0\nv 0 10 0\nf 1 2 3\n");
    ASSERT_EQ(s.numcorners, 3);
    EXPECT_EQ(s.corner[0].x, 1.0f);
    EXPECT_EQ(s.corner[0].y, -2.0f);
    s.freeme();
    // Only at the start: elsewhere it is part of a word.
    obj_fault fault;
    EXPECT_FALSE(shape_from_obj("v 0 0 0\n\xEF\xBB\xBFv 1 2 3\nv 10 0 0\nf 1 2 3\n", 1, 0, s, fault));
    EXPECT_EQ(fault.line, 4);
}

TEST(ObjToShape, SixteenBitLimitsOfTheShapeFile) {
    std::string vertices;
    for (int n = 0; n < 32767; ++n) vertices += "v 0 0 0\n";

    // 32767 is the largest signed 16-bit value, and the face uses the last vertex to show that its
    // index still fits.
    shapetype s = convert(vertices + "f 1 2 32767\n");
    EXPECT_EQ(s.numcorners, 32767);
    s.freeme();

    obj_fault fault;
    EXPECT_FALSE(shape_from_obj(vertices + "v 0 0 0\nf 1 2 3\n", 1, 0, s, fault));
    // The refused vertex itself is named, not the face after it.
    EXPECT_EQ(fault.line, 32768);
    EXPECT_NE(fault.what.find("at most 32767 corners"), std::string::npos) << fault.what;

    std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int n = 0; n < 32767; ++n) faces += "f 1 2 3\n";
    s = convert(faces);
    EXPECT_EQ(s.numplates, 32767);
    s.freeme();
    EXPECT_FALSE(shape_from_obj(faces + "f 1 2 3\n", 1, 0, s, fault));
    EXPECT_EQ(fault.line, 3 + 32768);
    EXPECT_NE(fault.what.find("at most 32767 plates"), std::string::npos) << fault.what;

    // The largest plate the format holds survives a save and a load.
    std::string widest = "f";
    // Corners alternate, beginning with vertex 2 at even positions; the last position, 65534, is
    // even and so must refer to corner 1 after the load.
    for (int n = 0; n < 65535; ++n) widest += n % 2 ? " 1" : " 2";
    s = convert("v 0 0 0\nv 1 0 0\n" + widest + "\n");
    ASSERT_EQ(s.plate[0].numcorners, 65535);
    std::vector<uint8_t> saved = bytes_of(s);
    s.freeme();
    ASSERT_TRUE(load_shape_bytes(s, saved.data(), saved.size()));
    EXPECT_EQ(s.plate[0].numcorners, 65535);
    EXPECT_EQ(s.plate[0].corner[65534], &s.corner[1]);
    s.freeme();
    // One more corner makes 65536, which an unsigned 16-bit count cannot hold.
    EXPECT_FALSE(shape_from_obj("v 0 0 0\nv 1 0 0\n" + widest + " 1\n", 1, 0, s, fault));
    EXPECT_EQ(fault.line, 3);
    EXPECT_NE(fault.what.find("at most 65535"), std::string::npos) << fault.what;
}

TEST(ShapeToObj, RoundTripGivesBackTheSameShapeFile) {
    shapetype sphere;
    ASSERT_TRUE(make_sphere(sphere, 8, 12, 20.0f));
    // Coordinates that a short decimal would not bring back exactly.
    sphere.corner[5].init(0.1f, 0.0f, 3.4028235e38f);
    sphere.corner[6].init(1e-38f, 16777215.0f, -1.17549435e-38f);
    // Byte equality is stricter than comparing floats: it also tells 0 from -0 and catches a
    // change in the last bit. The two corners set above include the largest float and one below
    // the smallest normal float.
    const std::vector<uint8_t> original = bytes_of(sphere);

    long left_out = -1;
    const std::string text = shape_to_obj(sphere, left_out);
    EXPECT_EQ(left_out, 0);
    for (const char* negative_zero : {" -0 ", " -0\n"})
        EXPECT_EQ(text.find(negative_zero), std::string::npos) << "zeros are written 0";
    // The text stands on its own, so the sphere can be released before it is converted back.
    sphere.freeme();
    shapetype back = convert(text);
    EXPECT_EQ(bytes_of(back), original);
    back.freeme();
}

TEST(ShapeToObj, PlatesOfFewerThanThreeCornersAreLeftOutAndCounted) {
    shapetype s = convert("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 3 2 1\n");
    // The second plate is reduced to two corners by hand, because the converter refuses such a
    // face.
    s.plate[1].init(2);  // no OBJ face has two corners
    s.plate[1].corner[0] = &s.corner[0];
    s.plate[1].corner[1] = &s.corner[1];
    long left_out = 0;
    const std::string text = shape_to_obj(s, left_out);
    EXPECT_EQ(left_out, 1);
    // The newlines on both sides make this match a whole line; without the last one, "f 1 2" would
    // also be found inside "f 1 2 3".
    EXPECT_NE(text.find("\nf 1 2 3\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nf 1 2\n"), std::string::npos) << text;
    s.freeme();
}
