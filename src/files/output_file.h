// Writing an output the way a careful Unix tool does, whatever the path
// names. A character or block device, a FIFO, a socket, or "-" (standard
// output) is written in place as a stream. A regular file, or a name that
// does not exist yet, is written to a temporary beside it and renamed over
// it only once complete, flushed and synced; a symlink is followed, so the
// file it points at is replaced and the link stays. The replaced file keeps
// its permission bits (and, for root, its owner). A file the user may not
// write is refused as cp refuses it; a folder is refused.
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
    // The temporary being written, or "" (a stream, or none).
    const std::string& temporary() const { return temp_; }

  private:
    bool failed(int code, std::string& error);

    static constexpr uint64_t handing_bytes = uint64_t(8) << 20;
    int fd_ = -1;
    bool stream_ = false;
    uint64_t written_ = 0, handed_ = 0;  // bytes written, and those handed to the disk
    std::string path_;    // as given to open
    std::string target_;  // the file a temporary replaces
    std::string temp_;
};

// The whole output at once, by the rules above.
bool write_output(const std::string& path, const uint8_t* bytes, size_t size, std::string& error);

// Whether the path can be written by the rules above, without touching it.
bool check_output(const std::string& path, std::string& error);

}  // namespace quorvex
