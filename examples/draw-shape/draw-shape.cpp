// Draws a shape file with the quorvex renderer and writes the picture.
//
//   draw-shape SHAPE.S3D PALETTE.PLT OUT.ppm [XY XZ YZ]
//
// The shape is turned by the three angles (radians; 0.3 0.7 0.2 if none are
// given), placed in the middle of the 320x200 frame, lit from the upper
// left and drawn nearest plate first into the renderer's frame and depth
// buffer. The frame holds palette indices; the palette file gives their
// colours, and the picture is a binary PPM (P6) of 320x200 pixels.
#include <quorvex/quorvex.h>

#include <cstdio>
#include <cstdlib>

using namespace quorvex;

int main(int argc, char** argv) {
    if (argc != 4 && argc != 7) {
        std::fprintf(stderr, "usage: draw-shape SHAPE.S3D PALETTE.PLT OUT.ppm [XY XZ YZ]\n");
        return 2;
    }
    float angle[3] = {0.3f, 0.7f, 0.2f};
    for (int i = 0; argc == 7 && i < 3; ++i) {
        char* end;
        angle[i] = std::strtof(argv[4 + i], &end);
        if (end == argv[4 + i] || *end) {
            std::fprintf(stderr, "draw-shape: %s: not an angle\n", argv[4 + i]);
            return 2;
        }
    }

    // 1. The shape and the colours of its plates; each result holds the
    //    value or the reason (the file, the byte offset, what was wrong).
    result<shape> house = shape::from_file(argv[1]);
    if (!house) {
        std::fprintf(stderr, "draw-shape: %s\n", house.error().describe().c_str());
        return 1;
    }
    result<palettetype> colours = read_palette(argv[2]);
    if (!colours) {
        std::fprintf(stderr, "draw-shape: %s\n", colours.error().describe().c_str());
        return 1;
    }

    // 2. A renderer: a frame of palette indices and its 16-bit depths,
    //    cleared, and the light, shading range and far depth it draws with.
    renderer frame;
    if (!frame.ready()) {
        std::fprintf(stderr, "draw-shape: cannot allocate the frame\n");
        return 1;
    }

    // 3. Light, turn, place and draw.
    frame.set_light({-10, -10, -2});
    house->rotate(angle[0], angle[1], angle[2]);
    frame.draw(*house, {160, 100, 256});  // column, row, depth

    // 4. The frame through the palette, in 8-bit levels.
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::fprintf(stderr, "draw-shape: %s: cannot write the picture\n", argv[3]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", screen_width, screen_height);
    for (uint8_t index : frame.pixels()) {
        const rgb8 c = colours->rgb8_at(index);
        const uint8_t rgb[3] = {c.red, c.green, c.blue};
        std::fwrite(rgb, 1, 3, out);
    }
    bool failed = std::ferror(out);
    if (std::fclose(out) != 0 || failed) {
        std::fprintf(stderr, "draw-shape: %s: cannot write the picture\n", argv[3]);
        return 1;
    }
    return 0;
}
