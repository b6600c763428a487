// Draws one frame of sixteen shapes twice: once on this thread, once on
// four std::threads that each draw four of the shapes into a frame and
// depth buffer of their own, merged afterwards by depth. The two frames
// must be equal, pixel for pixel; the frame is written as a PGM picture
// of its palette indices.
//
//   four-threads SHAPE.S3D OUT.pgm
//
// The buffers the renderer draws into are each thread's own: a new thread
// draws nothing until it binds a target of its own (bind_target). The light
// is one for every thread: the main thread binds it, and holds it while
// the others draw.
#include <quorvex/quorvex.h>

#include <cstdio>
#include <thread>
#include <vector>

using namespace quorvex;

namespace {

constexpr size_t shape_count = 16;
constexpr size_t thread_count = 4;

// Sixteen copies of the shape on a four-by-four grid, each turned its own way.
// Every drawing reads shapes freshly loaded: draw() keeps the plates in the
// order it sorted them to, and that order decides between plates of equal
// depth in the next drawing.
bool load_shapes(const char* file, std::vector<shapetype>& shapes) {
    shapes.resize(shape_count);
    for (size_t n = 0; n < shape_count; ++n) {
        if (!shapes[n].load(file)) return false;
        shapes[n].rotate(0.4f * float(n), 0.25f * float(n), 0.1f * float(n));
        // Close enough that neighbours overlap, each row a little nearer than the last.
        shapes[n].position.init(static_cast<int16_t>(118 + 28 * (n % 4)), static_cast<int16_t>(58 + 28 * (n / 4)),
                                static_cast<int16_t>(300 - 12 * n));
    }
    return true;
}

void release(std::vector<shapetype>& shapes) {
    for (shapetype& s : shapes) s.freeme();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: four-threads SHAPE.S3D OUT.pgm\n");
        return 2;
    }
    // One thread: every shape in order into one target.
    std::vector<shapetype> shapes;
    if (!load_shapes(argv[1], shapes)) {
        std::fprintf(stderr, "four-threads: %s\n", last_error().describe().c_str());
        return 1;
    }
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    draw_target alone;
    std::vector<draw_target> part(thread_count);
    for (const draw_target& t : part)
        if (alone.empty() || t.empty()) {
            std::fprintf(stderr, "four-threads: cannot allocate the frames\n");
            return 1;
        }
    bind_target bound(alone, light);  // until main returns: this thread's target, and the light
    for (shapetype& s : shapes) s.draw();
    release(shapes);

    // Four threads: thread t draws shapes 4t to 4t+3, in order, into its own target.
    if (!load_shapes(argv[1], shapes)) return 1;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < thread_count; ++t)
        threads.emplace_back([&, t] {
            bind_target mine(part[t]);
            for (size_t n = t * 4; n < t * 4 + 4; ++n) shapes[n].draw();
        });
    for (std::thread& th : threads) th.join();
    release(shapes);

    // The parts merged in thread order: a pixel keeps the nearest colour, and
    // of equal depths the one drawn first, as one thread drawing in order does.
    const screen_box whole{0, screen_width - 1, 0, screen_height - 1};
    for (size_t t = 1; t < thread_count; ++t) merge_frame(part[0].planes(), part[t].planes(), whole);

    if (!(part[0] == alone)) {
        std::fprintf(stderr, "four-threads: the frame drawn on %zu threads differs from the one drawn on one\n",
                     thread_count);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    bool written = out && std::fprintf(out, "P5\n%d %d\n255\n", screen_width, screen_height) > 0 &&
                   std::fwrite(alone.colour(), 1, sizeof(uint8_t) * screen_bytes, out) == size_t(screen_bytes);
    if (out && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "four-threads: %s: cannot write the picture\n", argv[2]);
        return 1;
    }
    std::printf("four threads drew the frame one thread draws\n");
    return 0;
}
