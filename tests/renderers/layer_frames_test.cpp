// The renderer object against the library's other names: the demo's golden
// run drawn through it gives the same frames and depths, and eight threads,
// each with a renderer (or a target and scene) of its own and a light of
// its own, draw what one thread draws alone. scripts/threads.sh runs these
// under ThreadSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>
#include "app/quorvex.h"
#include "app/replay.h"
#include "platform/headless/headless.h"
#include "golden_input.h"
#include <quorvex/render/plate.h>
#include <quorvex/render/scene.h>
#include <quorvex/render/target.h>
#include <quorvex/renderer.h>
#include <quorvex/shape.h>

using namespace quorvex;
using app::demo_replay;

namespace {

// The replay draws each ball through this, on the caller's thread, with the
// light it lent the library for the frame and the ball's shading range.
thread_local renderer* drawing_layer = nullptr;
void draw_through_layer(shapetype& ball) {
    drawing_layer->set_light(drawing_light());
    drawing_layer->set_shading_range(shading_range);
    drawing_layer->draw(ball);
}

}  // namespace

TEST(RendererObject, DrawsTheGoldenRunAsTheLibrarysNamesDo) {
    const auto script = golden_frames_input();
    ASSERT_EQ(script.size(), 600u);
    demo_replay parts_run(1), layer_run(1);
    ASSERT_TRUE(parts_run.start(QUORVEX_TEST_DATA "/ball.s3d"));
    ASSERT_TRUE(layer_run.start(QUORVEX_TEST_DATA "/ball.s3d"));
    draw_target parts, unused;
    renderer layer;
    ASSERT_TRUE(layer.ready());
    drawing_layer = &layer;
    int drawn_frames = 0;
    for (size_t f = 0; f < script.size(); ++f) {
        const app::mouse_input mouse{static_cast<int8_t>(script[f].buttons), script[f].dx, script[f].dy};
        parts_run.frame(parts.planes(), mouse);
        layer.clear();
        layer_run.frame(unused.planes(), mouse, draw_through_layer);
        ASSERT_TRUE(layer.frame() == parts) << "frame " << f;
        drawn_frames += layer.pixel(160, 100) != 0 || layer.depth(0, 0) != 0xFFFF;
    }
    drawing_layer = nullptr;
    EXPECT_GT(drawn_frames, 100) << "the frames compared are not empty";
}

namespace {

constexpr int thread_count = 8;
constexpr int16_t ball_count = 16;

// Sixteen balls on a grid, each turned its own way; thread t's light and
// shading range are its own.
std::vector<shape> thread_balls() {
    std::vector<shape> balls;
    for (int16_t n = 0; n < ball_count; ++n) {
        auto ball = shape::from_file(QUORVEX_TEST_DATA "/ball.s3d");
        if (!ball) return {};
        ball->rotate(0.4f * float(n), 0.25f * float(n), 0.1f * float(n));
        balls.push_back(std::move(*ball));
    }
    return balls;
}
pointtype<int16_t> place(int16_t n) {
    return {static_cast<int16_t>(118 + 28 * (n % 4)), static_cast<int16_t>(58 + 28 * (n / 4)),
            static_cast<int16_t>(300 - 12 * n)};
}
vectortype<float> light_of(int t) { return {-10.0f + 3.0f * float(t), -10.0f, -2.0f - float(t)}; }
int16_t range_of(int t) { return static_cast<int16_t>(8 + 4 * t); }

// Thread t's frame through a renderer object of its own.
void draw_with_renderer(int t, renderer& r) {
    std::vector<shape> balls = thread_balls();
    r.set_light(light_of(t));
    r.set_shading_range(range_of(t));
    for (int16_t n = 0; n < int16_t(balls.size()); ++n) r.draw(balls[size_t(n)], place(n));
}

// Thread t's frame through the library's older names, the safe way: the
// thread binds a target and a scene of its own and sets its own range.
void draw_with_bindings(int t, draw_target& frame) {
    std::vector<shape> balls = thread_balls();
    bind_target bound(frame);
    const drawing_scene scene{light_of(t), maxz};
    bind_scene lit(scene);
    shading_range = range_of(t);
    for (int16_t n = 0; n < int16_t(balls.size()); ++n) {
        balls[size_t(n)].parts().position = place(n);
        balls[size_t(n)].parts().draw();
    }
}

}  // namespace

TEST(RendererObject, EightThreadsEachDrawWhatOneDrawsAlone) {
    ASSERT_EQ(thread_balls().size(), size_t(ball_count));
    std::vector<renderer> alone(thread_count), together(thread_count);
    std::vector<draw_target> bound_alone(thread_count), bound_together(thread_count);
    for (int t = 0; t < thread_count; ++t) {
        draw_with_renderer(t, alone[size_t(t)]);
        draw_with_bindings(t, bound_alone[size_t(t)]);
        ASSERT_TRUE(alone[size_t(t)].frame() == bound_alone[size_t(t)]) << "thread " << t;
    }
    EXPECT_FALSE(alone[0].frame() == alone[1].frame()) << "the threads' lights differ, so must their frames";

    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t)
        threads.emplace_back([&, t] {
            draw_with_renderer(t, together[size_t(t)]);
            draw_with_bindings(t, bound_together[size_t(t)]);
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < thread_count; ++t) {
        EXPECT_TRUE(together[size_t(t)].frame() == alone[size_t(t)].frame()) << "renderer, thread " << t;
        EXPECT_TRUE(bound_together[size_t(t)] == bound_alone[size_t(t)]) << "bindings, thread " << t;
    }
}
