// The demo's frames looked inside: observing a frame changes none of its
// pixels, and what the observer saw of each frame adds up.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>
#include "app/quorvex.h"
#include "app/replay.h"
#include "platform/headless/headless.h"
#include "golden_input.h"
#include <quorvex/render/observe.h>
#include <quorvex/render/target.h>

using namespace quorvex;
using namespace app;

// The golden run's 600 frames, each drawn unobserved by the build's
// renderer and observed (through the plain one) in a second replay in step:
// every frame and depth buffer the same, and each observed frame's fates
// add up to the plates of the balls drawn.
TEST(ObservedDemo, GoldenRunUnchanged) {
    const auto script = golden_frames_input();
    ASSERT_EQ(script.size(), 600u);
    demo_replay unobserved(1), observed(1);
    ASSERT_TRUE(unobserved.start(QUORVEX_TEST_DATA "/ball.s3d"));
    ASSERT_TRUE(observed.start(QUORVEX_TEST_DATA "/ball.s3d"));
    frame_observer seen;
    for (int n = 0; n < 16; ++n) seen.number_plates(observed.ball(n));
    draw_target a, b;
    for (size_t f = 0; f < script.size(); ++f) {
        const mouse_input mouse{static_cast<int8_t>(script[f].buttons), script[f].dx, script[f].dy};
        unobserved.frame(a.planes(), mouse);
        seen.clear();
        {
            bind_observer watched(seen);
            observed.frame(b.planes(), mouse);
        }
        ASSERT_TRUE(a == b) << "frame " << f;
        const auto counts = seen.fate_counts();
        ASSERT_EQ(std::accumulate(counts.begin(), counts.end(), 0), observed.visible() * observed.ball(0).numplates)
            << "frame " << f;
        if (observed.visible() > 0) {
            ASSERT_EQ(seen.plates().back().ball, observed.visible() - 1) << "balls numbered by index";
        }
    }
}
