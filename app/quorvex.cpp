/*
 * Runs the demo from start-up to shutdown: quorvex_main sets up the frame buffers, the display and
 * the palette, then calls quorvex, which loads one shape, copies it to the other balls and draws
 * at most one frame per tick until a key is pressed. run_frame turns the light, moves and draws
 * the balls and presents the picture. These steps share globals such as vmem, the depth buffers,
 * light_direction and shading_range, so the buffers must exist before a frame is drawn, and
 * start_demo must follow the load. The random state is shared too, and start_demo seeds it.
 */
#include "app/quorvex.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <new>
#include "app/inside.h"
#include "app/split_frame.h"
#include "app/thread_count.h"
#include <quorvex/colour/palclass.h>
#include <quorvex/error.h>
#include <quorvex/files/files.h>
#include <quorvex/machine/adapter.h>
#include "platform/program.h"
#include "platform/settings.h"
#include "platform/platform.h"
#include "app/services.h"
#include <quorvex/render/buffers.h>
#include <quorvex/render/observe.h>
#include <quorvex/render/plate.h>
#include <quorvex/shapes/shapes.h>

namespace app {
using namespace quorvex;

const char* const shape_file_name = "SPHERE2.S3D";
const char* const palette_file_name = "basics.plt";

// Font table and cell size; nothing in the demo draws text.
uint8_t** font = nullptr;
uint8_t xfontsize = 0, yfontsize = 0;

namespace {
uint32_t next_random = 1;

// Page-aligned, as the display memory is (see adapter.h).
uint8_t* new_buffer(size_t bytes) { return new (std::align_val_t(adapter::page_bytes), std::nothrow) uint8_t[bytes]; }
// The block must be freed with the alignment it was allocated with, so this goes with new_buffer
// alone; whoever replaces one of the two pointers below must see that the other still matches.
void delete_buffer(uint8_t* block) { ::operator delete[](block, std::align_val_t(adapter::page_bytes)); }

constexpr double two_pi = 6.283185307179586;
constexpr float angi = 0.05f;  // spin per frame
}  // namespace

uint8_t* (*allocate_buffer)(size_t) = new_buffer;
void (*release_buffer)(uint8_t*) = delete_buffer;

// The state wraps modulo 2^32 and the result is taken from its upper half. From state 1 the next
// state is 1103527590, which divided by 65536 gives 16838.
int16_t quorvex_rand() {
    next_random = next_random * 1103515245u + 12345u;
    return static_cast<int16_t>((next_random / 65536) % 32768);
}

void quorvex_srand(uint32_t seed) { next_random = seed; }

// Where `cmake --install` puts the data files, relative to the programs'
// folder, so an installed tree can be moved as a whole.
#ifndef QUORVEX_DATA_FROM_PROGRAM
#define QUORVEX_DATA_FROM_PROGRAM "../share/quorvex"
#endif

std::string find_data_file(const char* name, const char* data_folder, const char* installed_folder) {
    if (is_readable_file(name)) return name;
    for (const char* folder : {data_folder, installed_folder}) {
        // An empty folder would turn the name into "/name", a path at the root, so it is skipped.
        if (!folder || !*folder) continue;
        const std::string path = std::string(folder) + "/" + name;
        if (is_readable_file(path.c_str())) return path;
    }
    return name;
}

// With the program in /opt/demo/bin and the default setting this gives
// /opt/demo/bin/../share/quorvex.
std::string installed_data_folder() {
    const std::string program = executable_folder();
    return program.empty() ? std::string() : program + "/" + QUORVEX_DATA_FROM_PROGRAM;
}

std::string data_file(const char* name) {
    return find_data_file(name, platform::text_setting("QUORVEX_DATA").c_str(), installed_data_folder().c_str());
}

std::string data_file_refusal(const std::string& path) {
    // With an error code given, status reports a failure as type none instead of throwing; that
    // case passes below, which leaves it to the loader to report.
    std::error_code ec;
    const auto kind = std::filesystem::status(path, ec).type();
    if (kind == std::filesystem::file_type::regular || kind == std::filesystem::file_type::not_found ||
        kind == std::filesystem::file_type::none)
        return "";
    const char* what = kind == std::filesystem::file_type::fifo        ? "a FIFO"
                       : kind == std::filesystem::file_type::character ? "a character device"
                       : kind == std::filesystem::file_type::block     ? "a block device"
                       : kind == std::filesystem::file_type::socket    ? "a socket"
                       : kind == std::filesystem::file_type::directory ? "a folder"
                                                                       : "not a file";
    return path + ": is " + what + ", not a regular file: the demo reads its data files whole";
}

void note_data_files() {
    const std::string data = platform::text_setting("QUORVEX_DATA"), installed = installed_data_folder();
    // Each place is noted whether or not it holds the file, including the bare name for the
    // current folder.
    for (const char* name : {shape_file_name, palette_file_name}) {
        platform::note_run_input(name);
        for (const std::string& folder : {data, installed})
            if (!folder.empty()) platform::note_run_input(folder + "/" + name);
    }
}

// Colour bands, enlargement, throw and orientation of ball n.
void prepare_ball(shapetype& shape, int16_t n) {
    // Even balls change band with every plate, odd ones after every 12. The base comes out as 32,
    // 96 or 160 either way: ball 0 alternates 32 and 64, ball 4 alternates 160 and 192. The sum is
    // cut to 8 bits.
    for (int16_t m = 0; m < shape.numplates; ++m) {
        int amount;
        if (n % 2 == 0) {
            int base = ((n + 1) % 6) * 32;
            amount = m % 2 == 0 ? base : base + 32;
        } else {
            int base = (n % 6) * 32;
            amount = (m / 12) % 2 == 0 ? base : base + 32;
        }
        shape.plate[m].colour = static_cast<uint8_t>(shape.plate[m].colour + amount);
    }
    shape.stretch(1.5, 1.5, 1.5);

    // The order of the draws from here on is part of the result: adding, dropping or swapping one
    // changes this ball's throw or those of the balls after it. Sideways speed starts at 2 to 5,
    // vertical speed at -4 to 3.
    int16_t ndy = static_cast<int16_t>(quorvex_rand() % 8 - 4);
    int16_t ndx = static_cast<int16_t>(quorvex_rand() % 4 + 2);
    shape.velocity.init(ndx, ndy, 5);
    if (quorvex_rand() % 2 != 0) shape.velocity.reflectx();
    if (quorvex_rand() % 2 != 0) shape.velocity.reflectz();

    int16_t z = static_cast<int16_t>(static_cast<uint16_t>(quorvex_rand()) % static_cast<uint16_t>(maxz - 400) + 200);
    int16_t y = static_cast<int16_t>(quorvex_rand() % 100 + 50);
    int16_t x = static_cast<int16_t>(quorvex_rand() % screen_width);
    shape.position.init(x, y, z);

    // The division is between integers, so each angle is a whole number from 0 to 6: a draw of 314
    // gives 3.
    float yzang = static_cast<float>((quorvex_rand() % 628) / 100);
    float xzang = static_cast<float>((quorvex_rand() % 628) / 100);
    float xyang = static_cast<float>((quorvex_rand() % 628) / 100);
    shape.rotate(xyang, xzang, yzang);
}

int16_t move_ball(shapetype& shape, const vectortype<int16_t>& gravity, float ang) {
    shape.velocity += gravity;
    shape.position += shape.velocity;
    if (shape.position.x > screen_width - 1 || shape.position.x < 0) shape.velocity.reflectx();
    if (shape.position.y > screen_height - 1) {
        shape.velocity.reflecty();
        // Gravity is taken off once more because the next frame adds it before moving. A ball that
        // came down by 11 leaves with -11 - 1 = -12, which becomes -11 in the next frame, so it
        // goes back up by just what it fell.
        shape.velocity -= gravity;
    }
    // The far limit compares unsigned, as the 16-bit depth limit does.
    if (static_cast<uint16_t>(shape.position.z) > static_cast<uint16_t>(maxz - 150) || shape.position.z < 50)
        shape.velocity.reflectz();

    double a = ang;
    shape.rotate(static_cast<float>(std::cos(a) / 6.0), static_cast<float>(std::sin(a) / 7.0),
                 static_cast<float>(std::cos(a) / 7.0));

    // Nearer balls get a wider range. Half way to maxz gives 16 + 4 = 20; at depth 0 the sum is
    // 36, which the cap brings down to 32.
    uint16_t distance = static_cast<uint16_t>(maxz - static_cast<uint16_t>(shape.position.z));
    int16_t range = trunc_int16(distance * 32.0 / maxz + 4.0);
    return range > 32 ? int16_t(32) : range;
}

void step_ball(shapetype& shape, const vectortype<int16_t>& gravity, float ang, shape_drawer draw) {
    // The range must be in the global before the drawer runs, and run_frame reads it back from
    // there after the call.
    shading_range = move_ball(shape, gravity, ang);
    draw(shape);
}

void draw_ball(shapetype& shape) { shape.draw(); }

// A press counts once: it clears button_released, and only a mask of 0 sets it again. A press at
// either limit uses up the latch too, and a mask other than 0, 1 or 2 changes nothing.
void press_buttons(int8_t bp, int16_t& numtodraw, int8_t& button_released) {
    if (bp == 0) {
        button_released = 1;
    } else if (bp == 1) {
        if (button_released) {
            if (numtodraw < numshapes) ++numtodraw;
            button_released = 0;
        }
    } else if (bp == 2) {
        if (button_released) {
            if (numtodraw > 0) --numtodraw;
            button_released = 0;
        }
    }
}

float advance_spin(float ang, float step) {
    ang = ang + step;
    // Subtracting a full turn instead of resetting to 0 keeps the remainder: 6.25 + 0.05 = 6.30
    // becomes about 0.017. One subtraction is enough for steps shorter than a turn.
    if (double(ang) > two_pi) ang = static_cast<float>(double(ang) - two_pi);
    return ang;
}

mouse_input read_mouse() {
    mouse_input mouse;
    mouse.buttons = buttonpressed();
    readmousediff();
    mouse.dx = mousediff.deltax;
    mouse.dy = mousediff.deltay;
    return mouse;
}

void run_frame(demo_state& demo, const mouse_input& mouse, shape_drawer draw) {
    cleardepth();
    cls();

    press_buttons(mouse.buttons, demo.numtodraw, demo.button_released);

    // A motion of 50 turns the light by 0.5. This happens before the balls are shared out, so that
    // they are all drawn under the same light.
    if (mouse.dx != 0 || mouse.dy != 0)
        light_direction.rotate(0.0f, static_cast<float>(mouse.dx / 100.0), static_cast<float>(mouse.dy / 100.0));

    demo.ang = advance_spin(demo.ang, angi);

    // Observed (app/inside.h), the frame is drawn on this thread alone and
    // each ball's plates are told apart by its index.
    const bool observed = looking && current_observer == &looking->observer;
    // A call writes only to its own ball's entries in shape and shading and just reads gravity and
    // ang, which is what lets the balls be split between threads. The spin must therefore be
    // advanced before this point.
    auto step = [&demo, draw](int n) {
        if (frame_observer* seen = current_observer) seen->set_ball(static_cast<int16_t>(n));
        step_ball(demo.shape[n], demo.gravity, demo.ang, draw);
        demo.shading[n] = shading_range;
    };
    const auto balls_start = std::chrono::steady_clock::now();
    share_out(demo.split, demo.numtodraw, step);
    demo.balls_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - balls_start).count();

