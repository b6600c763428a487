// Why the last failing call of the library failed. Every call that can
// fail keeps its own return value (a loader's 0 or 1, a bool) and, when it
// fails, leaves the reason here for the calling thread: the file, where in
// it, and what was wrong. A call that succeeds leaves the last reason as
// it was, so read it straight after the failure.
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <string>

namespace quorvex {

// Why a call failed: the file, where in it, and what was wrong. A plain
// value; last_error() holds the calling thread's, a result its own.
struct error_info {
    std::string file;     // the file read or written, or empty when none was
    int64_t offset = -1;  // byte offset of the fault in a binary file, or -1
    int32_t line = 0;     // line of the fault in a text file, or 0
    std::string message;  // what was wrong, e.g. "file ends before its counts are satisfied"

    // True when a reason is held.
    explicit operator bool() const { return !message.empty(); }
    // One line: "FILE: byte N: MESSAGE", "FILE: line N: MESSAGE" or "FILE: MESSAGE"
    // (the parts that are known), as the tools and the demo print reasons.
    std::string describe() const;
};

// The calling thread's last reason; empty (false) before any failure and
// after clear_error().
const error_info& last_error();
void clear_error();

// Sets the calling thread's reason; the library's failing calls use these,
// and so may code built on it.
void set_error(std::string file, std::string message);
void set_error_at_offset(std::string file, int64_t offset, std::string message);
void set_error_at_line(std::string file, int32_t line, std::string message);

}  // namespace quorvex
