#include "EntryIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

EntryIdentity identityOf(const struct stat& info)
{
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

} // namespace

std::optional<EntryIdentity> entryIdentity(int directoryFd, const QByteArray& name)
{
    struct stat info {};
    if (name.isEmpty() || name.contains('\0') || name.contains('/')
        || ::fstatat(directoryFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return identityOf(info);
}

std::optional<EntryIdentity> directoryIdentity(int directoryFd)
{
    struct stat info {};
    if (directoryFd < 0 || ::fstat(directoryFd, &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}
