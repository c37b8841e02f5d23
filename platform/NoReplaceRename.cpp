#include "platform/NoReplaceRename.h"

#include "platform/NoReplaceRenameFallback.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>

namespace {

// What a file system (or an old kernel) answers when it cannot honour RENAME_NOREPLACE.
bool noReplaceUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

} // namespace

bool renameNoReplace(int directoryFd, const QByteArray& from, const QByteArray& to, RenameJournal* journal)
{
    if (!isPlainEntryName(from) || !isPlainEntryName(to))
        return false;
    // renameat2 never follows a link in the last component: a symbolic link is renamed itself.
    if (::renameat2(directoryFd, from.constData(), directoryFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (noReplaceUnsupported(errno))
        return renameNoReplaceFallback(directoryFd, from, to, journal);
    return false;
}
