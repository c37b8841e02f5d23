#pragma once

#include <QByteArray>
#include <utility>

// Owns one open file descriptor and closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Hands the descriptor over to another owner.
    int release() { return std::exchange(fd_, -1); }
    bool valid() const { return fd_ >= 0; }
    // Closes now, reporting the error that close() may be the first to see.
    bool close();

private:
    int fd_ = -1;
};

// Writes all of `bytes` at the descriptor's position, going on after a short write or a
// signal; false on the first error.
bool writeAll(int fd, const QByteArray& bytes);
// Reads up to `size` bytes from the descriptor's position, going on after a short read or a
// signal, until the end or the first error.
QByteArray readUpTo(int fd, qsizetype size);
