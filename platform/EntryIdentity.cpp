#include "EntryIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

std::optional<EntryIdentity> identityAt(int directoryFd, const char* name, int flags, bool wantDirectory)
{
    struct statx info {};
    if (::statx(directoryFd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0
        || (wantDirectory && !S_ISDIR(info.stx_mode)))
        return std::nullopt;
    EntryIdentity identity;
    identity.device = static_cast<quint64>(makedev(info.stx_dev_major, info.stx_dev_minor));
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME) {
        identity.bornSeconds = info.stx_btime.tv_sec;
        identity.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    return identity;
}

} // namespace

std::optional<EntryIdentity> entryIdentity(int directoryFd, const QByteArray& name)
{
    if (name.isEmpty() || name.contains('\0') || name.contains('/'))
        return std::nullopt;
    return identityAt(directoryFd, name.constData(), 0, false);
}

std::optional<EntryIdentity> directoryIdentity(int directoryFd)
{
    if (directoryFd < 0)
        return std::nullopt;
    return identityAt(directoryFd, "", AT_EMPTY_PATH, true);
}
