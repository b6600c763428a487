// The demo's settings: the QUORVEX_* environment variables, read here only.
// A setting that is unset or empty takes its default; one whose value it
// cannot use is named in one line on standard error ("quorvex: NAME=VALUE
// is ...; ignored", once for each such value) and takes its default too.
#pragma once
#include <string>

namespace platform {

// A whole decimal number from low to high.
int whole_number_setting(const char* name, int low, int high, int fallback);
// One of two words, either case: true for `on`, false for `off`.
bool on_off_setting(const char* name, const char* on, const char* off, bool fallback);
// A folder, a file or other text, as given; "" when unset or empty.
std::string text_setting(const char* name);

// The one line on standard error for a value that cannot be used:
// "quorvex: NAME=VALUEWHY; OUTCOME", `why` starting with its own space or
// colon, the outcome "ignored" unless told.
void refuse_setting(const char* name, const std::string& value, const std::string& why,
                    const std::string& outcome = "ignored");

// The files the demo reads, under every name it looks for them by (found
// or not): no output of the demo may be one of them, nor take such a name.
void note_run_input(const std::string& path);
// The noted input that `path` is (the same file, or the same name once
// links and dots are resolved), or "" when it is none of them.
std::string run_input_named(const std::string& path);

// Prints "quorvex: MESSAGE" on standard error as one line, every control
// byte of it shown as \xNN (quorvex::shown): no value from outside can end
// the line or cut it short.
void say(const std::string& message);

}  // namespace platform
