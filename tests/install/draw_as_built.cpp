// The picture examples/draw-shape draws, drawn by the library as built here
// (the project's own compile options, whichever renderer the build chose for
// shapetype::draw) and coloured by the tools' palette rule, for the
// installed-library test to compare with byte for byte.
//   draw_as_built SHAPE.S3D PALETTE.PLT OUT.ppm XY XZ YZ
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <quorvex/colour/palclass.h>
#include <quorvex/error.h>
#include <quorvex/files/files.h>
#include "encoders/frame_picture.h"
#include <quorvex/render/buffers.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/target.h>
#include <quorvex/shapes/shapes.h>

using namespace quorvex;
using namespace tools;

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: draw_as_built SHAPE.S3D PALETTE.PLT OUT.ppm XY XZ YZ\n");
        return 2;
    }
    shapetype shape;
    palettetype colours;
    if (!shape.load(argv[1]) || !colours.load(argv[2])) {
        std::fprintf(stderr, "draw_as_built: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    draw_target frame;
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    {
        bind_target bound(frame, light);
        shape.rotate(std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr), std::strtof(argv[6], nullptr));
        shape.position.init(160, 100, 256);
        plain::draw_shape(shape);
    }
    shape.freeme();

    std::string header = "P6\n" + std::to_string(screen_width) + " " + std::to_string(screen_height) + "\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    for (int p = 0; p < screen_bytes; ++p) {
        const uint8_t index = frame.colour()[p];
        uint8_t rgb[3];
        palette_rgb(colours, index, rgb);
        ppm.insert(ppm.end(), rgb, rgb + 3);
    }
    if (!write_file_atomically(argv[3], ppm.data(), ppm.size())) {
        std::fprintf(stderr, "draw_as_built: %s\n", last_error().describe().c_str());
        return 1;
    }
    return 0;
}
