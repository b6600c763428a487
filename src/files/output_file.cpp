#include <quorvex/files/output_file.h>

#include <quorvex/error.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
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

// What writing to a path means once its symlinks are followed.
struct destination {
    enum kind_t { new_file, regular, stream } kind = new_file;
    std::string target;  // the path with its last symlinks followed
    struct stat st {};   // of the target, when it exists
};

// Follows symlinks in the last component as open() would, so that a link
// to a file (or to a name not made yet) names that file; errno on failure.
bool resolve(const std::string& path, destination& out) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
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
        current = text[0] == '/' ? text : folder_of(current) + "/" + text;
    }
}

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

// The checks that come before any byte is written: errno on refusal.
// A file is replaced by a rename in its folder, so the folder must take one.
bool may_write(const destination& d) {
    if (d.kind != destination::new_file && faccessat(AT_FDCWD, d.target.c_str(), W_OK, AT_EACCESS) != 0) return false;
    return d.kind == destination::stream ||
           faccessat(AT_FDCWD, folder_of(d.target).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

output_file::~output_file() { abandon(); }

bool output_file::failed(int code, std::string& error) {
    error = reason(code);
    set_error(path_, error);
    abandon();
    return false;
}

bool output_file::open(const std::string& path, std::string& error) {
    abandon();
    path_ = path;
    written_ = handed_ = 0;
    if (path == "-") {
        fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) return failed(errno, error);
        stream_ = true;
        return true;
    }
    destination d;
    if (!resolve(path, d)) return failed(errno, error);
    // Like cp: a file without write permission is refused (root may write it).
    if (d.kind != destination::new_file && !may_write(d)) return failed(errno, error);

    if (d.kind == destination::stream) {
        fd_ = ::open(d.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 && errno == ENXIO && S_ISSOCK(d.st.st_mode)) fd_ = connect_socket(d.target);
        if (fd_ < 0) return failed(errno, error);
        stream_ = true;
        return true;
    }

    // A short temporary name, so that any name the folder takes works.
    std::string temp = folder_of(d.target) + "/.qvXXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return failed(errno, error);
    temp_ = name.data();
    target_ = d.target;
    stream_ = false;
    if (d.kind == destination::regular) {
        if (geteuid() == 0 && fchown(fd_, d.st.st_uid, d.st.st_gid) != 0) {
            // Keeping the owner is a courtesy; the file is still written.
        }
        if (fchmod(fd_, d.st.st_mode & 07777) != 0) return failed(errno, error);
    } else if (fchmod(fd_, 0666 & ~umask_now()) != 0) {
        return failed(errno, error);
    }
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
#ifdef __linux__
    // A long file is handed to the disk as it grows, not all at the sync
    // of commit, so that the writer need not wait there for all of it.
    if (!stream_ && written_ - handed_ >= handing_bytes) {
        sync_file_range(fd_, off_t(handed_), off_t(written_ - handed_), SYNC_FILE_RANGE_WRITE);
        handed_ = written_;
    }
#endif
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
    return true;
}

bool output_file::place(std::string& error) {
    if (stream_ || temp_.empty()) return true;
    if (rename(temp_.c_str(), target_.c_str()) != 0) return failed(errno, error);
    temp_.clear();
    // The rename itself lasts once the folder is synced.
    const int folder = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

void output_file::abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

bool write_output(const std::string& path, const uint8_t* bytes, size_t size, std::string& error) {
    output_file out;
    return out.open(path, error) && out.write(bytes, size, error) && out.commit(error);
}

bool check_output(const std::string& path, std::string& error) {
    if (path == "-") return true;
    destination d;
    if (!resolve(path, d) || !may_write(d)) {
        error = reason(errno);
        return false;
    }
    return true;
}

}  // namespace quorvex
