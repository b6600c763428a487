// Writing an output the way a careful Unix tool does, whatever the path
// names. A character or block device, a FIFO, a socket, or "-" (standard
// output) is written in place as a stream. A regular file, or a name that
// does not exist yet, is written to a temporary beside it and renamed over
// it only once complete, flushed and synced; a symlink is followed, so the
// file it points at is replaced and the link stays. The replaced file keeps
// its permission bits (and, for root, its owner). A file the user may not
// write is refused as cp refuses it, and so is one the user may not
// replace (another user's, in a sticky folder), before anything is
// written; a folder is refused. A name that stands for an open descriptor
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N) naming a pipe, socket or
// terminal is written in place, as "-" is. The output's folder is held
// open while it is written: the temporary is made, renamed and removed
// within it, and a folder moved or removed meanwhile fails the output,
// saying so, with nothing left behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvex {

class output_file {
  public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file();  // an output not committed is abandoned

    // Starts the output. The error says why it cannot be written, e.g.
    // "cannot write file: Permission denied"; every failing call leaves the
    // same reason, with the path, in last_error() too.
    bool open(const std::string& path, std::string& error);
    // Starts a log, which is read while it grows: by the rules above, but
    // a regular file (or a new name) is written in place from its start,
    // as a stream is, not replaced at the end.
    bool open_in_place(const std::string& path, std::string& error);
    // Starts the file `name`, made new in the open folder `folder` (a
    // name taken there is refused), for a caller that renames it over
    // `name` in the open folder `replaced` itself: it takes the permission
    // bits (and, for root, the owner) of the regular file there, or those
    // of a new file. Once finish() has synced and closed it, the file is
    // the caller's; abandoned before, it is removed.
    bool open_new_in(int folder, const std::string& name, int replaced, std::string& error);
    bool write(const void* bytes, size_t size, std::string& error);
    // Ends the output: a stream is flushed, a temporary renamed into place.
    bool commit(std::string& error) { return finish(error) && place(error); }
    // Commit in two steps, so that many outputs can all be finished before
    // any is placed: finish ends a stream and syncs and closes a
    // temporary, which stays until place renames it over its target.
    bool finish(std::string& error);
    bool place(std::string& error);
    // Removes the temporary; the old file, if any, stays as it was.
    void abandon();

    bool is_open() const { return fd_ >= 0; }
    bool is_stream() const { return stream_; }
    // The temporary being written, a name within the open folder(), or ""
    // (a stream, or none).
    const std::string& temporary() const { return temp_; }
    int folder() const { return folder_; }
    // Bytes written so far.
    uint64_t written() const { return written_; }

  private:
    bool failed(int code, std::string& error);
    bool failed(const std::string& why, std::string& error);
    // False, having failed, when the folder is no longer at its path.
    bool folder_in_place(std::string& error);

    static constexpr uint64_t handing_bytes = uint64_t(8) << 20;
    static constexpr uint64_t folder_check_writes = 64;
    uint64_t writes_ = 0;
    int fd_ = -1;
    bool stream_ = false;
    uint64_t written_ = 0, handed_ = 0;  // bytes written, and those handed to the disk
    std::string path_;                   // as given to open
    int folder_ = -1;                    // the target's folder, held open
    bool own_folder_ = true;             // false: the caller's, not closed here
    std::string folder_path_;            // its path when opened
    std::string target_;                 // the name a temporary replaces, in the folder
    std::string temp_;                   // the temporary's name, in the folder
};

// Makes a temporary of a short name of our own (".qvXXXXXX") in the open
// folder: a file open for writing (mode 0600), or a folder (mode 0700)
// opened to make files in. Its descriptor, or -1 with errno set.
int make_temporary(int folder, std::string& name, bool as_folder = false);

// Opens a folder to make, rename and remove files in, by a handle that
// needs no right to list it; -1 with errno set.
int open_folder(const std::string& path);

// The whole output at once, by the rules above.
bool write_output(const std::string& path, const uint8_t* bytes, size_t size, std::string& error);

// Whether the path can be written by the rules above, without touching it.
bool check_output(const std::string& path, std::string& error);

}  // namespace quorvex
