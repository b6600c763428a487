/*
 * Times OpenGL drawing of recorded polygon frames in a forked child and passes the figures back
 * over two pipes. The constructor forks, then blocks until the child sends one length-prefixed
 * text: its renderer name, or a reason starting with '!'. After that, each draw() sends a 32-bit
 * frame count and reads back count + 1 doubles, the wall time of each frame followed by the CPU
 * total. A count of 0 from the destructor ends the child. Both ends must keep to this order, since
 * nothing in the stream marks where a message starts.
 */
#include "peer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <quorvex/colour/palclass.h>
#include <quorvex/render/buffers.h>
#include "datafiles.h"

#ifdef QUORVEX_WITH_OSMESA
#include <GL/osmesa.h>
#endif

using namespace quorvex;
using namespace tools;

namespace {

bool write_all(int fd, const void* data, size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// A pipe may deliver fewer bytes than asked for, so this loops until size is reached. End of file
// (n == 0) returns false, which is how each side notices that the other has gone.
bool read_all(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

#ifdef QUORVEX_WITH_OSMESA
bool write_text(int fd, const std::string& text) {
    uint32_t size = uint32_t(text.size());
    return write_all(fd, &size, sizeof size) && write_all(fd, text.data(), size);
}

bool read_text(int fd, std::string& text) {
    uint32_t size = 0;
    // The limit keeps a garbled length from driving a huge resize.
    if (!read_all(fd, &size, sizeof size) || size > 4096) return false;
    text.resize(size);
    return read_all(fd, text.data(), size);
}

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The child: makes the context with the thread count asked for, answers with
// its renderer name (or "!why"), then draws frames on request until told 0.
// Each frame's vertices are made before its time starts, so that the time
// is that of the clear, the draw and the finish alone.
[[noreturn]] void serve(const polygon_frames& frames, int threads, int in, int out) {
    if (threads < 0) unsetenv("LP_NUM_THREADS");
    else setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);

    // OSMesa draws straight into this memory, so it must not be resized or freed while the context
    // is current.
    std::vector<uint8_t> rgba(size_t(screen_bytes) * 4);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (!context || !OSMesaMakeCurrent(context, rgba.data(), GL_UNSIGNED_BYTE, screen_width, screen_height)) {
        write_text(out, "!OSMesa could not make a 320x200 RGBA context with a 16-bit depth buffer");
        // _exit skips the exit handlers and the stdio buffers inherited from the parent, which
        // would otherwise run or be flushed twice.
        _exit(1);
    }
    if (frames.frames() == 0) {
        write_text(out, "!no frames to draw");
        _exit(1);
    }

    // Each polygon as a fan of triangles in clip coordinates: pixel centres,
    // row 0 at the top, the unsigned 16-bit depth onto -1..1.
    palettetype palette = make_demo_palette();
    std::vector<float> vertices;
    std::vector<uint8_t> colours;
    // One past the last valid index, so the first make_vertices call never takes the early return.
    size_t made = frames.frames();  // the frame whose vertices are made; none yet
    auto make_vertices = [&](size_t f) {
        if (f == made) return;
        made = f;
        vertices.clear();
        colours.clear();
        for (size_t n = frames.frame_start[f]; n < frames.frame_start[f + 1]; ++n) {
            const polygon_frames::polygon& p = frames.polygons[n];
            const pointtype<int16_t>* corners = &frames.corners[p.first];
            const colourtype& c = palette.colour[p.colour];
            auto corner = [&](const pointtype<int16_t>& q) {
                vertices.push_back((float(q.x) + 0.5f) / float(screen_centre_column) - 1.0f);
                vertices.push_back(1.0f - (float(q.y) + 0.5f) / float(screen_centre_row));
                // The cast reads the depth bits as unsigned: 0 maps to -1, and a stored -1 is
                // 65535, which maps to 65535 / 32767.5 - 1 = 1.
                vertices.push_back(float(uint16_t(q.z)) / 32767.5f - 1.0f);
                for (uint8_t level : {c.red, c.green, c.blue}) colours.push_back(uint8_t(level * 4));
                colours.push_back(255);
            };
            // Five corners give the triangles 0-1-2, 0-2-3 and 0-3-4; fewer than three corners
            // give none.
            for (size_t k = 1; k + 1 < p.count; ++k) {
                corner(corners[0]);
                corner(corners[k]);
                corner(corners[k + 1]);
            }
        }
        // GL keeps only the raw pointers, and refilling the vectors may move their storage, so
        // both are set again after each rebuild.
        glVertexPointer(3, GL_FLOAT, 0, vertices.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    };
    glViewport(0, 0, screen_width, screen_height);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    // Of equal depths, the polygon drawn first keeps the pixel.
    glDepthFunc(GL_LESS);
    glDisable(GL_DITHER);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    auto draw_frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 3));
        // Without waiting here, the clocks could stop while rasterising was still under way.
        glFinish();
    };
    make_vertices(0);
    for (int f = 0; f < 3; ++f) draw_frame();  // the shaders are compiled on first use

