// Colour-table entries and 256-entry palettes, their scaling, the palette
// file (768 bytes: red, green, blue levels 0-63 for indices 0-255) and the
// upload to the display adapter's colour table.
//
// A palette is a plain value (copying copies its 256 entries); nothing here
// allocates. A failing call returns 0 or false and leaves the reason in
// quorvex::last_error() (error.h).
#pragma once
#include <quorvex/version.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <quorvex/result.h>

namespace quorvex {

// 8-bit level of a 6-bit colour-table level (the top two bits ignored):
// 0 stays 0, 63 becomes 255, the rest to the nearest step.
constexpr uint8_t level_8bit(uint8_t level) { return static_cast<uint8_t>(((level & 0x3F) * 255 + 31) / 63); }

// A colour on the 0-255 scale of today's screens and picture files.
struct rgb8 {
    uint8_t red, green, blue;
    friend bool operator==(const rgb8&, const rgb8&) = default;
};

// One colour-table entry: red, green and blue levels 0 to 63.
struct colourtype {
    uint8_t red, green, blue;

    // Scales each level by |ratio|, truncating; results above 63 become 63.
    // A level above 63 (a file may hold one) is scaled like any other.
    void operator*=(float ratio);
    void init(uint8_t r, uint8_t g, uint8_t b) {
        red = r;
        green = g;
        blue = b;
    }
    colourtype operator*(float ratio);
    // The entry's levels as 8-bit ones (level_8bit).
    rgb8 to_rgb8() const { return {level_8bit(red), level_8bit(green), level_8bit(blue)}; }
};

// A colour table of 256 entries, entry i being palette index i: a plain
// value, copied whole, holding nothing to release.
struct palettetype {
    colourtype colour[256];

    void operator*=(float ratio);
    palettetype operator*(float ratio);
    // Reads the first 768 bytes of a palette file, stored as they are (a
    // level is not checked against 63); bytes after them are not read. 0,
    // with the palette unchanged, when the file cannot be opened or read or
    // holds fewer than 768 bytes (the offset is then where it ends).
    int8_t load(const char* filename);
    // Writes all 256 entries to the colour table through ports 3C8h/3C9h,
    // that is to the adapter the backend shows (machine/adapter.h), which
    // the whole program shares: call it from one thread.
    void apply();
    // Entry `index` as 8-bit levels: the colour a frame's pixel of that
    // palette index shows.
    rgb8 rgb8_at(uint8_t index) const { return colour[index].to_rgb8(); }
};

constexpr size_t palette_file_bytes = 768;

// What a palette file shorter than 768 bytes is said to be (last_error()).
inline constexpr char palette_cut_short[] = "cut short: a palette file holds 768 bytes";

// Fills the palette from the first 768 bytes; false (palette unchanged, the
// offset the size given) when fewer are given.
bool palette_from_bytes(palettetype& colours, const uint8_t* bytes, size_t size);
// The 768 bytes of the palette file.
void palette_to_bytes(const palettetype& colours, uint8_t out[palette_file_bytes]);
// Writes a palette file by the output rules of files/output_file.h; 0 on
// any failure, and then an existing file keeps its old contents.
int8_t save_palette(const palettetype& colours, const char* filename);

// The palette file as a result: the palette, or why not (the file, where
// it ends when it is cut short). read_palette of a file that cannot be
// read gives no palette, so nothing is left half-changed.
result<palettetype> read_palette(const std::string& path);
// Writes a palette file as save_palette does.
result<void> write_palette(const palettetype& colours, const std::string& path);

// The colour table the demo loads and uploads; all black until loaded.
// One for the whole program, not per thread.
extern palettetype palette;

}  // namespace quorvex
