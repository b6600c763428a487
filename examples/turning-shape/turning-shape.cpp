// Turns a shape file a step each frame and writes every frame as a
// numbered PNG picture: OUT/frame-00.png, OUT/frame-01.png, ...
//
//   turning-shape SHAPE.S3D PALETTE.PLT OUT [FRAMES]
//
// FRAMES is 60 unless given (1 to 1000). The frame holds palette indices,
// so each picture is an indexed-colour PNG with the palette as its colour
// table. The PNG's picture data is stored, not compressed: a page of code
// instead of a library.
#include <quorvex/quorvex.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quorvex;

namespace {

// CRC-32 as PNG chunks carry it (reflected polynomial 0xEDB88320).
uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    put32(png, static_cast<uint32_t>(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, crc32(png.data() + start, png.size() - start));
}

// A 320x200 frame of palette indices as an 8-bit indexed-colour PNG.
std::vector<uint8_t> png_of(const uint8_t* frame, const palettetype& colours) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, screen_width);
    put32(header, screen_height);
    header.insert(header.end(), {8, 3, 0, 0, 0});  // depth 8, indexed colour, no interlace
    chunk(png, "IHDR", header);

    std::vector<uint8_t> table;
    for (const colourtype& c : colours.colour)
        table.insert(table.end(), {level_8bit(c.red), level_8bit(c.green), level_8bit(c.blue)});
    chunk(png, "PLTE", table);

    // Each row after a filter byte of 0 (none): 200 * 321 bytes, which fits
    // one stored deflate block (at most 65535 bytes) in a zlib stream.
    std::vector<uint8_t> rows;
    for (int y = 0; y < screen_height; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), frame + y * screen_width, frame + (y + 1) * screen_width);
    }
    const auto size = static_cast<uint16_t>(rows.size());
    std::vector<uint8_t> z = {0x78,
                              0x01,
                              1,  // zlib header; the final block, stored
                              static_cast<uint8_t>(size),
                              static_cast<uint8_t>(size >> 8),
                              static_cast<uint8_t>(~size),
                              static_cast<uint8_t>(~size >> 8)};
    z.insert(z.end(), rows.begin(), rows.end());
    uint32_t a = 1, b = 0;  // Adler-32 of the uncompressed bytes
    for (uint8_t v : rows) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: turning-shape SHAPE.S3D PALETTE.PLT OUT [FRAMES]\n");
        return 2;
    }
    long frames = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 60;
    if (frames < 1 || frames > 1000) {
        std::fprintf(stderr, "turning-shape: %s: not a frame count from 1 to 1000\n", argv[4]);
        return 2;
    }
    shapetype shape;
    palettetype colours;
    if (!shape.load(argv[1]) || !colours.load(argv[2])) {
        std::fprintf(stderr, "turning-shape: %s\n", last_error().describe().c_str());
        return 1;
    }

    // The frame, bound with the light as this thread's target throughout.
    draw_target frame;
    if (frame.empty()) {
        std::fprintf(stderr, "turning-shape: cannot allocate the frame\n");
        return 1;
    }
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    bind_target bound(frame, light);
    shape.position.init(160, 100, 256);
    // Each frame turns the shape from the pose it was loaded in, by the
    // frame's own angles: no error builds up, and the plates start each
    // frame in the file's order, so a frame does not depend on the last.
    shape_pose loaded;
    if (!shape.save_pose(loaded)) {
        std::fprintf(stderr, "turning-shape: %s\n", last_error().describe().c_str());
        shape.freeme();
        return 1;
    }

    int status = 0;
    for (long n = 0; n < frames && status == 0; ++n) {
        frame.clear();
        shape.restore_pose(loaded);
        const float step = static_cast<float>(n);
        shape.rotate(0.05f * step, 0.11f * step, 0.03f * step);
        shape.draw();

        char name[32];
        std::snprintf(name, sizeof name, "/frame-%02ld.png", n);
        const std::string path = argv[3] + std::string(name);
        const std::vector<uint8_t> png = png_of(frame.colour(), colours);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        bool written = out && std::fwrite(png.data(), 1, png.size(), out) == png.size();
        if (out && std::fclose(out) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "turning-shape: %s: cannot write the picture\n", path.c_str());
            status = 1;
        }
    }
    shape.freeme();
    return status;
}
