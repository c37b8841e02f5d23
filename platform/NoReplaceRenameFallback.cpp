#include "NoReplaceRenameFallback.h"

#include "EntryNames.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Outcome { Done, Failed, LinksRefused };

bool stillNames(int directoryFd, const QByteArray& name, const struct stat& expected)
{
    struct stat now {};
    return statEntry(directoryFd, name, now) && sameInode(now, expected);
}

// Undoes our own step: removes `name` only while it is still the entry we made.
void removeIfStill(int directoryFd, const QByteArray& name, const struct stat& ours, int flags)
{
    if (stillNames(directoryFd, name, ours))
        ::unlinkat(directoryFd, name.constData(), flags);
}

bool linksRefused(int error)
{
    // EPERM: no hard links on this file system (FAT, exFAT, ...) or protected_hardlinks.
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// linkat fails with EEXIST when `to` exists, atomically, so nothing is ever replaced. If the
// process dies between the link and the unlink, the entry is left with both names: nothing
// is lost, one name too many remains.
Outcome moveByHardLink(int directoryFd, const QByteArray& from, const QByteArray& to)
{
    // Flags 0: a symbolic link is linked itself, never followed.
    if (::linkat(directoryFd, from.constData(), directoryFd, to.constData(), 0) != 0)
        return linksRefused(errno) ? Outcome::LinksRefused : Outcome::Failed;

    struct stat linked {};
    if (!statEntry(directoryFd, to, linked))
        return Outcome::Failed;
    // Should `from` have been replaced by someone else since the link, removing it would
    // delete their entry: leave both names then. (The check and the unlink are two steps;
    // a replacement in between is not caught.)
    if (stillNames(directoryFd, from, linked) && ::unlinkat(directoryFd, from.constData(), 0) == 0)
        return Outcome::Done;
    removeIfStill(directoryFd, to, linked, 0);
    return Outcome::Failed;
}

// A folder can only ever replace an empty folder: rename() refuses to put a folder over
// anything else (ENOTDIR, ENOTEMPTY), whatever the file system. So a plain rename once the
// name is seen free risks no more than a placeholder would (an empty folder made in between),
// leaves nothing behind when the process dies, and works where renaming onto an existing
// folder is refused outright (FAT through FUSE answers EPERM).
Outcome moveFolder(int directoryFd, const QByteArray& from, const QByteArray& to)
{
    struct stat taken {};
    if (statEntry(directoryFd, to, taken) || errno != ENOENT)
        return Outcome::Failed;
    return ::renameat(directoryFd, from.constData(), directoryFd, to.constData()) == 0 ? Outcome::Done
                                                                                       : Outcome::Failed;
}

// Without RENAME_NOREPLACE and without hard links nothing makes "rename unless the target
// exists" atomic for a file. Claiming the target first with O_EXCL (which does fail
// atomically when it exists) shrinks the risk to one case: another process that itself
// renames or replaces onto `to` between our claim and our rename, whose entry our rename
// then replaces. A process that dies after the claim leaves the placeholder behind, the
// source untouched; the placeholder is made so that it can be told from any user's file
// (see PlaceholderMode) and removed by the next run.
Outcome moveOntoPlaceholder(int directoryFd, const QByteArray& from, const QByteArray& to)
{
    struct stat source {};
    if (!statEntry(directoryFd, from, source))
        return Outcome::Failed;
    if (S_ISDIR(source.st_mode))
        return moveFolder(directoryFd, from, to);

    struct stat placeholder {};
    const int fd = ::openat(directoryFd, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            PlaceholderMode);
    if (fd < 0)
        return Outcome::Failed;
    const bool known = ::fstat(fd, &placeholder) == 0;
    ::close(fd);
    if (!known)
        return Outcome::Failed;

    if (stillNames(directoryFd, to, placeholder)
        && ::renameat(directoryFd, from.constData(), directoryFd, to.constData()) == 0)
        return Outcome::Done;
    removeIfStill(directoryFd, to, placeholder, 0);
    return Outcome::Failed;
}

bool namesArePlain(const QByteArray& from, const QByteArray& to)
{
    return isPlainEntryName(from) && isPlainEntryName(to);
}

} // namespace

bool statEntry(int directoryFd, const QByteArray& name, struct stat& info)
{
    return ::fstatat(directoryFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isPlainEntryName(const QByteArray& name)
{
    return !name.isEmpty() && !isDotOrDotDot(name) && !name.contains('/') && !name.contains('\0');
}

bool renameNoReplaceFallback(int directoryFd, const QByteArray& from, const QByteArray& to)
{
    if (!namesArePlain(from, to))
        return false;
    struct stat source {};
    if (!statEntry(directoryFd, from, source))
        return false;
    if (S_ISDIR(source.st_mode))
        return moveFolder(directoryFd, from, to) == Outcome::Done;
    switch (moveByHardLink(directoryFd, from, to)) {
    case Outcome::Done:
        return true;
    case Outcome::Failed:
        return false;
    case Outcome::LinksRefused:
        break;
    }
    return moveOntoPlaceholder(directoryFd, from, to) == Outcome::Done;
}

bool renameByHardLink(int directoryFd, const QByteArray& from, const QByteArray& to)
{
    return namesArePlain(from, to) && moveByHardLink(directoryFd, from, to) == Outcome::Done;
}

bool renameOntoPlaceholder(int directoryFd, const QByteArray& from, const QByteArray& to)
{
    return namesArePlain(from, to) && moveOntoPlaceholder(directoryFd, from, to) == Outcome::Done;
}
