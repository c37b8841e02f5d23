#include "platform/PhotoTakenTime.h"

#include "platform/PhotoTakenTimeReading.h"
#include "platform/posix/PosixFolder.h"

#include "platform/posix/FileDescriptor.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The first `size` bytes of the file (fewer when it is shorter), into `head`.
void headOf(int fd, std::size_t size, std::vector<unsigned char>& head)
{
    head.resize(size);
    std::size_t have = 0;
    while (have < size) {
        const ssize_t got = ::pread(fd, head.data() + have, size - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    head.resize(have);
}

std::optional<std::int64_t> exifTakenTimeOf(int directoryFd, const std::string& path, const struct stat& status)
{
    // Only a regular file is opened: a device or a pipe is never read for a date.
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    const FileDescriptor file(
        ::openat(directoryFd, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    return takenTimeInPhoto(static_cast<std::uint64_t>(status.st_size),
                            [&file](std::size_t size, std::vector<unsigned char>& head) { headOf(file.get(), size, head); });
}

} // namespace

std::optional<std::int64_t> exifTakenTime(const Folder& folder, QByteArrayView name)
{
    const int directoryFd = fdOf(folder);
    const std::string path(name.data(), static_cast<std::size_t>(name.size()));
    struct stat status {};
    if (::fstatat(directoryFd, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return exifTakenTimeOf(directoryFd, path, status);
}

std::int64_t takenTimeOrModified(const Folder& folder, QByteArrayView name)
{
    const int directoryFd = fdOf(folder);
    const std::string path(name.data(), static_cast<std::size_t>(name.size()));
    struct stat status {};
    if (::fstatat(directoryFd, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::numeric_limits<std::int64_t>::max();
    if (const std::optional<std::int64_t> taken = exifTakenTimeOf(directoryFd, path, status))
        return *taken;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}
