// Builds a shape in code, a cube with faces of three colours, makes a
// palette for it, draws it turned and writes the picture.
//
//   shape-in-code OUT.ppm [SHAPE-OUT.s3d]
//
// With a second name the cube is also saved as a shape file, which
// draw-shape and the demo's tools read.
#include <quorvex/quorvex.h>

#include <cstdio>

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

// A cube of edge 2 * half about the shape's origin. The arrays are
// allocated with new[], as freeme releases them; every plate points into
// the shape's own corner array. Both faces of a plate are lit alike, so
// the order of a plate's corners only has to go round its edge.
bool make_cube(shapetype& cube, float half) {
    static const int16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static const uint8_t colour[6] = {red, red, green, green, blue, blue};
    cube.numcorners = 8;
    cube.corner = new pointtype<float>[8];
    for (int n = 0; n < 8; ++n)
        cube.corner[n].init(n & 4 ? half : -half, n & 2 ? half : -half, n & 1 ? half : -half);
    cube.numplates = 6;
    cube.plate = new platetype[6];
    for (int p = 0; p < 6; ++p) {
        if (!cube.plate[p].init(4)) return false;  // out of memory: freeme still releases what is held
        for (int k = 0; k < 4; ++k) cube.plate[p].corner[k] = &cube.corner[faces[p][k]];
        cube.plate[p].colour = colour[p];
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: shape-in-code OUT.ppm [SHAPE-OUT.s3d]\n");
        return 2;
    }
    shapetype cube;
    if (!make_cube(cube, 40)) {
        cube.freeme();
        std::fprintf(stderr, "shape-in-code: out of memory\n");
        return 1;
    }
    if (argc == 3 && !cube.save(argv[2])) {
        std::fprintf(stderr, "shape-in-code: %s\n", last_error().describe().c_str());
        cube.freeme();
        return 1;
    }
    const palettetype colours = make_palette();

    draw_target frame;
    if (frame.empty()) {
        std::fprintf(stderr, "shape-in-code: cannot allocate the frame\n");
        cube.freeme();
        return 1;
    }
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    {
        bind_target bound(frame, light);
        cube.rotate(0.5f, 0.6f, 0.4f);
        cube.position.init(160, 100, 256);  // column, row, depth: 0 to 1074 is drawn
        cube.draw();
    }
    cube.freeme();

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
