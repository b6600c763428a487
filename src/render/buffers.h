// The off-screen frame buffer and the two-plane 16-bit depth buffer.
// All are 320x200, one byte per pixel; pixel (x, y) is at y * 320 + x.
#pragma once
#include <cstdint>

constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr int screen_bytes = screen_width * screen_height;

extern uint8_t* mcgamem;  // the display memory the frame is copied to
extern uint8_t* vmem;     // off-screen frame of palette indices
extern uint8_t* depth1;   // high bytes of each pixel's depth
extern uint8_t* depth2;   // low bytes of each pixel's depth

// Fills the frame with colour 0.
void cls();
// Copies the frame to the display memory (the backend's present shows it).
void update_screen();
// Sets every depth to 65535 (nothing drawn yet).
void cleardepth();
// Depth of an on-screen pixel; callers keep 0 <= x <= 319, 0 <= y <= 199.
inline uint16_t readdepth(int16_t x, int16_t y) {
    uint16_t mempos = static_cast<uint16_t>(y * 256 + y * 64 + x);
    return static_cast<uint16_t>(depth1[mempos] * 256 + depth2[mempos]);
}
inline void writedepth(int16_t x, int16_t y, uint16_t value) {
    uint16_t mempos = static_cast<uint16_t>(y * 256 + y * 64 + x);
    depth1[mempos] = static_cast<uint8_t>(value >> 8);
    depth2[mempos] = static_cast<uint8_t>(value);
}
