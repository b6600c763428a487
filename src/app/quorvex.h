// The demo: sixteen balls falling, bouncing and spinning, the light steered
// by the mouse, balls added and removed with the buttons, any key to end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The whole program from start-up to shutdown; returns the exit status:
// 0 after a normal run, non-zero when the buffers, the display or the shape
// file could not be had (one line on standard error names the cause).
int quorvex_main();

// The demo routine: loads, prepares and animates the balls until a key is
// pressed. Returns 1 when all shapes loaded, 0 when it gave up at once.
int8_t quorvex();

// The portable generator of the C standard's example: state 1 at start,
// values 0 to 32767.
int16_t quorvex_rand();
void quorvex_srand(uint32_t seed);

// Where the demo finds one of its data files.
std::string data_file(const char* name);

// Allocation of the three 64000-byte buffers; tests replace these to make
// an allocation fail or to count releases.
extern uint8_t* (*allocate_buffer)(size_t bytes);
extern void (*release_buffer)(uint8_t* block);

extern const char* const shape_file_name;    // "SPHERE2.S3D"
extern const char* const palette_file_name;  // "basics.plt"
