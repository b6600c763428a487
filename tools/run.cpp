#include "run.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <quorvex/files/bounded_read.h>

namespace tools {

namespace {

const char* tool = "tool";
const int run_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// The kept temporaries: blocks of slots that are only ever added to, so
// that the handler can walk them while another thread keeps one more.
constexpr size_t block_slots = 1024;
struct block {
    std::atomic<char*> slot[block_slots];
    std::atomic<block*> next;
};
block first_block;  // zeroed, as a static
std::atomic<size_t> slots_used{0};
std::mutex growing;
// Temporaries being made and not yet kept, and whether the handler has
// begun: it waits for the first to come to 0, after which none is made.
std::atomic<int> making{0};
std::atomic<bool> closing{false};

bool on_main_thread() { return syscall(SYS_gettid) == getpid(); }

std::atomic<char*>& slot_at(size_t n) {
    block* b = &first_block;
    for (size_t i = n / block_slots; i > 0; --i) {
        block* next = b->next.load(std::memory_order_acquire);
        if (!next) {
            std::lock_guard<std::mutex> hold(growing);
            next = b->next.load(std::memory_order_acquire);
            if (!next) {
                next = new block{};
                b->next.store(next, std::memory_order_release);
            }
        }
        b = next;
    }
    return b->slot[n % block_slots];
}

void put_error(const char* text) {
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t done = ::write(STDERR_FILENO, text, left);
        if (done <= 0) return;
        text += done;
        left -= size_t(done);
    }
}

// Only calls that are safe in a handler.
void on_signal(int sig) {
    // The main thread removes the temporaries; another thread passes the
    // signal on to it. Temporaries being made elsewhere are waited for, and
    // none is made after.
    if (!on_main_thread()) {
        syscall(SYS_tgkill, getpid(), getpid(), sig);
        return;
    }
    closing.store(true);
    const timespec pause{0, 1000000};
    for (int waited = 0; making.load() > 0 && waited < 2000; ++waited) nanosleep(&pause, nullptr);
    const size_t used = slots_used.load(std::memory_order_acquire);
    block* b = &first_block;
    for (size_t n = 0; n < used && b; ++n) {
        if (char* path = b->slot[n % block_slots].load(std::memory_order_acquire)) unlink(path);
        if (n % block_slots == block_slots - 1) b = b->next.load(std::memory_order_acquire);
    }
    if (sig == SIGXFSZ) {
        put_error(tool);
        put_error(": file size limit exceeded (SIGXFSZ); stopped, no output changed\n");
    }
    signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
}

}  // namespace

void start_run(const char* name) {
    tool = name;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : run_signals) sigaddset(&action.sa_mask, sig);
    for (int sig : run_signals) {
        struct sigaction was {};
        // A signal ignored by whoever started the tool (nohup, a shell's
        // background job) stays ignored.
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

const char* tool_name() { return tool; }

void say(const std::string& message) { std::fprintf(stderr, "%s: %s\n", tool, message.c_str()); }

std::string named(const std::string& path) { return quorvex::shown(path); }

signals_held::signals_held() {
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : run_signals) sigaddset(&mask, sig);
    pthread_sigmask(SIG_BLOCK, &mask, &saved_);
}

signals_held::~signals_held() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

size_t keep_temporary(const std::string& path) {
    char* copy = strdup(path.c_str());
    if (!copy) throw std::bad_alloc();
    const size_t n = slots_used.fetch_add(1, std::memory_order_acq_rel);
    slot_at(n).store(copy, std::memory_order_release);
    return n;
}

void forget_temporary(size_t n) {
    if (n == size_t(-1)) return;
    char* path = slot_at(n).exchange(nullptr, std::memory_order_acq_rel);
    // The handler may be reading it on the main thread unless this is the
    // main thread with signals held; elsewhere the few bytes are kept.
    if (on_main_thread()) {
        std::free(path);
        return;
    }
    std::lock_guard<std::mutex> hold(growing);
    static std::vector<char*>* retired = new std::vector<char*>;
    retired->push_back(path);
}

bool output::open(const std::string& path, std::string& error) {
    abandon();
    signals_held held;
    making.fetch_add(1);
    struct made {
        ~made() { making.fetch_sub(1); }
    } done;
    if (closing.load()) {
        error = "stopping";
        return false;
    }
    if (!file_.open(path, error)) return false;
    if (!file_.temporary().empty()) slot_ = keep_temporary(file_.temporary());
    return true;
}

bool output::place(std::string& error) {
    signals_held held;
    const bool placed = file_.place(error);
    forget_temporary(slot_);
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
    for (const std::string& out : outputs) {
        struct stat o {};
        if (out == "-" ? fstat(STDOUT_FILENO, &o) != 0 || !S_ISREG(o.st_mode) : stat(out.c_str(), &o) != 0)
            continue;
        for (const std::string& in : inputs) {
            struct stat i {};
            if (in.empty() || stat(in.c_str(), &i) != 0) continue;
            if (i.st_dev == o.st_dev && i.st_ino == o.st_ino)
                return (out == "-" ? std::string("standard output") : named(out)) + ": is the input file " +
                       named(in) + "; choose another output";
        }
    }
    return "";
}

bool put_stdout(const std::string& text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0) return true;
    const int code = errno ? errno : EIO;
    say(std::string("standard output: cannot write: ") + std::strerror(code));
    return false;
}

}  // namespace tools
