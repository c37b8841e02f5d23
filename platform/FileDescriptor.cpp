/*
 * Closes and hands over an owned descriptor, with -1 standing for none.
 */
#include "platform/FileDescriptor.h"

#include <unistd.h>

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileDescriptor::close()
{
    // Forgotten before closing, so the destructor never closes the number again.
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
}
