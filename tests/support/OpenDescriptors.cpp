#include "tests/support/OpenDescriptors.h"

#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

namespace {

int descriptorsLinkingTo(const QByteArray& target)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(fds)) {
        char link[PATH_MAX];
        const QByteArray path = QByteArray("/proc/self/fd/") + entry->d_name;
        const ssize_t size = ::readlink(path.constData(), link, sizeof link);
        if (size > 0 && QByteArray(link, static_cast<qsizetype>(size)) == target)
            ++count;
    }
    ::closedir(fds);
    return count;
}

} // namespace

int descriptorsOn(const QString& folder)
{
    return descriptorsLinkingTo(QFile::encodeName(QFileInfo(folder).canonicalFilePath()));
}

int folderWatches()
{
    return descriptorsLinkingTo("anon_inode:inotify");
}
