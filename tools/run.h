// What every tool's run shares: its name at the head of each message, the
// temporaries a signal must not leave behind, outputs that may not be
// inputs, standard output checked, and out of memory as a message. The
// operating system's side (signals or console events, the kept
// temporaries) is in run_posix.cpp and run_windows.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>
#include <quorvex/files/output_file.h>

namespace tools {

// Names the tool for messages and takes every signal whose default action
// ends the process (INT, TERM, HUP, QUIT, PIPE, ALRM, USR1, USR2, XFSZ,
// XCPU, VTALRM, PROF, IO, SYS, TRAP, ABRT, the real-time ones; those not
// ignored when the tool started): when one ends the run, the temporaries
// kept below are removed and the tool ends by that signal, as without a
// handler. The faults of a broken program (SEGV, BUS, FPE, ILL) keep their
// default, so that its core shows the fault. Call first thing in main, on
// the main thread.
void start_run(const char* tool);
const char* tool_name();
// The signals start_run takes, for the tests.
std::vector<int> run_signals();

// Prints "TOOL: MESSAGE" on standard error as one line, every control
// byte of it shown as \xNN (quorvex::shown), so that no text from outside
// can end the line or cut it short.
void say(const std::string& message);

// A file name, word or value fit for a one-line message (quorvex::shown).
std::string named(const std::string& path);

// Blocks the run's signals on this thread while a temporary is made or
// moved, so that none is made and not yet kept when a signal comes (the
// handler, on the main thread, also waits for those being made elsewhere).
class signals_held {
  public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

  private:
    alignas(8) unsigned char saved_[128];  // the thread's signal mask before
};

// Temporaries a signal removes: each kept name, relative to the open
// folder `folder` (a descriptor; -100, the current folder, for a path),
// until forgotten. A folder of temporaries is emptied and removed. Safe on
// any thread; the signal handler reads the list on the main thread only.
size_t keep_temporary(int folder, const std::string& name, bool is_folder = false);
void forget_temporary(size_t slot);

// Marks where standard output stands as a run begins to write to it, so
// that a run cut short by the file size limit says how much went out.
void note_stdout_start();

// Starts a thread; false when it cannot be started (the caller then makes
// do with fewer).
template <class Thread, class... Args> bool start_thread(Thread& thread, Args&&... args) {
    try {
        thread = Thread(std::forward<Args>(args)...);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// An output by the rules of quorvex::output_file whose temporary a signal
// removes.
class output {
  public:
    output() = default;
    output(const output&) = delete;
    output& operator=(const output&) = delete;
    ~output() { abandon(); }

    bool open(const std::string& path, std::string& error);
    bool write(const void* bytes, size_t size, std::string& error) { return file_.write(bytes, size, error); }
    // Syncs a file, keeping it as its temporary; place() then renames it.
    bool finish(std::string& error) { return file_.finish(error); }
    bool place(std::string& error);
    bool commit(std::string& error) { return finish(error) && place(error); }
    void abandon();
    quorvex::output_file& file() { return file_; }

  private:
    quorvex::output_file file_;
    size_t slot_ = size_t(-1);
};

// The whole output at once.
bool write_file(const std::string& path, const void* bytes, size_t size, std::string& error);

// "" when no output names the same file as an input (after links are
// followed, by device and inode, or volume and file index), else the line
// that says which. "-" as an output is standard output, checked when it
// is a file.
std::string outputs_apart(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

// Writes all of the text to standard output and flushes it; false (with
// the reason said) when it cannot be written.
bool put_stdout(const std::string& text);

}  // namespace tools
