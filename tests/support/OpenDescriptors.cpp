/*
 * Counts what this process holds open by reading the links in /proc/self/fd. Both counters hand a
 * link text to one shared walk: a folder's resolved path, or the fixed text that inotify instances
 * show.
 */
#include "tests/support/OpenDescriptors.h"

#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

namespace {

// Each descriptor of this process whose link reads `target`, by its number.
template <typename Visit> void forDescriptorsLinkingTo(const QByteArray& target, Visit visit)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return;
    while (const dirent* entry = ::readdir(fds)) {
        char link[PATH_MAX];
        const QByteArray path = QByteArray("/proc/self/fd/") + entry->d_name;
        // readlink() adds no closing zero, hence the explicit size. On "." and ".." it fails,
        // which skips them.
        const ssize_t size = ::readlink(path.constData(), link, sizeof link);
        if (size > 0 && QByteArray(link, static_cast<qsizetype>(size)) == target)
            visit(QByteArray(entry->d_name));
    }
    ::closedir(fds);
}

} // namespace

int descriptorsOn(const QString& folder)
{
    int count = 0;
    // The kernel shows resolved paths, so symbolic links in `folder` are resolved first. A missing
    // folder gives an empty target, which matches no link: the count is 0.
    forDescriptorsLinkingTo(QFile::encodeName(QFileInfo(folder).canonicalFilePath()),
                            [&count](const QByteArray&) { ++count; });
    return count;
}

int folderWatches()
{
    int watches = 0;
    forDescriptorsLinkingTo("anon_inode:inotify", [&watches](const QByteArray& fd) {
        // fdinfo has one "inotify wd:" line for each watch, so an instance with three watches adds
        // 3.
        QFile info(QStringLiteral("/proc/self/fdinfo/") + QString::fromLatin1(fd));
        if (info.open(QIODevice::ReadOnly))
            watches += static_cast<int>(info.readAll().count("inotify wd:"));
    });
    return watches;
}
