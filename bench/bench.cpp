// Benchmarks of the renderer: a real run of the demo, each of its frames
// timed once, beside llvmpipe drawing the same frames (the headline, printed
// last); the demo's 16-ball frame redrawn, the memory floor of a frame, the
// span filler's fill rate, growth with balls and plates, and the same
// polygons drawn by llvmpipe. A summary table with the ratios follows the
// usual output.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <ctime>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "app/quorvex.h"
#include "datafiles.h"
#include "app/replay.h"
#include "peer.h"
#include <quorvex/render/buffers.h>
#include <quorvex/render/fast/fast.h>
#include <quorvex/render/fast/hidden.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/target.h>

using namespace quorvex;
using namespace tools;
using namespace app;

namespace {

// ---- Scenes ----

// The balls' scene after this many frames of the demo: the first twenty
// press the left button ten times, so all sixteen balls are out.
constexpr int scene_frames = 100;

// Allocated as the demo allocates them, so that the copy to display memory
// costs what it costs there.
struct frame_buffers {
    uint8_t* frame = allocate_buffer(screen_bytes);
    uint8_t* high = allocate_buffer(screen_bytes);
    uint8_t* low = allocate_buffer(screen_bytes);
    frame_buffers() {
        if (!frame || !high || !low) std::abort();
        std::memset(frame, 0, screen_bytes);
        std::memset(high, 0, screen_bytes);
        std::memset(low, 0, screen_bytes);
    }
    frame_buffers(const frame_buffers&) = delete;
    frame_buffers& operator=(const frame_buffers&) = delete;
    ~frame_buffers() {
        release_buffer(frame);
        release_buffer(high);
        release_buffer(low);
    }
    frame_planes planes() const { return {frame, high, low}; }
};

// Fills like the plain renderer, and counts the pixels and polygons of
// those that are not hidden (which the fast plate renderer fills).
long filled_pixels = 0, filled_polygons = 0;
void fill_counted(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour) {
    bool hidden = fast::polygon_hidden(point, numpoints);
    long before = plain::pixels_tested;
    plain::polygon3d(point, numpoints, colour);
    if (!hidden) {
        filled_pixels += plain::pixels_tested - before;
        ++filled_polygons;
    }
}

// The demo's sixteen balls, each a sphere of `segments` plates around by
// `rings` plates from pole to pole, after scene_frames frames.
struct ball_scene {
    frame_buffers buffers;
    demo_replay replay;
    int plates_per_ball = 0;
    // By number of balls drawn: pixels the plain filler considers, and the
    // pixels and polygons left to the fast filler once the plates
    // behind what is drawn already are left out.
    long pixels[numshapes + 1] = {}, pixels_filled[numshapes + 1] = {}, polygons_filled[numshapes + 1] = {};

