// Draws a shape while watching the renderer at work: prints every plate
// depth-tested at one pixel, in order, and what became of all the plates,
// and writes the frame's overdraw view (plates tested per pixel, 0 to 8)
// as a PGM picture of its palette indices.
//
//   look-inside SHAPE.S3D X Y OUT.pgm
//
// A thread that binds a frame_observer has its drawing done by the plain
// renderer, which tells the observer of every depth test; the pixels are
// the same as unobserved.
#include <quorvex/quorvex.h>

#include <cstdio>
#include <cstdlib>

using namespace quorvex;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: look-inside SHAPE.S3D X Y OUT.pgm\n");
        return 2;
    }
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    shapetype shape;
    if (!shape.load(argv[1])) {
        std::fprintf(stderr, "look-inside: %s\n", last_error().describe().c_str());
        return 1;
    }

    frame_observer seen;
    seen.number_plates(shape);  // plates known by their place in the file from now on
    seen.watch(x, y);
    draw_target frame;
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    {
        bind_target bound(frame, light);
        bind_observer watched(seen);
        seen.set_ball(0);
        shape.rotate(0.3f, 0.7f, 0.2f);
        shape.position.init(160, 100, 200);
        shape.draw();
    }
    seen.forget_plate_numbers();  // before the shape's plates go
    shape.freeme();

    std::printf("pixel (%d, %d): colour %d, depth %u\n", x, y, frame.pixel(x, y), unsigned(frame.depth(x, y)));
    for (const pixel_touch& touch : seen.history())
        std::printf("  plate %3d, colour %3d: depth %u met %u, %s\n", int(seen.plates()[touch.plate].plate),
                    int(seen.plates()[touch.plate].colour), unsigned(touch.depth), unsigned(touch.met),
                    touch.won ? "won" : "lost");
    const auto counts = seen.fate_counts();
    for (int f = 0; f < plate_fate_count; ++f)
        std::printf("%s: %d\n", fate_name(plate_fate(f)), int(counts[size_t(f)]));

    view_picture overdraw;
    if (!make_view(view_kind::overdraw, frame.planes(), palette, seen, overdraw)) return 1;
    std::FILE* out = std::fopen(argv[4], "wb");
    if (!out) return 1;
    std::fprintf(out, "P5\n%d %d\n255\n", screen_width, screen_height);
    const bool written = std::fwrite(overdraw.pixels.data(), 1, overdraw.pixels.size(), out) == overdraw.pixels.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
