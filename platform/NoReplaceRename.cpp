#include "NoReplaceRename.h"

#include <fcntl.h>
#include <stdio.h>

bool renameNoReplace(int directoryFd, const QByteArray& from, const QByteArray& to)
{
    return ::renameat2(directoryFd, from.constData(), directoryFd, to.constData(), RENAME_NOREPLACE) == 0;
}
