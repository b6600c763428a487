// The Windows side of a tool's run: the console's events that end it
// (Ctrl-C, Ctrl-Break, the console closed) and the temporaries they
// remove. The handler runs on a thread of its own while the others go on,
// so a mutex guards the kept temporaries, and the handler waits for those
// being made or moved.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <quorvex/files/file_system.h>

#include "run.h"
#include "run_system.h"

namespace tools {

using quorvex::file_system::wide;

namespace {

struct kept_temporary {
    std::string path;
    bool is_folder;
};
std::mutex kept_lock;
std::map<size_t, kept_temporary>* kept =
    new std::map<size_t, kept_temporary>;  // never freed: the handler may run at exit
size_t next_slot = 0;
std::atomic<int> making{0}, holding{0};
std::atomic<bool> closing{false};

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    closing.store(true);
    for (int waited = 0; (making.load() > 0 || holding.load() > 0) && waited < 2000; ++waited) Sleep(1);
    {
        std::lock_guard<std::mutex> hold(kept_lock);
        for (const auto& [slot, k] : *kept) {
            if (k.is_folder) quorvex::file_system::remove_folder_in(-1, k.path, -1);
            else DeleteFileW(wide(k.path).c_str());
        }
        kept->clear();
    }
    // As the system's own handler ends a program on Ctrl-C.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

// Also sets standard input and output to binary, so that a tool's bytes
// (a PNG on "-", a line's end) go out and come in as they are on every
// system.
void take_run_signals() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
}

std::vector<int> run_signals() { return {}; }

making_temporary::making_temporary() { making.fetch_add(1); }
making_temporary::~making_temporary() { making.fetch_sub(1); }
bool making_temporary::stopping() const { return closing.load(); }

signals_held::signals_held() { holding.fetch_add(1); }
signals_held::~signals_held() { holding.fetch_sub(1); }

size_t keep_temporary(int folder, const std::string& name, bool is_folder) {
    kept_temporary k{quorvex::file_system::path_in(folder, name), is_folder};
    std::lock_guard<std::mutex> hold(kept_lock);
    kept->emplace(next_slot, std::move(k));
    return next_slot++;
}

void forget_temporary(size_t slot) {
    if (slot == size_t(-1)) return;
    std::lock_guard<std::mutex> hold(kept_lock);
    kept->erase(slot);
}

void note_stdout_start() {}

}  // namespace tools
