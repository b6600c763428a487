#include "encoders/png_writer.h"

#include <png.h>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace tools {
using namespace quorvex;


namespace {
// The file's bytes as libpng hands them over. No exception may cross
// libpng's C frames: out of memory goes back as a libpng error.
struct png_bytes {
    std::vector<uint8_t>* out;
    volatile bool out_of_memory = false;  // read after libpng's longjmp
};
void append(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<png_bytes*>(png_get_io_ptr(png));
    try {
        bytes->out->insert(bytes->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        bytes->out_of_memory = true;
    }
    if (bytes->out_of_memory) png_error(png, "out of memory");  // outside the handler: it does not return
}
void no_flush(png_structp) {}
// libpng's own handlers print on standard error; the tool says one line
// itself. Its messages of memory that ran short ("Out of memory",
// "insufficient memory", zlib's "mem error") are out of memory.
void failed(png_structp png, png_const_charp message) {
    if (std::strstr(message, "mem")) static_cast<png_bytes*>(png_get_error_ptr(png))->out_of_memory = true;
    png_longjmp(png, 1);
}
void warned(png_structp png, png_const_charp message) {
    if (std::strstr(message, "mem")) static_cast<png_bytes*>(png_get_error_ptr(png))->out_of_memory = true;
}


// Rows of `row_bytes` each, one after another, as a PNG of the given
// colour type (a palette one with `table`); false on any failure.
bool encode_png(int width, int height, int colour_type, const png_color* table, const uint8_t* rows, size_t row_bytes,
                std::vector<uint8_t>& encoded, std::string& error) {
    encoded.clear();
    png_bytes bytes{&encoded};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &bytes, failed, warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = bytes.out_of_memory ? "out of memory" : "cannot encode PNG";
        return false;
    }
    png_set_write_fn(png, &bytes, append, no_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (table) {
        png_set_PLTE(png, info, table, 256);
        // Filters do not help indices.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    for (size_t y = 0; y < size_t(height); ++y) png_write_row(png, rows + y * row_bytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool encode_frame_png(const uint8_t* frame, const colour_table& colours, const picture_shape& shape,
                      std::vector<uint8_t>& encoded, std::string& error) {
    if (shape.scale < 1 || shape.scale > max_scale) {
        error = "scale must be 1 to " + std::to_string(max_scale);
        return false;
    }
    const int width = shape.width(), height = shape.height();
    // The frame's own indices with the palette beside them: a third of the
    // bytes of RGB to code, the same colours read back.
    uint8_t same[256];
    for (int i = 0; i < 256; ++i) same[i] = uint8_t(i);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    picture_of(frame, shape, same, pixels.data());
    png_color table[256];
    for (size_t i = 0; i < 256; ++i) table[i] = {colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]};
    return encode_png(width, height, PNG_COLOR_TYPE_PALETTE, table, pixels.data(), size_t(width), encoded, error);
}

bool encode_rgb_png(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& encoded, std::string& error) {
    if (width < 1 || height < 1) {
        error = "a picture needs at least one pixel";
        return false;
    }
    return encode_png(width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb, size_t(width) * 3, encoded, error);
}

}  // namespace tools
