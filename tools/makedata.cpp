// Makes the demo's palette file, basics.plt, in a folder. The shape file
// comes from `s3d sphere`.
#include <cstdio>
#include <string>
#include "datafiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvex-makedata FOLDER\n");
        return 2;
    }
    const std::string palette_path = std::string(argv[1]) + "/basics.plt";
    if (!save_palette(make_demo_palette(), palette_path.c_str())) {
        std::fprintf(stderr, "quorvex-makedata: %s: cannot write file\n", palette_path.c_str());
        return 1;
    }
    return 0;
}
