// Drawing targets and their binding, and drawing on a thread that has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>
#include <quorvex/error.h>
#include <quorvex/render/buffers.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/polygon.h>
#include <quorvex/render/target.h>
#include <quorvex/shapes/shapes.h>

using namespace quorvex;

namespace {
bool cleared(const draw_target& t) {
    for (int p = 0; p < screen_bytes; ++p)
        if (t.colour()[p] != 0 || t.high()[p] != 0xFF || t.low()[p] != 0xFF) return false;
    return true;
}

int drawn_pixels(const draw_target& t) {
    int n = 0;
    for (int p = 0; p < screen_bytes; ++p) n += t.high()[p] != 0xFF || t.low()[p] != 0xFF;
    return n;
}

pointtype<int16_t> pt(int x, int y, int z) {
    pointtype<int16_t> p;
    p.init(int16_t(x), int16_t(y), int16_t(z));
    return p;
}

vectortype<float> light(float x, float y, float z) {
    vectortype<float> v;
    v.init(0, 0, 0, x, y, z);
    return v;
}

// A square of two triangles facing the viewer, 40 units a side.
struct square_shape {
    shapetype s;
    square_shape() {
        s.numcorners = 4;
        s.corner = new pointtype<float>[4];
        s.corner[0].init(-20, -20, 0);
        s.corner[1].init(20, -20, 0);
        s.corner[2].init(20, 20, 0);
        s.corner[3].init(-20, 20, 0);
        s.numplates = 2;
        s.plate = new platetype[2];
        const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int m = 0; m < 2; ++m) {
            s.plate[m].init(3);
            s.plate[m].colour = uint8_t(10 + m);
            for (int n = 0; n < 3; ++n) s.plate[m].corner[n] = &s.corner[corners[m][n]];
        }
        s.plate[0].corner[0]->z = 2;  // unequal average depths, so that a draw sorts them
        s.position.init(160, 100, 300);
    }
    ~square_shape() { s.freeme(); }
};

// Every public drawing call once, as a thread would make them.
void draw_everything(shapetype& shape) {
    cleardepth();
    cls();
    const pointtype<int16_t> triangle[] = {pt(10, 10, 100), pt(100, 20, 100), pt(40, 90, 100)};
    polygon3d(triangle, 3, 5);
    XZline(0, 50, 319, 50, 150, 6);
    line3d(0, 0, 50, 319, 199, 50, 7);
    drawplate(shape.position, shape.plate[0]);
    drawplates(shape.position, shape);
    shape.draw();
}
}  // namespace

TEST(DrawTarget, StartsClearedAlignedAndMovesItsPlanes) {
    draw_target a;
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(cleared(a));
    for (const uint8_t* plane : {a.colour(), a.high(), a.low()})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(plane) % draw_target::plane_alignment, 0u);
    EXPECT_NE(a.colour(), a.high());
    EXPECT_NE(a.high(), a.low());

    a.colour()[5] = 9;
    const uint8_t* planes = a.colour();
    draw_target b(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.colour(), planes);
    EXPECT_EQ(b.pixel(5, 0), 9);

    draw_target c;
    EXPECT_FALSE(b == c);
    c.colour()[5] = 9;
    EXPECT_TRUE(b == c);
    c.high()[320] = 0x12;
    c.low()[320] = 0x34;
    EXPECT_EQ(c.depth(0, 1), 0x1234);
    EXPECT_FALSE(b == c);
    c.clear();
    EXPECT_TRUE(cleared(c));

    c = std::move(b);
    EXPECT_EQ(c.colour(), planes);
    draw_target d(std::move(a));
    EXPECT_TRUE(d.empty());
    EXPECT_TRUE(a == d);  // two empty targets are the same
}

