// The backends' shared parts: the settings reader, the input latch and the
// copy of pixels out to a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "environment.h"
#include "platform/input_latch.h"
#include <quorvex/machine/picture.h>
#include "platform/picture_place.h"
#include "platform/sdl/stream_copy.h"
#include "platform/settings.h"
#include "platform/whole_number.h"

using namespace platform;
using namespace platform::sdl;

namespace {

// Sets a variable for one test and takes it away after.
struct scoped_env {
    // The pointer is kept, not the text, so the name must outlive this object; the tests pass
    // string literals.
    const char* name;
    // A null value removes the variable, so an "unset" case holds even if the environment the
    // tests started in had set it.
    scoped_env(const char* n, const char* value) : name(n) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // The variable ends up unset rather than back at an earlier value, so use names that nothing
    // else in the process relies on.
    ~scoped_env() { unsetenv(name); }
};

TEST(Settings, WholeNumberTakesOnlyAWholeDecimalNumberInRange) {
    // The fallback 7 is in range but matches no accepted value in the table, so a result of 7 can
    // only be the fallback. "05" gives 5, and 0 and 65 lie just outside the two ends.
    struct {
        const char* value;  // null: unset
        int expected;
        bool warned;
    } cases[] = {
        {nullptr, 7, false}, {"", 7, false},
        {"1", 1, false},     {"64", 64, false},
        {"05", 5, false},    {"0", 7, true},
        {"65", 7, true},     {"2x", 7, true},
        {" 3", 7, true},     {"+3", 7, true},
        {"0x10", 7, true},   {"1e1", 7, true},
        {"-1", 7, true},     {"99999999999999999999", 7, true},
    };
    for (const auto& c : cases) {
        // All the rows share one variable name and each bad value still warns, so the reader's
        // once-only warning cannot go by name alone.
        scoped_env env("QUORVEX_TEST_NUMBER", c.value);
        testing::internal::CaptureStderr();
        EXPECT_EQ(whole_number_setting("QUORVEX_TEST_NUMBER", 1, 64, 7), c.expected) << (c.value ? c.value : "unset");
        const std::string err = testing::internal::GetCapturedStderr();
        // Only a row that warns builds this text. The null row has warned false, so its null
        // pointer is never added to a string.
        const std::string warning = c.warned ? std::string("quorvex: QUORVEX_TEST_NUMBER=") + c.value +
                                                   " is not a whole number from 1 to 64; ignored\n"
                                             : "";
        // The whole output is compared, so rows without a warning must print nothing at all.
        EXPECT_EQ(err, warning) << (c.value ? c.value : "unset");
    }
}

TEST(Settings, AValueIsNamedOnceHoweverOftenItIsRead) {
    scoped_env env("QUORVEX_TEST_AGAIN", "many");
    testing::internal::CaptureStderr();
    // The capture spans all three reads. Each returns the fallback 2, but a second warning would
    // make the text below differ.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(whole_number_setting("QUORVEX_TEST_AGAIN", 1, 4, 2), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quorvex: QUORVEX_TEST_AGAIN=many is not a whole number from 1 to 4; ignored\n");
}

TEST(Settings, OnOffTakesEitherWordInEitherCase) {
    struct {
        const char* value;
        bool fallback, expected, warned;
    } cases[] = {
        {nullptr, true, true, false}, {"", false, false, false}, {"on", false, true, false},
        {"OFF", true, false, false},  {"Of", true, true, true},  {"on ", false, false, true},
        {"square", true, true, true},
    };
    // For the misspelt words the fallback is the opposite of the word they resemble: "Of" must
    // give true and "on " false, so neither a loose match nor trimming would pass.
    for (const auto& c : cases) {
        scoped_env env("QUORVEX_TEST_WORD", c.value);
        testing::internal::CaptureStderr();
        EXPECT_EQ(on_off_setting("QUORVEX_TEST_WORD", "on", "off", c.fallback), c.expected)
            << (c.value ? c.value : "unset");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.empty(), !c.warned) << err;
        if (c.warned) {
            EXPECT_NE(err.find("is neither on nor off; ignored"), std::string::npos) << err;
        }
    }
}

