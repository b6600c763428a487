// The demo: sixteen balls falling, bouncing and spinning, the light steered
// by the mouse, balls added and removed with the buttons, any key to end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <quorvex/shapes/shapes.h>

namespace app {
using namespace quorvex;

// The whole program from start-up to shutdown; returns the exit status:
// 0 after a normal run, non-zero when the buffers, the display or the shape
// file could not be had (one line on standard error names the cause).
int quorvex_main();

// The demo routine: loads, prepares and animates the balls until a key is
// pressed. Returns 1 when all shapes loaded, 0 when it gave up at once.
int8_t quorvex();

constexpr int16_t numshapes = 16;
// Balls shown when the demo starts; the left button brings out the rest.
constexpr int16_t balls_at_start = 6;

// What one frame reads from the mouse: the button mask and the motion.
struct mouse_input {
    int8_t buttons = 0;
    int16_t dx = 0, dy = 0;
};

class split_frame;

// What the frame loop keeps from one frame to the next.
struct demo_state {
    shapetype shape[numshapes];
    int16_t shading[numshapes] = {};  // each ball's shading range when last drawn
    vectortype<int16_t> gravity;
    int16_t numtodraw = balls_at_start;
    int8_t button_released = 1;
    float ang = 0.0f;
    // When set, the balls of a frame are shared out among its threads
    // (app/split_frame.h), with the same pixels.
    split_frame* split = nullptr;
    // The wall time the last frame's balls took to move and draw.
    double balls_seconds = 0.0;
};

// The demo's state before its first frame, its sixteen balls loaded: the
// random generator seeded with 1, the light (-10, -10, -2) in `light`, six
// balls out, no button held, no spin, each ball prepared in turn
// (prepare_ball) and gravity one unit down. The demo passes the library's
// light_direction, a replay a light of its own.
void start_demo(demo_state& demo, vectortype<float>& light);

// Draws one whole shape; the frame step takes one so that the same frames
// can be drawn by the plain or the fast renderer.
using shape_drawer = void (*)(shapetype&);
// The library's whole-shape drawer, shapetype::draw.
void draw_ball(shapetype& shape);

// The buttons (buttonpressed), then the motion (readmousediff, which also
// leaves it in mousediff).
mouse_input read_mouse();

// One frame of the demo into the calling thread's target: clear the depth
// buffer and the frame, the button latch, the light turned by the motion,
// the spin, then each visible ball moved and drawn with `draw` (step_ball,
// shared out among demo.split's threads when it is set), the frame copied
// and presented. Replays, benchmarks and equivalence tests run the same
// frames with another drawer.
void run_frame(demo_state& demo, const mouse_input& mouse, shape_drawer draw = draw_ball);

// Before the first frame: colour bands, enlargement, random throw and
// orientation of ball n (ten draws).
void prepare_ball(shapetype& shape, int16_t n);

// Steps of a frame, in the order run_frame runs them.
// The button latch: left adds a ball, right removes one, once per press.
void press_buttons(int8_t bp, int16_t& numtodraw, int8_t& button_released);
// The spin angle after one frame: ang + step (the demo gives angi), less 2 pi
// once past 2 pi.
float advance_spin(float ang, float step);
// Gravity, move, bounce and spin by ang of one ball; returns the shading
// range for its new depth.
int16_t move_ball(shapetype& shape, const vectortype<int16_t>& gravity, float ang);
// move_ball, then the ball is drawn with that shading range (left in shading_range).
void step_ball(shapetype& shape, const vectortype<int16_t>& gravity, float ang, shape_drawer draw = draw_ball);

// The portable generator of the C standard's example: state 1 at start,
// values 0 to 32767.
int16_t quorvex_rand();
void quorvex_srand(uint32_t seed);

// Where the demo finds one of its data files: the current folder, then the
// folder named by QUORVEX_DATA, then the installed data folder. When none
// holds it, the bare name, so that the load fails as in the current folder.
std::string data_file(const char* name);
// The same search with the two folders given (null or empty: skipped).
std::string find_data_file(const char* name, const char* data_folder, const char* installed_folder);
// "" when the demo may read the data file at `path` (a regular file, or
// none there), else the one line that refuses it: the demo reads its data
// files whole, and a FIFO or device would block it or never end.
std::string data_file_refusal(const std::string& path);
// Notes every name the data files are looked for by as the run's inputs
// (platform::note_run_input), which no output of the run may take.
void note_data_files();
// The installed data folder: share/quorvex beside the programs' bin folder
// (empty when the program's own folder cannot be told).
std::string installed_data_folder();

// Allocation of the three 64000-byte buffers; tests replace these to make
// an allocation fail or to count releases.
extern uint8_t* (*allocate_buffer)(size_t bytes);
extern void (*release_buffer)(uint8_t* block);

extern const char* const shape_file_name;    // "SPHERE2.S3D"
extern const char* const palette_file_name;  // "basics.plt"

}  // namespace app
