// How many threads the demo draws on: the processors the program may use
// (affinity mask, cgroup CPU quota) and the paced frame loop's count.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "environment.h"
#include "app/thread_count.h"
#include "platform/program.h"
#include "temp_folder.h"

using namespace app;

namespace {

// A cgroup v2 cpu.max: whole processors, rounded down, at least one; no
// limit and text that is not a quota give 0.
TEST(UsableProcessors, CpuMaxText) {
    const struct {
        const char* text;
        int processors;
    } cases[] = {
        {"max 100000\n", 0},
        {"50000 100000\n", 1},
        {"150000 100000\n", 1},
        {"200000 100000", 2},
        {"400000 100000\n", 4},
        {"1600000 100000\n", 16},
        {"1 100000\n", 1},
        {"", 0},
        {"garbage\n", 0},
        {"100000\n", 0},
        {"max\n", 0},
        {"-1 100000\n", 0},
        {"100000 0\n", 0},
        {"100000 -5\n", 0},
        {"1e5 100000\n", 0},
        {"100000 100000 7\n", 0},
        {"99999999999999999999 100000\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::cpu_max_processors(c.text), c.processors) << "'" << c.text << "'";

    // cgroup v1: quota and period in two files, -1 for no limit.
    EXPECT_EQ(platform::cfs_quota_processors("-1\n", "100000\n"), 0);
    EXPECT_EQ(platform::cfs_quota_processors("300000\n", "100000\n"), 3);
    EXPECT_EQ(platform::cfs_quota_processors("50000\n", "100000\n"), 1);
    EXPECT_EQ(platform::cfs_quota_processors("50000\n", ""), 0);
    EXPECT_EQ(platform::cfs_quota_processors("x\n", "100000\n"), 0);
}

void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The quota files are found where mountinfo says the hierarchies are
// mounted, under the process's cgroup, and every cgroup above it binds: the
// tightest wins, whether v2 or v1.
TEST(UsableProcessors, CgroupQuotaUpTheTree) {
    scoped_temp_folder temp("cgroup_quota");
    const std::string v2 = (temp.path / "unified").string(), v1 = (temp.path / "cpu dir").string();
    // mountinfo writes a space in a path as \040.
    const std::string v1_escaped = (temp.path / "cpu\\040dir").string();
    const std::string mountinfo =
        "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
        "37 36 0:33 / " +
        v1_escaped +
        " rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
        "40 36 0:36 / /nowhere/memory rw,relatime - cgroup cgroup rw,memory\n"
        "46 36 0:42 / " +
        v2 + " rw,relatime - cgroup2 cgroup2 rw\n";
    const std::string both = "4:memory:/m\n1:cpu,cpuacct:/c/d\n0::/a/b\n";

    EXPECT_EQ(platform::cgroup_quota_processors(both, mountinfo), 0) << "no quota files at all";
    write(temp.path / "unified/a/b/cpu.max", "max 100000\n");
    write(temp.path / "unified/a/cpu.max", "300000 100000\n");
    EXPECT_EQ(platform::cgroup_quota_processors(both, mountinfo), 3) << "the parent's quota binds";
    write(temp.path / "unified/a/b/cpu.max", "200000 100000\n");
    EXPECT_EQ(platform::cgroup_quota_processors(both, mountinfo), 2);
    write(temp.path / "cpu dir/c/cpu.cfs_quota_us", "150000\n");
    write(temp.path / "cpu dir/c/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(platform::cgroup_quota_processors(both, mountinfo), 1) << "the v1 quota is tighter";
    // Only v2: the v1 files are not the process's.
    EXPECT_EQ(platform::cgroup_quota_processors("0::/a/b\n", mountinfo), 2);
    // A process at the top of the hierarchy reads the top's file.
    write(temp.path / "unified/cpu.max", "50000 100000\n");
    EXPECT_EQ(platform::cgroup_quota_processors("0::/\n", mountinfo), 1);
    // A mount whose root is another cgroup than the process's shows only its top.
    const std::string bound = "46 36 0:42 /elsewhere " + v2 + " rw - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(platform::cgroup_quota_processors("0::/a/b\n", bound), 1);
    EXPECT_EQ(platform::cgroup_quota_processors("", mountinfo), 0);
    EXPECT_EQ(platform::cgroup_quota_processors(both, "garbage\n- - -\n"), 0);
}

// Pinned to one processor, the program may use one, and the demo takes one
// thread; QUORVEX_THREADS still sets the count.
TEST(UsableProcessors, AffinityMaskCapsTheDefault) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const int allowed = CPU_COUNT(&all);
    unsetenv("QUORVEX_THREADS");
    EXPECT_LE(platform::usable_processors(), allowed);
    EXPECT_GE(platform::usable_processors(), 1);
    size_t first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int usable = platform::usable_processors(), threads = default_threads();
    setenv("QUORVEX_THREADS", "3", 1);
    const int asked = default_threads();
    unsetenv("QUORVEX_THREADS");
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usable, 1);
    EXPECT_EQ(threads, 1);
    EXPECT_EQ(asked, 3);
}

constexpr double tick = frame_threads::tick_seconds;

// Frames drawn back to back take every thread from the first; paced frames
// start on one and stay there while they are quick.
TEST(FrameThreads, PacedFramesStartOnOneThread) {
    frame_threads back_to_back(4, false);
    EXPECT_EQ(back_to_back.now(), 4);
    for (int f = 0; f < 200; ++f) back_to_back.drawn(0.0001);
    EXPECT_EQ(back_to_back.now(), 4);

    frame_threads paced(4, true);
    EXPECT_EQ(paced.now(), 1);
    for (int f = 0; f < 1000; ++f) paced.drawn(0.0005);  // sixteen balls
    EXPECT_EQ(paced.now(), 1);

    frame_threads alone(1, true);
    for (int f = 0; f < 10; ++f) alone.drawn(tick);
    EXPECT_EQ(alone.now(), 1);
}

// Helpers come in after a few slow frames running (one quick frame between
// starts the count again), and go after seconds of frames one thread would
// draw quickly.
TEST(FrameThreads, HelpersFollowTheFramesTime) {
    frame_threads threads(3, true);
    const double slow = 1.2 * frame_threads::add_share * tick;
    // On three threads: 1.2 and 0.6 times what is quick on one.
    const double not_quick = 0.4 * frame_threads::drop_share * tick,
                 quick_on_one = 0.2 * frame_threads::drop_share * tick;
    for (int f = 1; f < frame_threads::frames_to_add; ++f) threads.drawn(slow);
    threads.drawn(quick_on_one);
    for (int f = 1; f < frame_threads::frames_to_add; ++f) threads.drawn(slow);
    EXPECT_EQ(threads.now(), 1) << "never enough slow frames running";
    threads.drawn(slow);
    EXPECT_EQ(threads.now(), 3);

    for (int f = 0; f < 3 * frame_threads::frames_to_drop; ++f) threads.drawn(not_quick);
    EXPECT_EQ(threads.now(), 3);
    for (int f = 1; f < frame_threads::frames_to_drop; ++f) threads.drawn(quick_on_one);
    threads.drawn(not_quick);
    for (int f = 1; f < frame_threads::frames_to_drop; ++f) threads.drawn(quick_on_one);
    EXPECT_EQ(threads.now(), 3) << "a slow frame starts the count again";
    threads.drawn(quick_on_one);
    EXPECT_EQ(threads.now(), 1);
}

}  // namespace