// A binding points the thread's buffers at the target and sets the light
// and range it is given; when it ends the thread has what it had before,
// nested bindings included. Without a light it leaves the light alone,
// changes made while bound included.
TEST(BindTarget, BindsAndPutsBack) {
    const vectortype<float> before_light = light_direction;
    const int16_t before_range = shading_range;
    draw_target outer, inner;
    {
        bind_target a(outer, light(1, 2, 3), 7);
        EXPECT_EQ(vmem, outer.colour());
        EXPECT_EQ(depth1, outer.high());
        EXPECT_EQ(depth2, outer.low());
        EXPECT_EQ(shading_range, 7);
        EXPECT_EQ(light_direction.deltay, 2.0f);
        {
            bind_target b(inner);
            EXPECT_EQ(vmem, inner.colour());
            EXPECT_EQ(light_direction.deltay, 2.0f);
            shading_range = 12;
            light_direction = light(0, 5, 0);
        }
        EXPECT_EQ(vmem, outer.colour());
        EXPECT_EQ(depth1, outer.high());
        EXPECT_EQ(depth2, outer.low());
        EXPECT_EQ(shading_range, 7);
        EXPECT_EQ(light_direction.deltay, 5.0f) << "a binding without a light keeps the light's changes";
    }
    EXPECT_EQ(vmem, nullptr);
    EXPECT_EQ(depth1, nullptr);
    EXPECT_EQ(depth2, nullptr);
    EXPECT_EQ(shading_range, before_range);
    EXPECT_EQ(light_direction.deltax, before_light.deltax);
    EXPECT_EQ(light_direction.deltay, before_light.deltay);
    EXPECT_EQ(light_direction.deltaz, before_light.deltaz);

    // Planes the caller owns bind as a target's do.
    std::vector<uint8_t> colour(screen_bytes), high(screen_bytes, 0xFF), low(screen_bytes, 0xFF);
    {
        bind_target c(frame_planes{colour.data(), high.data(), low.data()});
        const pointtype<int16_t> triangle[] = {pt(0, 0, 10), pt(30, 0, 10), pt(0, 30, 10)};
        polygon3d(triangle, 3, 4);
    }
    EXPECT_EQ(colour[320 + 1], 4);
    EXPECT_EQ(vmem, nullptr);
}

// A thread that was never given a target draws nothing, whichever call it
// makes, and says why; the same thread draws once it binds one. Drawing
// without one touches neither the main thread's target nor the plates'
// order.
TEST(BindTarget, AThreadWithoutATargetDrawsNothing) {
    draw_target main_target;
    bind_target main_bound(main_target, light(-10, -10, -2));
    const std::vector<uint8_t> display(mcgamem, mcgamem + screen_bytes);
    square_shape square;
    std::vector<uint8_t> order_before;
    for (int m = 0; m < square.s.numplates; ++m) order_before.push_back(square.s.plate[m].colour);

    bool had_target = true;
    std::string reason;
    std::vector<uint8_t> order_after;
    int drawn_when_bound = 0;
    std::thread([&] {
        clear_error();
        had_target = target_ready() || vmem || depth1 || depth2;
        draw_everything(square.s);
        update_screen();
        reason = last_error().message;
        for (int m = 0; m < square.s.numplates; ++m) order_after.push_back(square.s.plate[m].colour);
        draw_target own;
        bind_target bound(own);
        draw_everything(square.s);
        drawn_when_bound = drawn_pixels(own);
    }).join();

    EXPECT_FALSE(had_target);
    EXPECT_NE(reason.find("no drawing target"), std::string::npos) << reason;
    EXPECT_EQ(order_after, order_before);
    EXPECT_TRUE(cleared(main_target));
    EXPECT_TRUE(std::memcmp(display.data(), mcgamem, screen_bytes) == 0);
    EXPECT_GT(drawn_when_bound, 1000);

    // An empty target binds as no target.
    draw_target moved_from;
    draw_target keeper(std::move(moved_from));
    bind_target empty(moved_from);
    EXPECT_FALSE(target_ready());
    draw_everything(square.s);
    EXPECT_TRUE(cleared(keeper));
}