TEST(Settings, TextIsTakenAsGiven) {
    scoped_env env("QUORVEX_TEST_TEXT", "/a folder/with spaces ");
    // The trailing space must survive, since it may be part of a folder's name.
    EXPECT_EQ(text_setting("QUORVEX_TEST_TEXT"), "/a folder/with spaces ");
    scoped_env gone("QUORVEX_TEST_UNSET", nullptr);
    EXPECT_EQ(text_setting("QUORVEX_TEST_UNSET"), "");
}

TEST(Settings, TheToolsReadNumbersTheSameWay) {
    // The minus sign is accepted when the range reaches below zero, and the lower bound itself
    // counts as inside. Empty text is refused here, while the settings reader quietly takes its
    // fallback for it.
    EXPECT_EQ(whole_number_within("-32768", -32768, 32767), -32768);
    EXPECT_FALSE(whole_number_within("", 0, 10));
    EXPECT_FALSE(whole_number_within("3 ", 0, 10));
    EXPECT_FALSE(whole_number_within("11", 0, 10));
}

TEST(InputLatch, AClickBetweenTwoReadsIsSeenOnce) {
    input_latch in;
    in.press(1);
    in.release(1);
    // Buttons are bits in a mask. A read returns those held now together with those pressed since
    // the last read, so bit 1 shows although it is already up.
    EXPECT_EQ(in.take_buttons(), 1);
    EXPECT_EQ(in.take_buttons(), 0);
    // A button held stays down read after read, with another clicked meanwhile.
    in.press(2);
    in.press(4);
    in.release(4);
    // Held 2 plus clicked 4 reads as 6; that read uses up the click, leaving 2.
    EXPECT_EQ(in.take_buttons(), 6);
    EXPECT_EQ(in.take_buttons(), 2);
    in.release_all();  // focus lost
    EXPECT_EQ(in.take_buttons(), 0);
    in.press(1);
    in.reset_mouse();  // drops the press, keeps the button held
    EXPECT_EQ(in.take_buttons(), 1);
    // Unlike reset_mouse, this also forgets a button that is still held.
    in.drop_buttons();
    EXPECT_EQ(in.take_buttons(), 0);
    in.press(2);
    in.click(1);  // a tap while the right button is held
    EXPECT_EQ(in.take_buttons(), 3);
    EXPECT_EQ(in.take_buttons(), 2);
}

TEST(InputLatch, MotionAddsUpAndIsHeldTo16BitsEachWay) {
    input_latch in;
    int16_t dx = 1, dy = 1;
    in.move(3, -4);
    in.move(-10, 2);
    in.take_motion(dx, dy);
    EXPECT_EQ(dx, -7);
    EXPECT_EQ(dy, -2);
    in.take_motion(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    // Five moves add up to 10737418235 across. The result must stop at 32767; keeping just the low
    // 16 bits would give -5.
    for (int i = 0; i < 5; ++i) in.move(INT32_MAX, INT32_MIN);  // past 32 bits too
    in.take_motion(dx, dy);
    EXPECT_EQ(dx, INT16_MAX);
    EXPECT_EQ(dy, INT16_MIN);
    in.move(5, 5);
    in.reset_mouse();
    in.take_motion(dx, dy);
    EXPECT_EQ(dx, 0);
}

TEST(InputLatch, KeysComeOutInTheirOrder) {
    input_latch in;
    EXPECT_FALSE(in.key_waiting());
    // An empty queue yields 0 instead of waiting.
    EXPECT_EQ(in.take_key(), 0);
    in.key(32);
    in.key(27);
    EXPECT_TRUE(in.key_waiting());
    EXPECT_EQ(in.take_key(), 32);
    EXPECT_EQ(in.take_key(), 27);
    EXPECT_FALSE(in.key_waiting());
    in.key(1);
    in.clear_keys();
    EXPECT_FALSE(in.key_waiting());
}

// Every start and length around the 16-byte groups the streaming copy
// stores, into a row with guards either side: both copies write exactly
// the pixels asked for.
TEST(StreamCopy, BothCopiesWriteExactlyThePixelsAsked) {
    // The top byte holds the index, so every source pixel differs and a copy shifted by one pixel
    // shows up.
    std::vector<uint32_t> from(64);
    for (size_t i = 0; i < from.size(); ++i) from[i] = 0x01000000u * uint32_t(i) + 0x123u;
    using copy_fn = void (*)(uint32_t*, const uint32_t*, int);
    std::vector<std::pair<const char*, copy_fn>> copies = {{"plain", copy_pixels}, {"copy_out", copy_out}};
#if defined(__SSE2__)
    // Streaming stores need SSE2, so this copy joins the list only in builds that have it.
    copies.push_back({"streaming", stream_pixels});
#endif
    for (auto [name, copy] : copies)
        for (int start = 0; start < 8; ++start)
            for (int n = 0; n <= 40; ++n) {
                // With the row aligned to 16 bytes, start alone sets how far into a four-pixel
                // group the copy begins. The furthest write ends before pixel 47, inside the row.
                alignas(16) uint32_t row[64];
                std::fill(std::begin(row), std::end(row), 0xDEADBEEFu);
                copy(row + start, from.data() + 3, n);
                // Streaming stores are weakly ordered, so they are closed off before the row is
                // checked.
                stores_done();
                for (int i = 0; i < 64; ++i) {
                    const bool inside = i >= start && i < start + n;
                    // With start 2 and n 5, pixels 2 to 6 must equal source pixels 3 to 7, and all
                    // others keep the guard value.
                    ASSERT_EQ(row[i], inside ? from[size_t(i - start + 3)] : 0xDEADBEEFu)
                        << name << " start " << start << " n " << n << " pixel " << i;
                }
            }
}

}  // namespace

