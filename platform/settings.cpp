/*
 * Reads settings from environment variables and gives the caller's fallback when one is unset,
 * empty or unusable. The number and on/off readers hand a bad value to refuse_setting, which
 * prints it through say unless that exact line was printed before. A separate list, filled by
 * note_run_input, lets run_input_named tell whether a path is one of the run's inputs. The list
 * and the set of printed lines each have their own mutex.
 */
#include "platform/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <mutex>
#include <set>

#include <quorvex/files/bounded_read.h>

#include "platform/whole_number.h"

namespace platform {

namespace {
// The text of a setting; null when unset or empty.
const char* setting_text(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool same_word(const char* a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // Equal only if both words end together: "on" against "one" stops with 'e' left over and gives
    // false.
    return *a == *b;
}
}  // namespace

void refuse_setting(const char* name, const std::string& value, const std::string& why, const std::string& outcome) {
    // Settings are read again (each window opened, each frame's thread
    // count): a value is named once.
    static std::mutex guard;
    static std::set<std::string> named;
    const std::string line = std::string(name) + "=" + value + why + "; " + outcome;
    {
        std::lock_guard<std::mutex> lock(guard);
        // The whole line is the key, so a value refused for another reason is still printed. The
        // lock ends before say, keeping the write outside it.
        if (!named.insert(line).second) return;
    }
    say(line);
}

namespace {
std::mutex inputs_guard;
std::vector<std::string> inputs;
}  // namespace

void note_run_input(const std::string& path) {
    std::lock_guard<std::mutex> lock(inputs_guard);
    // Each name once: the web page runs the demo again and again in one program.
    if (std::find(inputs.begin(), inputs.end(), path) == inputs.end()) inputs.push_back(path);
}

std::string run_input_named(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path named = fs::weakly_canonical(path, ec);
    std::lock_guard<std::mutex> lock(inputs_guard);
    for (const std::string& input : inputs) {
        std::error_code same_ec, name_ec;
        // This compares the files themselves, so hard links match too; a path that does not exist
        // yet can only match by its resolved name below.
        if (fs::equivalent(path, input, same_ec) && !same_ec) return input;
        const fs::path resolved = fs::weakly_canonical(input, name_ec);
        if (!ec && !name_ec && resolved == named) return input;
    }
    return "";
}

void say(const std::string& message) {
    const std::string line = "quorvex: " + quorvex::shown(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

int whole_number_setting(const char* name, int low, int high, int fallback) {
    const char* text = setting_text(name);
    if (!text) return fallback;
    // With 1 to 8, "8" gives 8, while "9" and "8x" are refused.
    if (const auto value = whole_number_within(text, low, high)) return static_cast<int>(*value);
    refuse_setting(name, text, " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return fallback;
}

bool on_off_setting(const char* name, const char* on, const char* off, bool fallback) {
    const char* text = setting_text(name);
    if (!text) return fallback;
    if (same_word(text, on)) return true;
    if (same_word(text, off)) return false;
    refuse_setting(name, text, std::string(" is neither ") + on + " nor " + off);
    return fallback;
}

std::string text_setting(const char* name) {
    const char* text = setting_text(name);
    return text ? text : "";
}

}  // namespace platform