    ball_scene(int segments, int rings) {
        replay.start("", [=](shapetype& s) { return make_sphere(s, rings, segments, 20.0f); });
        plates_per_ball = replay.ball(0).numplates;
        for (int f = 0; f < scene_frames; ++f) {
            const int8_t button = f < 20 && f % 2 == 0 ? 1 : 0;
            replay.frame(buffers.planes(), {button, 0, 0}, [](shapetype& s) { fast::draw_shape(s); });
        }
        for (int balls = 0; balls <= numshapes; ++balls) {
            plain::pixels_tested = 0;
            filled_pixels = filled_polygons = 0;
            replay.redraw(
                buffers.planes(), [](shapetype& s) { plain::draw_shape(s, fill_counted); }, balls);
            pixels[balls] = plain::pixels_tested;
            pixels_filled[balls] = filled_pixels;
            polygons_filled[balls] = filled_polygons;
        }
    }
};

ball_scene& scene(int segments = 12, int rings = 8) {
    static std::map<std::pair<int, int>, std::unique_ptr<ball_scene>> scenes;
    auto& s = scenes[{segments, rings}];
    if (!s) s = std::make_unique<ball_scene>(segments, rings);
    return *s;
}

// The polygons frames hand to the filler, in drawing order: those of the
// 16-ball scene, or of each frame of the run.
polygon_frames captured, run_polygons;
polygon_frames* capturing = &captured;
void capture(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour) {
    if (numpoints >= 3) capturing->add(point, numpoints, colour);
}

// Figures the summary needs besides the times: work per iteration.
struct work {
    long pixels = 0;  // considered by the plain filler
    long plates = 0;
    long pixels_filled = 0;  // considered by the fast filler (hidden plates left out)
    long polygons_filled = 0;
};
std::map<std::string, work> work_of;
std::vector<std::string> registered;  // benchmark names in the order they were added

// ---- Frames ----

void draw_fast(shapetype& s) { fast::draw_shape(s); }
void draw_plain(shapetype& s) { plain::draw_shape(s); }

// One frame of the scene: both clears, `balls` balls, the copy to the display memory.
void bm_frame(benchmark::State& state, ball_scene* s, int balls, bool plain) {
    bind_target bound(s->buffers.planes());
    demo_replay::shape_drawer draw = plain ? draw_plain : draw_fast;
    for (auto _ : state) {
        s->replay.redraw(s->buffers.planes(), draw, balls);
        update_screen();
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(s->pixels[balls]);
    state.counters["plates"] = double(balls * s->plates_per_ball);
}

// The floor of any frame: two depth-plane fills, the frame fill, the copy.
void bm_floor(benchmark::State& state) {
    bind_target bound(scene().buffers.planes());
    for (auto _ : state) {
        cleardepth();
        cls();
        update_screen();
        benchmark::ClobberMemory();
    }
}

// ---- Fill rate ----

// Polygons in one flat corner list, so that all their depths can be moved at once.
struct polygon_set {
    std::vector<pointtype<int16_t>> corners;
    std::vector<int> first;  // first corner of each polygon; one more at the end
    template <class Corners> void add(const Corners& c) {
        if (first.empty()) first.push_back(0);
        corners.insert(corners.end(), c.begin(), c.end());
        first.push_back(int(corners.size()));
    }
    void add(std::initializer_list<pointtype<int16_t>> c) { add<std::initializer_list<pointtype<int16_t>>>(c); }
    void draw(bool plain) const {
        for (size_t n = 0; n + 1 < first.size(); ++n) {
            auto* p = &corners[size_t(first[n])];
            auto count = static_cast<int16_t>(first[n + 1] - first[n]);
            if (plain) plain::polygon3d(p, count, uint8_t(n));
            else fast::polygon3d(p, count, uint8_t(n));
        }
    }
};

pointtype<int16_t> pt(int x, int y, int z) {
    pointtype<int16_t> p;
    p.init(int16_t(x), int16_t(y), int16_t(z));
    return p;
}

// One polygon over nearly the whole screen, sloping in depth.
polygon_set large_polygons(int depth) {
    polygon_set s;
    s.add({pt(4, 2, depth), pt(316, 6, depth + 300), pt(312, 198, depth + 600), pt(2, 194, depth + 300)});
    return s;
}

// The screen tiled with small quadrilaterals, 8 by 6 pixels, about the size
// of the demo's plates.
polygon_set small_polygons(int depth) {
    polygon_set s;
    for (int y = 0; y + 6 <= screen_height; y += 6)
        for (int x = 0; x + 8 <= screen_width; x += 8)
            s.add({pt(x + 3, y, depth), pt(x + 8, y + 2, depth + 4), pt(x + 5, y + 6, depth + 6),
                   pt(x, y + 4, depth + 2)});
    return s;
}

long pixels_considered(const polygon_set& s) {
    bind_target bound(scene().buffers.planes());
    cleardepth();
    plain::pixels_tested = 0;
    s.draw(true);
    return plain::pixels_tested;
}

// Every pixel passes the depth test (`pass`; each pass draws one unit
// nearer than the last, which costs one subtraction per corner) or every
// pixel fails it (a depth buffer of zeros).
void bm_fill(benchmark::State& state, bool small, bool pass, bool plain) {
    const int top = 64000;
    polygon_set s = small ? small_polygons(top) : large_polygons(top);
    long pixels = pixels_considered(s);
    bind_target bound(scene().buffers.planes());
    cleardepth();
    if (!pass) {
        std::fill(depth1, depth1 + screen_bytes, 0);
        std::fill(depth2, depth2 + screen_bytes, 0);
    }
    int lowered = 0;
    for (auto _ : state) {
        s.draw(plain);
        if (pass) {
            if (++lowered == top) {  // start again on a cleared depth buffer
                state.PauseTiming();
                for (auto& c : s.corners) c.z = int16_t(c.z + top);
                lowered = 0;
                cleardepth();
                state.ResumeTiming();
            }
            for (auto& c : s.corners) --c.z;
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(pixels);
}

// ---- The peer ----

void bm_peer(benchmark::State& state, llvmpipe_peer* peer) {
    double cpu_total = 0;
    for (auto _ : state) {
        double wall = 0, cpu = 0;
        if (!peer->draw(1, wall, cpu)) {
            state.SkipWithError(peer->error().c_str());
            break;
        }
        state.SetIterationTime(wall);
        cpu_total += cpu;
    }
    state.counters["peer_cpu_us"] = benchmark::Counter(cpu_total * 1e6, benchmark::Counter::kAvgIterations);
}

// ---- A real run ----

// The frames a user sees: the demo from its start with the shape file's
// sphere, the left button pressed every fourth frame until all sixteen balls
// are out, the mouse steering the light to and fro throughout. Frames from
// run_settled on are timed, each once, as the demo draws it.
constexpr int run_presses = numshapes - balls_at_start;  // one press a ball
constexpr int run_settled = 300;                         // the balls are out and spread by then
int run_frames = 1200;                                   // timed frames (--run_frames)
int run_repetitions = 5;                                 // --run_repetitions

mouse_input run_input(int frame) {
    mouse_input in;
    if (frame < 4 * run_presses && frame % 4 == 0) in.buttons = 1;
    in.dx = int16_t(std::lround(6.0 * std::sin(frame / 37.0)));
    in.dy = int16_t(std::lround(4.0 * std::sin(frame / 61.0)));
    return in;
}

bool make_demo_ball(shapetype& s) { return make_sphere(s, 8, 12, 20.0f); }  // as SPHERE2.S3D

// Replays the run with the plain renderer and keeps the polygons of each
// timed frame for the peer.
void capture_run() {
    frame_buffers buffers;
    demo_replay replay(1);  // the capture keeps one list of polygons, in drawing order
    if (!replay.start("", make_demo_ball)) std::abort();
    polygon_frames discarded;
    for (int f = 0; f < run_settled + run_frames; ++f) {
        capturing = f < run_settled ? &discarded : &run_polygons;
        replay.frame(buffers.planes(), run_input(f), [](shapetype& s) { plain::draw_shape(s, capture); });
        if (f >= run_settled) run_polygons.end_frame();
        discarded = polygon_frames();
    }
    capturing = &captured;
}

double seconds_of(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double now_seconds() { return seconds_of(CLOCK_MONOTONIC); }

double cpu_seconds() { return seconds_of(CLOCK_PROCESS_CPUTIME_ID); }

// One repetition of the run by one of our renderers on `threads` threads:
// each timed frame's whole work (both clears, the button latch, light,
// spin, every ball moved, sorted and drawn, the copy) in seconds.
std::vector<double> time_run(shape_drawer draw, int threads, double* cpu_per_frame = nullptr) {
    frame_buffers buffers;
    demo_replay replay(threads);
    if (!replay.start("", make_demo_ball)) std::abort();
    for (int f = 0; f < run_settled; ++f) replay.frame(buffers.planes(), run_input(f), draw);
    std::vector<double> times;
    times.reserve(size_t(run_frames));
    const double cpu_start = cpu_seconds();
    for (int f = run_settled; f < run_settled + run_frames; ++f) {
        const mouse_input in = run_input(f);
        double start = now_seconds();
        replay.frame(buffers.planes(), in, draw);
        times.push_back(now_seconds() - start);
    }
    if (cpu_per_frame) *cpu_per_frame = (cpu_seconds() - cpu_start) / run_frames;
    return times;
}

// Mean and percentiles of one repetition, in microseconds.
struct run_figures {
    double mean = 0, p50 = 0, p90 = 0, p99 = 0, worst = 0;
};
run_figures figures_of(std::vector<double> t) {
    run_figures r;
    if (t.empty()) return r;
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double v : t) sum += v;
    auto at = [&](double q) { return 1e6 * t[std::min(t.size() - 1, size_t(q * double(t.size())))]; };
    r.mean = 1e6 * sum / double(t.size());
    r.p50 = at(0.50);
    r.p90 = at(0.90);
    r.p99 = at(0.99);
    r.worst = 1e6 * t.back();
    return r;
}

std::string load_average() {
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return "unknown";
    char text[128] = {};
    if (!std::fgets(text, sizeof text, f)) text[0] = 0;
    std::fclose(f);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The run by ours, the plain renderer and each peer, repetitions
// interleaved (the order turned each time), then the table: the minimum and
// median over repetitions of each figure, and ours / peer within the run.
void report_run(std::vector<std::pair<std::string, llvmpipe_peer*>> peers, bool ours_only) {
    struct entry {
        std::string name;
        std::function<bool(std::vector<double>&)> run;
        std::vector<run_figures> reps;
        std::string error;
    };
    std::vector<entry> entries;
    const int threads = default_threads();
    std::vector<double> ours_cpu;  // per frame, each repetition
    entries.push_back({"ours (fast, " + std::to_string(threads) + (threads == 1 ? " thread)" : " threads)"),
                       [&](std::vector<double>& t) {
                           double cpu = 0;
                           t = time_run(draw_fast, threads, &cpu);
                           ours_cpu.push_back(cpu);
                           return true;
                       },
                       {},
                       {}});
    entries.push_back({"plain renderer",
                       [=](std::vector<double>& t) {
                           t = time_run(draw_plain, threads);
                           return true;
                       },
                       {},
                       ours_only ? "left out (--ours_only)" : ""});
    // Ours on one thread, beside the headline: what each core does.
    entries.push_back({"ours (fast, 1 thread)",
                       [](std::vector<double>& t) {
                           t = time_run(draw_fast, 1);
                           return true;
                       },
                       {},
                       threads == 1 ? "the same as the first row" : ""});
    for (auto& [name, peer] : peers)
        entries.push_back({name,
                           [runner = peer](std::vector<double>& t) {
                               double cpu = 0;
                               return runner->draw(run_frames, t, cpu);
                           },
                           {},
                           peer->error()});
    const std::string load_before = load_average();
    for (int r = 0; r < run_repetitions; ++r)
        for (size_t k = 0; k < entries.size(); ++k) {
            entry& e = entries[(k + size_t(r)) % entries.size()];
            if (!e.error.empty()) continue;
            std::vector<double> t;
            if (!e.run(t)) {
                e.error = "failed";
                continue;
            }
            e.reps.push_back(figures_of(t));
        }
    const std::string load_after = load_average();

    std::printf(
        "\nReal run: %d frames, each timed once (frames %d-%d of the demo: %d presses bring all sixteen\n"
        "balls out by frame %d, the mouse steers the light throughout); %d repetitions.\n"
        "Load (/proc/loadavg) before: %s; after: %s\n",
        run_frames, run_settled, run_settled + run_frames - 1, run_presses, 4 * run_presses, run_repetitions,
        load_before.c_str(), load_after.c_str());
    std::printf("  %-28s %17s %17s %17s %17s\n", "us per frame (min / median)", "mean", "p50", "p90", "p99");
    auto stat = [](const std::vector<run_figures>& reps, double run_figures::*field, bool median) {
        std::vector<double> v;
        for (const auto& r : reps) v.push_back(r.*field);
        return median ? median_of(v) : *std::min_element(v.begin(), v.end());
    };
    for (const entry& e : entries) {
        if (e.reps.empty()) {
            std::printf("  %-28s %s\n", e.name.c_str(), e.error.c_str());
            continue;
        }
        std::printf("  %-28s", e.name.c_str());
        for (auto field : {&run_figures::mean, &run_figures::p50, &run_figures::p90, &run_figures::p99})
            std::printf("  %7.1f / %7.1f", stat(e.reps, field, false), stat(e.reps, field, true));
        std::printf("\n");
    }
    // Ours / the best peer setting: the best means, and the median over
    // repetitions of each repetition's own ratio.
    const entry& ours = entries[0];
    if (ours.reps.empty()) return;
    double best_peer = 0;
    std::string best_name;
    std::vector<double> best_in_rep(ours.reps.size(), 0.0);  // the best peer's mean in each repetition
    for (size_t k = 3; k < entries.size(); ++k) {
        const entry& e = entries[k];
        if (e.reps.empty()) continue;
        double m = stat(e.reps, &run_figures::mean, false);
        if (best_name.empty() || m < best_peer) best_peer = m, best_name = e.name;
        for (size_t r = 0; r < best_in_rep.size() && r < e.reps.size(); ++r)
            if (best_in_rep[r] == 0 || e.reps[r].mean < best_in_rep[r]) best_in_rep[r] = e.reps[r].mean;
    }
    std::vector<double> ratios;
    for (size_t r = 0; r < best_in_rep.size(); ++r)
        if (best_in_rep[r] > 0) ratios.push_back(best_in_rep[r] / ours.reps[r].mean);
    double ours_mean = stat(ours.reps, &run_figures::mean, false);
    if (!ours_cpu.empty())
        std::printf("  ours, processor time per frame on all %d threads (their waits included): %.1f / %.1f us\n",
                    threads, 1e6 * *std::min_element(ours_cpu.begin(), ours_cpu.end()), 1e6 * median_of(ours_cpu));
    if (!entries[2].reps.empty())
        std::printf("  ours, %d threads against one (mean): %.2f times as fast\n", threads,
                    stat(entries[2].reps, &run_figures::mean, false) / ours_mean);
    if (!entries[1].reps.empty())
        std::printf("  plain / ours (mean): %.2f\n", stat(entries[1].reps, &run_figures::mean, false) / ours_mean);
    if (!best_name.empty())
        std::printf(
            "  HEADLINE peer / ours on the real run (best thread setting: %s): %.2f (best means), "
            "%.2f (median over repetitions) (target 5)\n",
            best_name.c_str(), best_peer / ours_mean, median_of(ratios));
}

// ---- Summary ----

double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The console table, then a summary from the same runs: the minimum over
// repetitions, and the median beside it.
class summary_reporter : public benchmark::ConsoleReporter {
  public:
    summary_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const auto& r : runs) {
            // The table shows single runs, or the minimum and median of repetitions.
            bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate ? r.aggregate_name == "min" || r.aggregate_name == "median" : r.repetitions <= 1)
                shown.push_back(r);
            if (r.error_occurred) continue;
            double us = r.GetAdjustedRealTime() * unit_to_us(r.time_unit);
            std::string name = r.run_name.str();
            const std::string manual = "/manual_time";
            if (name.size() > manual.size() && name.ends_with(manual)) name.resize(name.size() - manual.size());
            if (!aggregate) {
                min_[name] = std::min(min_.count(name) ? min_[name] : us, us);
                if (r.repetitions <= 1) median_[name] = us;
            } else if (r.aggregate_name == "min") {
                min_[name] = us;
            } else if (r.aggregate_name == "median") {
                median_[name] = us;
            }
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        auto has = [&](const std::string& n) { return min_.count(n) != 0; };
        auto print = [&](const char* format, auto... values) {
            char text[300];
            std::snprintf(text, sizeof text, format, values...);
            out << text;
        };
        auto line = [&](const char* what, const std::string& n, const std::string& note = "") {
            if (has(n)) print("  %-32s %9.1f us %9.1f us  %s\n", what, min_[n], median_[n], note.c_str());
        };
        auto ratio = [&](const std::string& a, const std::string& b, const char* what) {
            if (!has(a) || !has(b)) return std::string();
            char text[120];
            std::snprintf(text, sizeof text, "%s %.2f", what, min_[a] / min_[b]);
            return std::string(text);
        };
        const std::string frame = "frame/16_balls";
        out << "\nSummary (minimum and median over the repetitions)\n";
        print("  %-32s %12s %12s\n", "", "min", "median");
        line("our 16-ball frame", frame);
        line("plain renderer, same frame", "frame/16_balls_plain",
             ratio("frame/16_balls_plain", frame, "plain / ours"));
        line("llvmpipe, one thread", "peer/llvmpipe_1_thread",
             ratio("peer/llvmpipe_1_thread", frame, "peer / ours") + " (target 5)");
        line("llvmpipe, default threads", "peer/llvmpipe_threads",
             ratio("peer/llvmpipe_threads", frame, "peer / ours"));
        line("floor: clears and copy", "floor");
        line("the frame's polygons, filled", "fill/frame_polygons", "(with one depth clear)");

        // The filler's own cost per pixel considered, on large and small polygons.
        double best = 0;
        std::string best_name;
        for (const auto& n : registered)
            if ((n.rfind("fill/large", 0) == 0 || n.rfind("fill/small", 0) == 0) && has(n)) {
                double per_pixel = min_[n] * 1000.0 / double(work_of[n].pixels);
                print("  %-32s %9.3f ns per pixel considered\n", n.c_str(), per_pixel);
                if (n.find("plain") == std::string::npos && (best_name.empty() || per_pixel < best))
                    best = per_pixel, best_name = n;
            }
        // The bound: floor + the filler's best cost per pixel x the frame's
        // pixels, those of all its polygons as the plain filler considers
        // them. Beside it the same over the pixels of the polygons ours still
        // fills, which shrinks as more plates are found hidden.
        if (has(frame) && has("floor") && !best_name.empty()) {
            const work& w = work_of[frame];
            double bound = min_["floor"] + best * double(w.pixels) / 1000.0;
            double filled_bound = min_["floor"] + best * double(w.pixels_filled) / 1000.0;
            print(
                "  the frame has %ld plates and %ld pixels for the plain filler; %ld polygons and %ld pixels\n"
                "  go to ours, the rest being hidden; best fill cost %.3f ns (%s)\n",
                w.plates, w.pixels, w.polygons_filled, w.pixels_filled, best, best_name.c_str());
            print("  bound = floor + best x the frame's pixels = %.1f us; frame / bound %.2f (target 4)\n", bound,
                  min_[frame] / bound);
            print("  over the pixels ours fills only: %.1f us; frame / that %.2f\n", filled_bound,
                  min_[frame] / filled_bound);
        }

        out << "\nGrowth (minimum)\n";
        print("  %-6s %8s %8s %10s %14s\n", "balls", "plates", "pixels", "frame us", "us per ball");
        for (const auto& n : registered)
            if (n.rfind("growth/balls/", 0) == 0 && has(n)) {
                int balls = std::stoi(n.substr(13));
                double per_ball = balls && has("growth/balls/0") ? (min_[n] - min_["growth/balls/0"]) / balls : 0;
                print("  %-6d %8ld %8ld %10.1f %14.1f\n", balls, work_of[n].plates, work_of[n].pixels, min_[n],
                      per_ball);
            }
        print("  %-6s %8s %8s %10s %14s\n", "sphere", "plates", "pixels", "frame us", "ns per plate");
        for (const auto& n : registered)
            if (n.rfind("growth/sphere/", 0) == 0 && has(n))
                print("  %-6s %8ld %8ld %10.1f %14.1f\n", n.substr(14).c_str(), work_of[n].plates, work_of[n].pixels,
                      min_[n], min_[n] * 1000.0 / double(work_of[n].plates));
    }

  private:
    static double unit_to_us(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-3;
            case benchmark::kMicrosecond: return 1.0;
            case benchmark::kMillisecond: return 1e3;
            default: return 1e6;
        }
    }
    std::map<std::string, double> min_, median_;
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a peer that died is reported, not fatal

    // The real run's own options, taken out before Google Benchmark's.
    // --ours_only: the run by our renderer alone, for profiles.
    bool run_only = false, no_peer = false, ours_only = false;
    int kept = 1;
    for (int a = 1; a < argc; ++a) {
        std::string arg = argv[a];
        auto value = [&](const char* name, int& out) {
            std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) != 0) return false;
            out = std::atoi(arg.c_str() + prefix.size());
            return true;
        };
        if (arg == "--run_only") run_only = true;
        else if (arg == "--no_peer") no_peer = true;
        else if (arg == "--ours_only") ours_only = no_peer = run_only = true;
        else if (value("--run_frames", run_frames) || value("--run_repetitions", run_repetitions)) {
            if (run_frames < 1 || run_repetitions < 1) {
                std::fprintf(stderr, "quorvex_bench: %s: needs a count of at least 1\n", arg.c_str());
                return 1;
            }
        } else argv[kept++] = argv[a];
    }
    argc = kept;

