#include "platform/program.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <cerrno>
#define QUORVEX_LINUX_PROCESSORS 1
#endif

namespace platform {

namespace {
// The words of a text, split at spaces, tabs and line ends.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \t\n", at);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of(" \t\n", start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        at = end;
    }
    return out;
}

bool whole_number(std::string_view word, int64_t& value) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// QUOTA microseconds of processor time every PERIOD microseconds.
int quota_processors(int64_t quota, int64_t period) {
    if (quota <= 0 || period <= 0) return 0;
    const int64_t whole = quota / period;
    return static_cast<int>(std::clamp<int64_t>(whole, 1, std::numeric_limits<int>::max()));
}

// The first `most` bytes of a file: the quota files hold one line, and the
// /proc files are read whole up to a bound.
std::string read_start(const std::string& path, size_t most = 4096) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char block[4096];
    while (in && text.size() < most) {
        in.read(block, static_cast<std::streamsize>(std::min(sizeof block, most - text.size())));
        text.append(block, static_cast<size_t>(in.gcount()));
    }
    return text;
}

// mountinfo writes a space, tab, line end or backslash in a path as \ and
// three octal digits.
std::string unescape(std::string_view field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool lists(std::string_view commas, std::string_view item) {
    size_t at = 0;
    for (;;) {
        const size_t end = std::min(commas.find(',', at), commas.size());
        if (commas.substr(at, end - at) == item) return true;
        if (end == commas.size()) return false;
        at = end + 1;
    }
}

// One hierarchy a process is in: where it is mounted and the process's
// folder within it.
struct hierarchy {
    bool v2;
    std::string mount_point;
    std::string folder;
};

// The cgroup v2 hierarchy and the v1 cpu controller's, as far as they are
// mounted where this process can see them.
std::vector<hierarchy> cpu_hierarchies(std::string_view cgroups, std::string_view mountinfo) {
    // /proc/PID/cgroup: "ID:CONTROLLERS:PATH" a line; v2 is "0::PATH".
    std::string v2_path, v1_path;
    bool have_v2 = false, have_v1 = false;
    for (size_t at = 0; at < cgroups.size();) {
        size_t end = cgroups.find('\n', at);
        if (end == std::string_view::npos) end = cgroups.size();
        const std::string_view line = cgroups.substr(at, end - at);
        at = end + 1;
        const size_t first = line.find(':'), second = first == line.npos ? line.npos : line.find(':', first + 1);
        if (second == line.npos) continue;
        const std::string_view id = line.substr(0, first), controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            v2_path = path;
            have_v2 = true;
        } else if (lists(controllers, "cpu")) {
            v1_path = path;
            have_v1 = true;
        }
    }
    // mountinfo: "ID PARENT MAJOR:MINOR ROOT MOUNT_POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER_OPTIONS".
    std::vector<hierarchy> found;
    for (size_t at = 0; at < mountinfo.size();) {
        size_t end = mountinfo.find('\n', at);
        if (end == std::string_view::npos) end = mountinfo.size();
        const std::vector<std::string_view> field = words(mountinfo.substr(at, end - at));
        at = end + 1;
        const auto dash = std::find(field.begin(), field.end(), std::string_view("-"));
        if (field.size() < 6 || dash - field.begin() < 6 || field.end() - dash < 4) continue;
        const std::string_view type = dash[1], options = dash[3];
        const bool v2 = type == "cgroup2" && have_v2;
        const bool v1 = type == "cgroup" && have_v1 && lists(options, "cpu");
        if (!v2 && !v1) continue;
        // The process's folder is its path less the mount's root, when the
        // mount shows the process's cgroup; else only the mount's own top.
        const std::string root = unescape(field[3]);
        std::string folder = v2 ? v2_path : v1_path;
        if (root != "/") {
            if (folder.compare(0, root.size(), root) == 0 &&
                (folder.size() == root.size() || folder[root.size()] == '/'))
                folder.erase(0, root.size());
            else folder.clear();
        }
        found.push_back({v2, unescape(field[4]), folder});
    }
    return found;
}
}  // namespace

int cpu_max_processors(std::string_view text) {
    const std::vector<std::string_view> w = words(text);
    int64_t quota = 0, period = 0;
    if (w.size() != 2 || !whole_number(w[1], period) || period <= 0) return 0;
    if (w[0] == "max") return 0;
    if (!whole_number(w[0], quota)) return 0;
    return quota_processors(quota, period);
}

int cfs_quota_processors(std::string_view quota_text, std::string_view period_text) {
    const std::vector<std::string_view> q = words(quota_text), p = words(period_text);
    int64_t quota = 0, period = 0;
    if (q.size() != 1 || p.size() != 1 || !whole_number(q[0], quota) || !whole_number(p[0], period)) return 0;
    return quota_processors(quota, period);  // -1: no limit
}

int cgroup_quota_processors(std::string_view cgroups, std::string_view mountinfo) {
    int least = 0;
    for (const hierarchy& h : cpu_hierarchies(cgroups, mountinfo)) {
        // A cgroup's quota binds every cgroup below it: walk up to the top.
        std::string folder = h.folder;
        for (;;) {
            while (!folder.empty() && folder.back() == '/') folder.pop_back();
            const std::string at = h.mount_point + folder + "/";
            const int here = h.v2 ? cpu_max_processors(read_start(at + "cpu.max"))
                                  : cfs_quota_processors(read_start(at + "cpu.cfs_quota_us"),
                                                         read_start(at + "cpu.cfs_period_us"));
            if (here > 0) least = least == 0 ? here : std::min(least, here);
            if (folder.empty()) break;
            folder.erase(folder.rfind('/'));
        }
    }
    return least;
}

namespace {
// The processors of the affinity mask; 0 when it cannot be read.
int affinity_processors() {
#ifdef QUORVEX_LINUX_PROCESSORS
    // The mask's size must cover the kernel's: grow it until it does.
    for (size_t cpus = CPU_SETSIZE; cpus <= (size_t(1) << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) return 0;
        const size_t bytes = CPU_ALLOC_SIZE(cpus);
        const int got = sched_getaffinity(0, bytes, set) == 0 ? CPU_COUNT_S(bytes, set) : -1;
        const int error = errno;
        CPU_FREE(set);
        if (got > 0) return got;
        if (got == 0 || error != EINVAL) return 0;
    }
#endif
    return 0;
}
}  // namespace

int usable_processors() {
    int usable = affinity_processors();
    if (usable == 0) usable = static_cast<int>(std::min(std::thread::hardware_concurrency(), 1u << 20));
    if (usable == 0) usable = 1;
#ifdef QUORVEX_LINUX_PROCESSORS
    constexpr size_t proc_file_bytes = size_t(4) << 20;
    const int quota = cgroup_quota_processors(read_start("/proc/self/cgroup", proc_file_bytes),
                                              read_start("/proc/self/mountinfo", proc_file_bytes));
    if (quota > 0) usable = std::min(usable, quota);
#endif
    return usable;
}

}  // namespace platform
