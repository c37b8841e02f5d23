#include "DirectoryHandle.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

DirectoryHandle DirectoryHandle::open(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    return DirectoryHandle(::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

DirectoryHandle::~DirectoryHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool isExistingDirectory(const QString& path)
{
    struct stat info {};
    const QByteArray encoded = QFile::encodeName(path);
    return !path.isEmpty() && ::stat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool sameDirectory(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}
