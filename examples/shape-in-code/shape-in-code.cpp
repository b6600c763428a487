// Builds a shape in code, a cube with faces of three colours, and a copy of
// it; makes a palette for them, draws both turned and writes the picture.
//
//   shape-in-code OUT.ppm [SHAPE-OUT.s3d]
//
// With a second name the cube is also saved as a shape file, which
// draw-shape and the demo's tools read.
#include <quorvex/quorvex.h>

#include <cstdio>
#include <vector>

using namespace quorvex;

namespace {

// Plate colours: the first index of each colour's band of shades. A plate
// is drawn in its colour plus 0 to shading_range - 1 (32 shades by
// default), more the further its face turns from the light; the sum wraps
// past 255, so a band must fit below 256.
constexpr uint8_t red = 32, green = 64, blue = 96;

// Each band bright to dark; index 0 (the background) black.
palettetype make_palette() {
    palettetype p{};
    const uint8_t hue[3][3] = {{63, 12, 8}, {10, 54, 14}, {12, 24, 63}};
    for (int band = 0; band < 3; ++band)
        for (int shade = 0; shade < 32; ++shade) {
            auto level = [&](int full) { return static_cast<uint8_t>(full * (64 - shade) / 64); };
            p.colour[32 * (band + 1) + shade].init(level(hue[band][0]), level(hue[band][1]), level(hue[band][2]));
        }
    return p;
}

// A cube of edge 2 * half about the shape's origin: eight corners, and six
// plates naming four of them each, in order round the face. make_shape
// checks the indices and the counts and allocates as freeme releases. Both
// faces of a plate are lit alike, so either way round will do.
bool make_cube(shapetype& cube, float half) {
    std::vector<pointtype<float>> corners(8);
    for (int n = 0; n < 8; ++n)
        corners[size_t(n)].init(n & 4 ? half : -half, n & 2 ? half : -half, n & 1 ? half : -half);
    const std::vector<shape_plate> plates = {
        {red, {0, 1, 3, 2}},   {red, {4, 6, 7, 5}},  {green, {0, 4, 5, 1}},
        {green, {2, 3, 7, 6}}, {blue, {0, 2, 6, 4}}, {blue, {1, 5, 7, 3}},
    };
    return make_shape(cube, corners, plates);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: shape-in-code OUT.ppm [SHAPE-OUT.s3d]\n");
        return 2;
    }
    // The cube, and a deep copy of it that turns on its own: each holds
    // arrays of its own and is released once (a shape cannot be copied by
    // accident, only cloned or moved).
    shapetype cube, twin;
    if (!make_cube(cube, 30) || !cube.clone(twin) || (argc == 3 && !cube.save(argv[2]))) {
        std::fprintf(stderr, "shape-in-code: %s\n", last_error().describe().c_str());
        cube.freeme();
        twin.freeme();
        return 1;
    }
    const palettetype colours = make_palette();

    draw_target frame;
    if (frame.empty()) {
        std::fprintf(stderr, "shape-in-code: cannot allocate the frame\n");
        cube.freeme();
        twin.freeme();
        return 1;
    }
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    {
        bind_target bound(frame, light);
        cube.rotate(0.5f, 0.6f, 0.4f);
        cube.position.init(100, 100, 256);  // column, row, depth: 0 to 1074 is drawn
        cube.draw();
        twin.rotate(-0.3f, 1.1f, 0.2f);
        twin.position.init(220, 100, 256);
        twin.draw();
    }
    cube.freeme();
    twin.freeme();

    std::FILE* out = std::fopen(argv[1], "wb");
    bool written = out && std::fprintf(out, "P6\n%d %d\n255\n", screen_width, screen_height) > 0;
    for (int i = 0; written && i < screen_bytes; ++i) {
        const colourtype& c = colours.colour[frame.colour()[i]];
        const uint8_t rgb[3] = {level_8bit(c.red), level_8bit(c.green), level_8bit(c.blue)};
        written = std::fwrite(rgb, 1, 3, out) == 3;
    }
    if (out && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "shape-in-code: %s: cannot write the picture\n", argv[1]);
        return 1;
    }
    return 0;
}