    if (observed) frame_observed();
    update_screen();
    // The view goes in after update_screen, which would otherwise cover it with the lit frame, and
    // before present. The flag records that the palette must be applied again later.
    if (observed && looking->showing_view) {
        std::memcpy(mcgamem, looking->picture.pixels.data(), screen_bytes);
        looking->picture.colours.apply();
        looking->view_colours_up = true;
    } else if (!looking || !looking->showing_view) {
        lit_colours_back();
    }
    platform::present();
}

void start_demo(demo_state& demo, vectortype<float>& light) {
    // Seeding comes before the balls are prepared, and they are prepared in index order, since
    // each takes its ten draws from the one sequence.
    quorvex_srand(1);
    light = vectortype<float>();
    light.init(0, 0, 0, -10, -10, -2);
    demo.numtodraw = balls_at_start;
    demo.button_released = 1;
    demo.ang = 0.0f;
    for (int16_t n = 0; n < numshapes; ++n) prepare_ball(demo.shape[n], n);
    demo.gravity.init(0, 1, 0);
}

namespace {
// A shape too large for all the balls: the reason says what all of them
// need, from a copy that loaded or the one that said what it needs.
void say_what_the_copies_need(const demo_state& demo, const std::string& path) {
    if (!last_error().message.starts_with(shape_out_of_memory)) return;
    // The first ball that holds plates or corners stands for them all: at 1000 bytes each, 16
    // copies need 16000.
    for (const auto& shape : demo.shape)
        if (shape.plate || shape.corner) {
            const uint64_t each = shape_memory_bytes(shape);
            set_error(path, std::string(shape_out_of_memory) + ": " + std::to_string(numshapes) + " copies need " +
                                std::to_string(each * uint64_t(numshapes)) + " bytes, " + std::to_string(each) +
                                " each");
            return;
        }
    set_error(path, last_error().message + " for each of its " + std::to_string(numshapes) + " copies");
}
}  // namespace

