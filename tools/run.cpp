/*
 * Carries a tool's messages, output files and standard output. An output registers its temporary
 * when opened and strikes it off when placed or abandoned, with the run's signals blocked, so that
 * the list a signal handler reads stays in step with the disk. start_run() comes first, as
 * messages begin with the name it sets.
 */
#include "run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <quorvex/files/bounded_read.h>
#include <quorvex/files/file_system.h>
#include "run_system.h"

namespace tools {

namespace {
// The pointer is kept, not the text, so the name given to start_run() must last as long as the
// program; a literal does.
const char* tool = "tool";
}  // namespace

void start_run(const char* name) {
    tool = name;
    take_run_signals();
}

const char* tool_name() { return tool; }

void say(const std::string& message) {
    const std::string line = std::string(tool) + ": " + quorvex::shown(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string named(const std::string& path) { return quorvex::shown(path); }

bool output::open(const std::string& path, std::string& error) {
    abandon();
    signals_held held;
    // Counted before stopping() is asked: a handler that has begun either sees this count and
    // waits, or is seen here and no temporary is made.
    making_temporary making;
    if (making.stopping()) {
        error = "stopping";
        return false;
    }
    if (!file_.open(path, error)) return false;
    if (path == "-") note_stdout_start();
    if (!file_.temporary().empty()) slot_ = keep_temporary(file_.folder(), file_.temporary());
    return true;
}

bool output::place(std::string& error) {
    signals_held held;
    const bool placed = file_.place(error);
    forget_temporary(slot_);
    // No slot is held now, so the abandon() in the destructor has nothing left to forget.
    slot_ = size_t(-1);
    return placed;
}

void output::abandon() {
    signals_held held;
    file_.abandon();
    forget_temporary(slot_);
    slot_ = size_t(-1);
}

bool write_file(const std::string& path, const void* bytes, size_t size, std::string& error) {
    output out;
    return out.open(path, error) && out.write(bytes, size, error) && out.commit(error);
}

std::string outputs_apart(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    using quorvex::file_system::file_identity;
    using quorvex::file_system::identify;
    for (const std::string& out : outputs) {
        file_identity o;
        // An output that cannot be identified is passed over, as there is nothing to compare.
        if (!(out == "-" ? quorvex::file_system::identify_stdout(o) : identify(out, o))) continue;
        for (const std::string& in : inputs) {
            file_identity i;
            // An empty name stands for an input that was not given, such as a run without --input.
            if (in.empty() || !identify(in, i)) continue;
            if (i == o)
                return (out == "-" ? std::string("standard output") : named(out)) + ": is the input file " + named(in) +
                       "; choose another output";
        }
    }
    return "";
}

bool put_stdout(const std::string& text) {
    note_stdout_start();
    // Cleared so that an old error is not reported; if the failed write sets none, EIO is told
    // instead.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0) return true;
    const int code = errno ? errno : EIO;
    say(std::string("standard output: cannot write: ") + std::strerror(code));
    return false;
}

}  // namespace tools
