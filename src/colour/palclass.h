// Colour-table entries and 256-entry palettes, their scaling, the palette
// file (768 bytes: red, green, blue levels 0-63 for indices 0-255) and the
// upload to the display adapter's colour table.
#pragma once
#include <cstddef>
#include <cstdint>

namespace quorvex {

struct colourtype {
    uint8_t red, green, blue;

    // Scales each level by |ratio|, truncating; results above 63 become 63.
    void operator*=(float ratio);
    void init(uint8_t r, uint8_t g, uint8_t b) { red = r; green = g; blue = b; }
    colourtype operator*(float ratio);
};

struct palettetype {
    colourtype colour[256];

    void operator*=(float ratio);
    palettetype operator*(float ratio);
    // Reads a palette file; 0 and the palette unchanged when it cannot be
    // opened or holds fewer than 768 bytes.
    int8_t load(const char* filename);
    // Writes all 256 entries to the colour table through ports 3C8h/3C9h.
    void apply();
};

constexpr size_t palette_file_bytes = 768;

// Fills the palette from the first 768 bytes; false (palette unchanged) when
// fewer are given.
bool palette_from_bytes(palettetype& colours, const uint8_t* bytes, size_t size);
// The 768 bytes of the palette file.
void palette_to_bytes(const palettetype& colours, uint8_t out[palette_file_bytes]);
// Writes a palette file through a temporary file; 0 on any failure, and
// then an existing file keeps its old contents.
int8_t save_palette(const palettetype& colours, const char* filename);

// The colour table the demo loads and uploads; all black until loaded.
extern palettetype palette;

}  // namespace quorvex
