#include <quorvex/files/output_file.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorvex {

namespace {

std::string reason(int code) { return std::string("cannot write file: ") + std::strerror(code); }

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_in_folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor a name stands for: /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N (or this process's own number); -1 for any other name.
int descriptor_named(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    std::string_view rest(path);
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                    std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
        if (!rest.starts_with(prefix)) continue;
        rest.remove_prefix(prefix.size());
        int fd = -1;
        const auto [end, fault] = std::from_chars(rest.data(), rest.data() + rest.size(), fd);
        return fault == std::errc() && end == rest.data() + rest.size() && fd >= 0 ? fd : -1;
    }
    return -1;
}

// What writing to a path means once its symlinks are followed.
struct destination {
    enum kind_t { new_file, regular, stream, descriptor } kind = new_file;
    std::string target;  // the path with its last symlinks followed
    struct stat st {};   // of the target, when it exists
    int fd = -1;         // for a descriptor: the open stream the name stands for
};

// Follows symlinks in the last component as open() would, so that a link
// to a file (or to a name not made yet) names that file; a name that
// stands for one of this process's open descriptors naming a pipe, socket
// or terminal is that stream itself. errno on failure.
bool resolve(const std::string& path, destination& out) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        if (const int fd = descriptor_named(current); fd >= 0) {
            struct stat st {};
            if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
                out.kind = destination::descriptor;
                out.target = current;
                out.st = st;
                out.fd = fd;
                return true;
            }
        }
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            out.kind = destination::new_file;
            out.target = current;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            out.target = current;
            out.st = st;
            if (S_ISDIR(st.st_mode)) {
                errno = EISDIR;
                return false;
            }
            out.kind = S_ISREG(st.st_mode) ? destination::regular : destination::stream;
            return true;
        }
        if (hops == 40) {
            errno = ELOOP;
            return false;
        }
        std::vector<char> link(size_t(st.st_size) + 2);
        const ssize_t got = readlink(current.c_str(), link.data(), link.size() - 1);
        if (got < 0) return false;
        const std::string text(link.data(), size_t(got));
        // A descriptor's link that names no file ("pipe:[123]") ends here.
        if (text.empty() || (text[0] != '/' && descriptor_named(current) >= 0)) {
            errno = ENOENT;
            return false;
        }
        current = text[0] == '/' ? text : folder_of(current) + "/" + text;
    }
}

// A folder is held by a handle that needs no right to list it (a folder
// of mode 0300 is still written), where the system has one.
#ifdef O_PATH
constexpr int folder_flags = O_PATH;
#else
constexpr int folder_flags = O_RDONLY;
#endif