int8_t quorvex() {
    int8_t memgood = 1;
    demo_state demo;
    // The helper threads start when the frames first want them.
    frame_threads threads = frame_threads::for_demo();
    std::unique_ptr<split_frame> split;

    // The file is read once, into the first ball; the others are copies.
    const std::string shape_path = data_file(shape_file_name);
    if (const std::string refused = data_file_refusal(shape_path); !refused.empty()) {
        // The refusal starts with the path and ": ", which are cut off here because set_error is
        // given the path separately.
        set_error(shape_path, refused.substr(shape_path.size() + 2));
        memgood = 0;
    } else {
        memgood = demo.shape[0].load(shape_path.c_str());
        for (int16_t n = 1; n < numshapes && memgood; ++n)
            if (!demo.shape[0].clone(demo.shape[n])) {
                set_error(shape_path, last_error().message);
                memgood = 0;
            }
        if (!memgood) say_what_the_copies_need(demo, shape_path);
    }

    // Reads off motion that has piled up until a read brings none, so that it does not turn the
    // light in the first frame.
    do readmousediff();
    while (mousediff.length() != 0.0f);

    if (memgood) {
        number_balls(demo);
        start_demo(demo, light_direction);
        initmouse();

        // Ticks are compared only for being different, so the 16-bit counter may wrap. A frame
        // that outlasts its tick is followed by the next without waiting, and ticks missed
        // meanwhile are not made up.
        uint16_t count = counter();
        while (!kbhit()) {
            while (counter() == count) waittick();
            count = counter();
            if (threads.now() > 1 && !split) split = std::make_unique<split_frame>(threads.now());
            const bool observed = observe_this_frame();
            // An observed frame gets no split, even when one exists, so its balls stay on this
            // thread.
            demo.split = threads.now() > 1 && !observed ? split.get() : nullptr;
            if (observed) looking->observer.clear();
            // The binding lasts to the end of this pass of the loop, so it covers run_frame; being
            // a named object is what keeps it alive that long.
            bind_observer watched(observed ? &looking->observer : nullptr);
            run_frame(demo, read_mouse());
            threads.drawn(demo.balls_seconds);
        }
        while (kbhit()) getch();
    }

    // Runs after a failed load too, when some balls may hold memory and others none.
    for (auto& shape : demo.shape) shape.freeme();
    return memgood;
}