// The picture's place: the largest 4:3 (or 8:5) picture in the area,
// centred, never smaller than a pixel; and which window pixels show each
// frame pixel, every window pixel given to exactly one.
TEST(PicturePlace, LetterboxAndScalerMaps) {
    using platform::letterbox;
    // In 1920 by 1080 the height limits: 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440) / 2 = 240
    // at the left. In 1000 by 1 the odd spare pixel rounds down, giving 499.
    const struct {
        int area_w, area_h, picture_w, picture_h, x, y, w, h;
    } boxes[] = {
        {1280, 960, 320, 240, 0, 0, 1280, 960},
        {1920, 1080, 320, 240, 240, 0, 1440, 1080},
        {640, 1000, 320, 240, 0, 260, 640, 480},
        {1280, 960, 320, 200, 0, 80, 1280, 800},
        {1, 1, 320, 240, 0, 0, 1, 1},
        {1000, 1, 320, 240, 499, 0, 1, 1},
    };
    for (const auto& b : boxes) {
        const platform::picture_place p = letterbox(b.area_w, b.area_h, b.picture_w, b.picture_h);
        EXPECT_EQ(p.x, b.x) << b.area_w << "x" << b.area_h;
        EXPECT_EQ(p.y, b.y) << b.area_w << "x" << b.area_h;
        EXPECT_EQ(p.w, b.w) << b.area_w << "x" << b.area_h;
        EXPECT_EQ(p.h, b.h) << b.area_w << "x" << b.area_h;
    }
    for (const int out : {320, 1280, 1000, 479, 7}) {
        // Entry i is the first window pixel of source pixel i and entry i + 1 is one past its
        // last, hence 321 entries for 320 pixels.
        std::vector<int> first(321);
        platform::scaler_map(out, 320, first.data());
        EXPECT_EQ(first[0], 0) << out;
        EXPECT_EQ(first[320], out) << out;
        for (int i = 0; i < 320; ++i) {
            // Equal neighbours are allowed: when 320 pixels shrink to 7, 313 of them get no window
            // pixel.
            ASSERT_LE(first[size_t(i)], first[size_t(i) + 1]) << out << ", pixel " << i;
            // The window pixels of source pixel i are those whose centre lies on it.
            for (int o = first[size_t(i)]; o < first[size_t(i) + 1]; ++o)
                ASSERT_EQ(quorvex::nearest_source(o, out, 320), i) << out << ", window pixel " << o;
        }
        if (out == 1280) {
            for (int i = 0; i <= 320; ++i) ASSERT_EQ(first[size_t(i)], 4 * i);
        }
    }
}