mode_t umask_now() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A socket takes a connection, not open(); a Unix-domain stream socket is
// written like a FIFO.
int connect_socket(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int code = errno;
        close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

// The checks that come before any byte is written. A file is replaced by a
// rename in its folder, so the folder must take one, and in a sticky
// folder (/tmp) only the file's owner, the folder's owner or root may
// rename over it. "" when the path may be written, else why not.
std::string refusal(const destination& d, int folder) {
    if (d.kind == destination::descriptor) return "";
    if (d.kind != destination::new_file && faccessat(AT_FDCWD, d.target.c_str(), W_OK, AT_EACCESS) != 0)
        return reason(errno);
    if (d.kind == destination::stream) return "";
    const std::string where = folder_of(d.target);
    struct stat f {};
    const int checked = folder >= 0 ? fstat(folder, &f) : stat(where.c_str(), &f);
    if (checked != 0) return reason(errno);
    if (faccessat(folder >= 0 ? folder : AT_FDCWD, folder >= 0 ? "." : where.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        const int code = errno;
        return reason(code) + (code == EACCES ? " (its folder " + where + " is not writable)" : "");
    }
    const uid_t me = geteuid();
    if (d.kind == destination::regular && (f.st_mode & S_ISVTX) && me != 0 && me != d.st.st_uid && me != f.st_uid)
        return reason(EPERM) + " (another user's file in the sticky folder " + where + ")";
    return "";
}

// Keeps the owner (for root: a courtesy, the file is still written) and
// the permission bits of the regular file `st`, or gives a new file's.
bool take_mode(int fd, const struct stat* st) {
    if (!st) return fchmod(fd, 0666 & ~umask_now()) == 0;
    if (geteuid() == 0 && fchown(fd, st->st_uid, st->st_gid) != 0) {}
    return fchmod(fd, st->st_mode & 07777) == 0;
}

}  // namespace

int make_temporary(int folder, std::string& name, bool as_folder) {
    // Names drawn from a counter every thread steps, mixed with the clock.
    static std::atomic<uint64_t> counter{uint64_t(getpid()) * 0x9e3779b97f4a7c15u ^ uint64_t(time(nullptr))};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t bits = counter.fetch_add(0x9e3779b97f4a7c15u) ^ uint64_t(now.tv_nsec);
        bits = (bits ^ bits >> 31) * 0xbf58476d1ce4e5b9u;
        bits ^= bits >> 29;
        name = ".qv";
        for (int n = 0; n < 6; ++n, bits /= 62) name += letters[bits % 62];
        if (as_folder) {
            if (mkdirat(folder, name.c_str(), 0700) == 0) {
                const int fd = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0) unlinkat(folder, name.c_str(), AT_REMOVEDIR);
                return fd;
            }
        } else {
            const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
            if (fd >= 0) return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

int open_folder(const std::string& path) { return ::open(path.c_str(), folder_flags | O_DIRECTORY | O_CLOEXEC); }

bool output_file::open(const std::string& path, std::string& error) {
    abandon();
    path_ = path;
    written_ = handed_ = writes_ = 0;
    stream_ = false;
    if (path == "-") {
        fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) return failed(errno, error);
        stream_ = true;
        return true;
    }
    destination d;
    if (!resolve(path, d)) return failed(errno, error);
    if (d.kind == destination::descriptor) {
        fd_ = fcntl(d.fd, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) return failed(errno, error);
        stream_ = true;
        return true;
    }
    // Like cp: a file without write permission is refused (root may write it).
    if (d.kind == destination::stream) {
        if (std::string why = refusal(d, -1); !why.empty()) return failed(why, error);
        fd_ = ::open(d.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 && errno == ENXIO && S_ISSOCK(d.st.st_mode)) fd_ = connect_socket(d.target);
        if (fd_ < 0) return failed(errno, error);
        stream_ = true;
        return true;
    }

    // The folder is held open from here on: the temporary is made, renamed
    // and removed relative to it, wherever the folder is moved meanwhile.
    folder_path_ = folder_of(d.target);
    folder_ = open_folder(folder_path_);
    if (folder_ < 0) return failed(errno, error);
    if (std::string why = refusal(d, folder_); !why.empty()) return failed(why, error);
    std::string temp;
    fd_ = make_temporary(folder_, temp);
    if (fd_ < 0) return failed(errno, error);
    temp_ = temp;
    target_ = name_in_folder(d.target);
    if (!take_mode(fd_, d.kind == destination::regular ? &d.st : nullptr)) return failed(errno, error);
    return true;
}

bool output_file::open_in_place(const std::string& path, std::string& error) {
    abandon();
    path_ = path;
    written_ = handed_ = writes_ = 0;
    destination d;
    if (path == "-" || !resolve(path, d) || d.kind == destination::descriptor || d.kind == destination::stream)
        return open(path, error);
    // A file written in place asks nothing of its folder.
    if (d.kind == destination::regular ? faccessat(AT_FDCWD, d.target.c_str(), W_OK, AT_EACCESS) != 0
                                       : !refusal(d, -1).empty())
        return failed(d.kind == destination::regular ? reason(errno) : refusal(d, -1), error);
    fd_ = ::open(d.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) return failed(errno, error);
    stream_ = true;
    return true;
}

bool output_file::open_new_in(int folder, const std::string& name, int replaced, std::string& error) {
    abandon();
    path_ = name;
    written_ = handed_ = writes_ = 0;
    stream_ = false;
    fd_ = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd_ < 0) return failed(errno, error);
    folder_ = folder;
    own_folder_ = false;
    temp_ = name;
    struct stat st {};
    const bool regular = fstatat(replaced, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    if (!take_mode(fd_, regular ? &st : nullptr)) return failed(errno, error);
    return true;
}

bool output_file::folder_in_place(std::string& error) {
    struct stat held {
    }, named{};
    if (fstat(folder_, &held) != 0) return failed(errno, error);
    if (held.st_nlink == 0 || stat(folder_path_.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino)
        return failed(reason(ENOENT) + " (its folder " + folder_path_ + " was moved or removed during the run)", error);
    return true;
}

bool output_file::write(const void* bytes, size_t size, std::string& error) {
    if (fd_ < 0) {
        error = reason(EBADF);
        return false;
    }
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t done = ::write(fd_, p, size);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return failed(errno, error);
        p += done;
        size -= size_t(done);
        written_ += uint64_t(done);
    }
    if (stream_) return true;
    if (written_ - handed_ >= handing_bytes) {
#ifdef __linux__
        // A long file is handed to the disk as it grows, not all at the sync
        // of commit, so that the writer need not wait there for all of it.
        sync_file_range(fd_, off_t(handed_), off_t(written_ - handed_), SYNC_FILE_RANGE_WRITE);
#endif
        handed_ = written_;
    }
    // A folder moved away meanwhile ends the run soon, not at its end.
    if (own_folder_ && ++writes_ % folder_check_writes == 0 && !folder_in_place(error)) return false;
    return true;
}

bool output_file::finish(std::string& error) {
    if (fd_ < 0) {
        error = reason(EBADF);
        return false;
    }
    if (!stream_ && fsync(fd_) != 0) return failed(errno, error);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) return failed(errno, error);
    if (!own_folder_) {
        // The caller's from here on.
        temp_.clear();
        folder_ = -1;
        own_folder_ = true;
    }
    return true;
}

bool output_file::place(std::string& error) {
    if (stream_ || temp_.empty()) return true;
    if (!folder_in_place(error)) return false;
    if (renameat(folder_, temp_.c_str(), folder_, target_.c_str()) != 0) return failed(errno, error);
    temp_.clear();
    // The rename itself lasts once the folder is synced.
    const int synced = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (synced >= 0) {
        fsync(synced);
        close(synced);
    }
    close(folder_);
    folder_ = -1;
    return true;
}

void output_file::abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlinkat(folder_, temp_.c_str(), 0);
    temp_.clear();
    if (folder_ >= 0 && own_folder_) close(folder_);
    folder_ = -1;
    own_folder_ = true;
}

bool check_output(const std::string& path, std::string& error) {
    if (path == "-") return true;
    destination d;
    if (!resolve(path, d)) {
        error = reason(errno);
        return false;
    }
    error = refusal(d, -1);
    return error.empty();
}

}  // namespace quorvex