    // The run's peers are forked first, before any thread exists, with the
    // polygons of the run's frames.
    if (!no_peer) capture_run();
    std::vector<std::unique_ptr<llvmpipe_peer>> run_peers;
    std::vector<std::pair<std::string, llvmpipe_peer*>> peer_list;
    if (!no_peer)
        for (auto [name, threads] : {std::pair{"llvmpipe, one thread", 0}, {"llvmpipe, default threads", -1}}) {
            run_peers.push_back(std::make_unique<llvmpipe_peer>(run_polygons, threads));
            peer_list.push_back({name, run_peers.back().get()});
        }
    if (run_only) {
        report_run(peer_list, ours_only);
        return 0;
    }

    // The peers are forked now, before any thread exists, with the 16-ball
    // frame's polygons.
    ball_scene& demo = scene();
    demo.replay.redraw(
        demo.buffers.planes(), [](shapetype& s) { plain::draw_shape(s, capture); }, numshapes);
    captured.end_frame();
    llvmpipe_peer single(captured, 0), threaded(captured, -1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("scene", "the demo's 16 balls after " + std::to_string(scene_frames) + " frames");
    benchmark::AddCustomContext("peer", single.error().empty() ? single.renderer() : single.error());

    auto add = [](const std::string& name, auto fn, work w) {
        work_of[name] = w;
        registered.push_back(name);
        return benchmark::RegisterBenchmark(name.c_str(), fn)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", min_of);
    };
    long frame_pixels = demo.pixels[numshapes];
    long frame_plates = long(numshapes) * demo.plates_per_ball;
    const work frame_work{frame_pixels, frame_plates, demo.pixels_filled[numshapes], demo.polygons_filled[numshapes]};
    add(
        "frame/16_balls", [&](benchmark::State& s) { bm_frame(s, &demo, numshapes, false); }, frame_work);
    add("frame/16_balls_plain", [&](benchmark::State& s) { bm_frame(s, &demo, numshapes, true); },
        {frame_pixels, frame_plates});
    add("peer/llvmpipe_1_thread", [&](benchmark::State& s) { bm_peer(s, &single); }, {frame_pixels, frame_plates})
        ->UseManualTime();
    add("peer/llvmpipe_threads", [&](benchmark::State& s) { bm_peer(s, &threaded); }, {frame_pixels, frame_plates})
        ->UseManualTime();
    add("floor", bm_floor, {});

    // The frame's own polygons, straight to the filler after the clears.
    static polygon_set frame_set;
    for (const auto& p : captured.polygons)
        frame_set.add(
            std::vector<pointtype<int16_t>>(&captured.corners[p.first], &captured.corners[p.first] + p.count));
    add("fill/frame_polygons",
        [](benchmark::State& s) {
            bind_target bound(scene().buffers.planes());
            for (auto _ : s) {
                cleardepth();
                frame_set.draw(false);
                benchmark::ClobberMemory();
            }
        },
        {frame_pixels, long(captured.polygons.size())});
    for (bool small : {false, true})
        for (bool pass : {true, false})
            for (bool plain : {false, true}) {
                std::string name = std::string("fill/") + (small ? "small" : "large") + (pass ? "_pass" : "_fail") +
                                   (plain ? "_plain" : "");
                polygon_set set = small ? small_polygons(64000) : large_polygons(64000);
                add(name, [=](benchmark::State& s) { bm_fill(s, small, pass, plain); },
                    {pixels_considered(set), long(set.first.size() - 1)});
            }

    for (int balls : {0, 1, 2, 4, 8, 16})
        add("growth/balls/" + std::to_string(balls),
            [&, balls](benchmark::State& s) { bm_frame(s, &demo, balls, false); },
            {demo.pixels[balls], long(balls) * demo.plates_per_ball});
    for (auto [segments, rings] : {std::pair{12, 6}, {24, 12}, {36, 18}, {48, 24}}) {
        ball_scene* s = &scene(segments, rings);
        add("growth/sphere/" + std::to_string(segments) + "x" + std::to_string(rings),
            [s](benchmark::State& st) { bm_frame(st, s, numshapes, false); },
            {s->pixels[numshapes], long(numshapes) * s->plates_per_ball});
    }

    summary_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    report_run(peer_list, ours_only);  // the headline, last so that it ends the output
    return 0;
}
