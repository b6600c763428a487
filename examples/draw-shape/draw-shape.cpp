// Draws a shape file with the quorvex renderer and writes the picture.
//
//   draw-shape SHAPE.S3D PALETTE.PLT OUT.ppm [XY XZ YZ]
//
// The shape is turned by the three angles (radians; 0.3 0.7 0.2 if none are
// given), placed in the middle of the 320x200 frame, lit from the upper
// left and drawn nearest plate first into the library's frame and depth
// buffers. The frame holds palette indices; the palette file gives their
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

    // 1. The shape and the colours of its plates.
    shapetype shape;
    if (!shape.load(argv[1])) {  // why, with the file and the offset: last_error()
        std::fprintf(stderr, "draw-shape: %s\n", last_error().describe().c_str());
        return 1;
    }
    palettetype colours;
    if (!colours.load(argv[2])) {
        std::fprintf(stderr, "draw-shape: %s\n", last_error().describe().c_str());
        return 1;
    }

    // 2. A frame of palette indices and its 16-bit depths, cleared: every
    //    pixel colour 0, every depth as far as it goes.
    draw_target frame;
    if (frame.empty()) {
        std::fprintf(stderr, "draw-shape: cannot allocate the frame\n");
        return 1;
    }

    // 3. Light, turn, place and draw, into the frame while it is bound.
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    {
        bind_target bound(frame, light);
        shape.rotate(angle[0], angle[1], angle[2]);
        shape.position.init(160, 100, 256);  // column, row, depth
        shape.draw();
    }
    shape.freeme();

    // 4. The frame through the palette: 6-bit levels become 8-bit ones.
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::fprintf(stderr, "draw-shape: %s: cannot write the picture\n", argv[3]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", screen_width, screen_height);
    for (int p = 0; p < screen_bytes; ++p) {
        const colourtype& c = colours.colour[frame.colour()[p]];
        const uint8_t rgb[3] = {level_8bit(c.red), level_8bit(c.green), level_8bit(c.blue)};
        std::fwrite(rgb, 1, 3, out);
    }
    bool failed = std::ferror(out);
    if (std::fclose(out) != 0 || failed) {
        std::fprintf(stderr, "draw-shape: %s: cannot write the picture\n", argv[3]);
        return 1;
    }
    return 0;
}
