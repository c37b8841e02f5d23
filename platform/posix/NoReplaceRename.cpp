#include "platform/NoReplaceRename.h"

#include "platform/posix/PosixFolder.h"

#include "platform/posix/NoReplaceRenameFallback.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/statfs.h>

namespace {

// The file systems in the kernel itself that honour RENAME_NOREPLACE: an EINVAL from one
// of them is about the names (a name FAT cannot hold, say), never about the flag.
bool honoursNoReplace(int directoryFd)
{
    struct statfs info {};
    if (::fstatfs(directoryFd, &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0x01021994: // tmpfs
    case 0x4d44:     // FAT
    case 0x2011BAB0: // exFAT
    case 0xF2F52010: // F2FS
    case 0x7366746e: // ntfs3
    case 0x794c7630: // overlayfs
        return true;
    default:
        return false;
    }
}

// What a file system (or an old kernel) answers when it cannot honour RENAME_NOREPLACE.
// EINVAL also means a name the file system refuses: there it is a failure of its own,
// and no other way is tried.
bool noReplaceUnsupported(int error, int directoryFd)
{
    return error == ENOSYS || error == EOPNOTSUPP || (error == EINVAL && !honoursNoReplace(directoryFd));
}

} // namespace

bool renameNoReplace(const Folder& folder, const QByteArray& from, const QByteArray& to, RenameJournal* journal)
{
    const int directoryFd = fdOf(folder);
    if (!isPlainEntryName(from) || !isPlainEntryName(to))
        return false;
    // renameat2 never follows a link in the last component: a symbolic link is renamed itself.
    if (::renameat2(directoryFd, from.constData(), directoryFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (noReplaceUnsupported(errno, directoryFd))
        return renameNoReplaceFallback(directoryFd, from, to, journal);
    return false;
}
