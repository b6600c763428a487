// The POSIX side of a tool's run: the signals that end it and the
// temporaries they remove.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "run.h"
#include "run_system.h"

namespace tools {

namespace {

// Every signal whose default action ends the process, but the faults of a
// broken program, whose core must show the fault as it was.
const int fixed_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE,
    SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The fixed signals, then the real-time ones (SIGRTMIN is known only when
// the program runs).
constexpr size_t most_signals = 128;
int taken[most_signals];
size_t taken_count = 0;

void list_signals() {
    if (taken_count) return;
    for (int sig : fixed_signals) taken[taken_count++] = sig;
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && taken_count < most_signals; ++sig) taken[taken_count++] = sig;
#endif
}

sigset_t run_mask() {
    list_signals();
    sigset_t mask;
    sigemptyset(&mask);
    for (size_t i = 0; i < taken_count; ++i) sigaddset(&mask, taken[i]);
    return mask;
}

// One kept temporary: a name within an open folder, or a whole folder of
// temporaries.
struct kept {
    int folder;
    bool is_folder;
    char name[1];  // as long as the name
};

// The kept temporaries: blocks of slots that are only ever added to, so
// that the handler can walk them while another thread keeps one more.
constexpr size_t block_slots = 1024;
struct block {
    std::atomic<kept*> slot[block_slots];
    std::atomic<block*> next;
};
block first_block;  // zeroed, as a static
std::atomic<size_t> slots_used{0};
std::mutex growing;
// Temporaries being made and not yet kept, and whether the handler has
// begun: it waits for the first to come to 0, after which none is made.
std::atomic<int> making{0};
std::atomic<bool> closing{false};
// Where standard output stood when a run began writing to it: past the
// file size limit, what went out is told from where it stands then.
std::atomic<int64_t> stdout_start{-1};

bool on_main_thread() { return syscall(SYS_gettid) == getpid(); }

std::atomic<kept*>& slot_at(size_t n) {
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

// A number in decimal, as a handler may write it.
void put_number(uint64_t n) {
    char digits[24];
    char* at = digits + sizeof digits - 1;
    *at = '\0';
    do *--at = char('0' + n % 10);
    while ((n /= 10) > 0);
    put_error(at);
}

// Empties and removes a folder of temporaries, by calls safe in a handler
// (getdents64 straight from the kernel, no allocation).
void remove_folder(int parent, const char* name) {
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Names removed while the folder is read may hide others: read it
    // again until it can go.
    for (int pass = 0; folder >= 0 && pass < 8; ++pass) {
        lseek(folder, 0, SEEK_SET);
        alignas(8) char entries[4096];
        for (;;) {
            const long got = syscall(SYS_getdents64, folder, entries, sizeof entries);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
                unsigned short length;
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* entry = entries + at + 19;
                if (std::strcmp(entry, ".") != 0 && std::strcmp(entry, "..") != 0) unlinkat(folder, entry, 0);
                at += length;
            }
        }
        if (unlinkat(parent, name, AT_REMOVEDIR) == 0) break;
    }
    if (folder >= 0) close(folder);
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
        if (kept* k = b->slot[n % block_slots].load(std::memory_order_acquire)) {
            if (k->is_folder) remove_folder(k->folder, k->name);
            else unlinkat(k->folder, k->name, 0);
        }
        if (n % block_slots == block_slots - 1) b = b->next.load(std::memory_order_acquire);
    }
    if (sig == SIGXFSZ) {
        put_error(tool_name());
        put_error(": file size limit exceeded (SIGXFSZ); stopped, no file changed");
        const int64_t start = stdout_start.load();
        const off_t now = start >= 0 ? lseek(STDOUT_FILENO, 0, SEEK_CUR) : -1;
        if (now > start) {
            put_error(", but ");
            put_number(uint64_t(now - start));
            put_error(" bytes had gone to standard output");
        }
        put_error("\n");
    }
    signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
}

}  // namespace

void take_run_signals() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_mask = run_mask();
    for (size_t i = 0; i < taken_count; ++i) {
        struct sigaction was {};
        // A signal ignored by whoever started the tool (nohup, a shell's
        // background job), or handled already (a sanitizer's), stays so.
        if (sigaction(taken[i], nullptr, &was) != 0 || was.sa_handler != SIG_DFL) continue;
        sigaction(taken[i], &action, nullptr);
    }
}

std::vector<int> run_signals() {
    list_signals();
    return std::vector<int>(taken, taken + taken_count);
}

making_temporary::making_temporary() { making.fetch_add(1); }
making_temporary::~making_temporary() { making.fetch_sub(1); }
bool making_temporary::stopping() const { return closing.load(); }

static_assert(sizeof(sigset_t) <= 128, "signals_held keeps the mask in 128 bytes");

signals_held::signals_held() {
    const sigset_t mask = run_mask();
    pthread_sigmask(SIG_BLOCK, &mask, reinterpret_cast<sigset_t*>(saved_));
}

signals_held::~signals_held() { pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr); }

size_t keep_temporary(int folder, const std::string& name, bool is_folder) {
    auto* k = static_cast<kept*>(std::malloc(sizeof(kept) + name.size()));
    if (!k) throw std::bad_alloc();
    k->folder = folder < 0 ? AT_FDCWD : folder;
    k->is_folder = is_folder;
    std::memcpy(k->name, name.c_str(), name.size() + 1);
    const size_t n = slots_used.fetch_add(1, std::memory_order_acq_rel);
    slot_at(n).store(k, std::memory_order_release);
    return n;
}

void forget_temporary(size_t n) {
    if (n == size_t(-1)) return;
    kept* k = slot_at(n).exchange(nullptr, std::memory_order_acq_rel);
    // The handler may be reading it on the main thread unless this is the
    // main thread with signals held; elsewhere the few bytes are kept.
    if (on_main_thread()) {
        std::free(k);
        return;
    }
    std::lock_guard<std::mutex> hold(growing);
    static std::vector<kept*>* retired = new std::vector<kept*>;
    retired->push_back(k);
}

void note_stdout_start() {
    // Only a file has a size limit, and a place to tell.
    struct stat st {};
    if (stdout_start.load() < 0 && fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode))
        stdout_start.store(lseek(STDOUT_FILENO, 0, SEEK_CUR));
}

}  // namespace tools