    GLint depth_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    auto name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Sent after the warm-up frames, so the parent cannot request timed frames before they are
    // done.
    write_text(out, std::string(name ? name : "?") + ", " + std::to_string(depth_bits) + "-bit depth");

    int32_t count = 0;
    std::vector<double> times;
    // Kept across requests: with three recorded frames, two requests for two frames draw 0, 1 and
    // then 2, 0.
    size_t next = 0;  // the frame to draw next
    while (read_all(in, &count, sizeof count) && count > 0) {
        times.assign(size_t(count) + 1, 0.0);
        for (int32_t f = 0; f < count; ++f) {
            make_vertices(next);
            next = next + 1 == frames.frames() ? 0 : next + 1;
            double wall = seconds(CLOCK_MONOTONIC), cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
            draw_frame();
            times[size_t(f)] = seconds(CLOCK_MONOTONIC) - wall;
            // The extra last slot sums CPU time over the whole request, leaving out the vertex
            // building.
            times[size_t(count)] += seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        }
        // Sent once per request, so no pipe traffic falls between the timed frames.
        if (!write_all(out, times.data(), times.size() * sizeof(double))) break;
    }
    OSMesaDestroyContext(context);
    _exit(0);
}
#endif

}  // namespace

llvmpipe_peer::llvmpipe_peer(const polygon_frames& frames, int threads) {
#ifdef QUORVEX_WITH_OSMESA
    int down[2], up[2];
    if (pipe(down) != 0) {
        error_ = "no pipe";
        return;
    }
    if (pipe(up) != 0) {
        close(down[0]);
        close(down[1]);
        error_ = "no pipe";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // If the child kept its copy of this write end, it would never see end of file when the
        // parent closes its own.
        close(down[1]);
        close(up[0]);
        serve(frames, threads, down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    to_child_ = down[1];
    from_child_ = up[0];
    // The pipe ends are already stored, so the destructor closes them even when the fork failed.
    if (pid_ < 0) {
        error_ = "cannot start the peer process";
        return;
    }
    std::string answer;
    if (!read_text(from_child_, answer)) error_ = "the peer process ended before making its context";
    else if (!answer.empty() && answer[0] == '!') error_ = answer.substr(1);
    else renderer_ = answer;
#else
    (void)frames;
    (void)threads;
    error_ = "built without OSMesa (install libosmesa6-dev)";
#endif
}

llvmpipe_peer::~llvmpipe_peer() {
    if (to_child_ >= 0) {
        int32_t stop = 0;
        write_all(to_child_, &stop, sizeof stop);
        close(to_child_);
    }
    if (from_child_ >= 0) close(from_child_);
    // Reaps the child, after the stop count and the closed pipe have let its loop end.
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

bool llvmpipe_peer::draw(int frames, std::vector<double>& wall_each, double& cpu) {
    if (!error_.empty()) return false;
    // The child takes a count of 0 or less as the order to stop, so none is sent from here. error_
    // is never cleared, so later calls fail too.
    if (frames <= 0) {
        error_ = "no frames asked for";
        return false;
    }
    int32_t n = frames;
    std::vector<double> times(size_t(frames) + 1);
    if (!write_all(to_child_, &n, sizeof n) || !read_all(from_child_, times.data(), times.size() * sizeof(double))) {
        error_ = "the peer process stopped answering";
        return false;
    }
    // The CPU total has to be taken before pop_back leaves only the frame times.
    cpu = times.back() / frames;
    times.pop_back();
    wall_each = std::move(times);
    return true;
}

bool llvmpipe_peer::draw(int frames, double& wall, double& cpu) {
    std::vector<double> each;
    if (!draw(frames, each, cpu)) return false;
    wall = 0;
    for (double t : each) wall += t;
    wall /= frames;
    return true;
}