int quorvex_main() {
    // Start from the state a freshly started program has.
    mousediff = vectortype<int16_t>();
    light_direction = vectortype<float>();
    palette = palettetype{};

    // Where the data files are (or would be) is known before the display
    // opens, so that no output of the run can take their place.
    note_data_files();

    vmem = allocate_buffer(screen_bytes);
    depth1 = allocate_buffer(screen_bytes);
    depth2 = allocate_buffer(screen_bytes);

    int status = 0;
    if (!depth1 || !depth2 || !vmem) {
        std::printf("Insufficient memory");
        std::fflush(stdout);
        platform::say("cannot allocate the frame and depth buffers (3 x " + std::to_string(screen_bytes) + " bytes)");
        status = 1;
    } else {
        // Clears the frame buffer before the display opens. The mode found here is put back at the
        // end, whether or not opening worked.
        cls();
        uint8_t smode = csmode();
        initscrn(19);
        if (csmode() == 19) {
            const std::string folder = platform::text_setting("QUORVEX_DATA");
            if (!folder.empty() && !is_folder(folder.c_str()))
                platform::refuse_setting("QUORVEX_DATA", folder, " is not a folder");
            const std::string palette_path = data_file(palette_file_name);
            if (const std::string refused = data_file_refusal(palette_path); !refused.empty())
                platform::say(refused + "; every colour stays black");
            else if (!palette.load(palette_path.c_str()))
                platform::say(last_error().describe() + "; every colour stays black");
            // Applied even when the palette did not load: the demo then runs on with the one reset
            // above.
            palette.apply();
            if (!quorvex()) {
                platform::say(last_error().describe());
                status = 3;
            }
        } else {
            platform::say("cannot open display: " + platform::display_error());
            status = 2;
        }
        initscrn(static_cast<int8_t>(smode));
    }

    // One allocation may have failed while others worked, so each pointer is tested by itself.
    // Nulling them afterwards leaves no stale buffer behind for a later run.
    if (depth1) release_buffer(depth1);
    if (depth2) release_buffer(depth2);
    if (vmem) release_buffer(vmem);
    depth1 = depth2 = vmem = nullptr;
    return status;
}

}  // namespace app
