// Makes the demo's data files, SPHERE2.S3D and basics.plt, in a folder.
#include <cstdio>
#include <string>
#include "datafiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvex-makedata FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    shapetype ball;
    if (!make_sphere(ball, 8, 12, 20.0f)) {
        std::fprintf(stderr, "quorvex-makedata: cannot build the sphere\n");
        return 1;
    }
    const std::string shape_path = folder + "/SPHERE2.S3D";
    int8_t saved = ball.save(shape_path.c_str());
    ball.freeme();
    if (!saved) {
        std::fprintf(stderr, "quorvex-makedata: %s: cannot write file\n", shape_path.c_str());
        return 1;
    }
    const std::string palette_path = folder + "/basics.plt";
    if (!save_palette(make_demo_palette(), palette_path.c_str())) {
        std::fprintf(stderr, "quorvex-makedata: %s: cannot write file\n", palette_path.c_str());
        return 1;
    }
    return 0;
}
