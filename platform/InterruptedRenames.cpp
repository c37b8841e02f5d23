#include "InterruptedRenames.h"

#include "DirectoryListing.h"
#include "NoReplaceRenameFallback.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// File systems that honour RENAME_NOREPLACE themselves, so that no rename there ever takes
// two steps and there is nothing to look for: the local ones most folders live on. Any
// other (NFS, FUSE, SMB, FAT, ...) is looked through.
bool honoursNoReplace(int directoryFd)
{
    // EXT4_SUPER_MAGIC is ext2's and ext3's too.
    constexpr __fsword_t Honouring[] = {EXT4_SUPER_MAGIC, TMPFS_MAGIC, BTRFS_SUPER_MAGIC, XFS_SUPER_MAGIC,
                                        F2FS_SUPER_MAGIC};
    struct statfs info {};
    if (::fstatfs(directoryFd, &info) != 0)
        return false;
    for (const __fsword_t type : Honouring) {
        if (info.f_type == type)
            return true;
    }
    return false;
}

bool isPlaceholder(const struct stat& info)
{
    return S_ISREG(info.st_mode) && (info.st_mode & 07777) == PlaceholderMode && info.st_size == 0 && info.st_nlink == 1
           && info.st_uid == ::geteuid();
}

// The folder's entries other than folders that may be traces: the series names, and every
// name of a file that has both a series name and another name here (by inode number, as
// the folder reports it).
struct Survey {
    QHash<ino_t, QList<QByteArray>> namesByInode;
    QList<QByteArray> seriesNames;
};

bool survey(int directoryFd, const std::function<bool(QByteArrayView)>& isSeriesName, Survey& found)
{
    const DirectoryStream dir = openDirectoryStream(directoryFd);
    if (!dir)
        return false;
    // One pass that keeps only numbers for names outside the series, which are most of a
    // large folder's on a first run; a second pass fetches names only if a file has one
    // name in the series and another outside it, which is rare.
    std::vector<std::pair<ino_t, QByteArray>> series;
    std::vector<ino_t> others;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (entry->d_type == DT_DIR || isDotOrDotDot(name))
            continue;
        if (isSeriesName(name))
            series.emplace_back(entry->d_ino, name.toByteArray());
        else
            others.push_back(entry->d_ino);
    }
    const bool fewerSeries = series.size() <= others.size();
    QSet<ino_t> smallerGroup;
    QSet<ino_t> inBoth;
    if (fewerSeries) {
        for (const auto& [inode, name] : series)
            smallerGroup.insert(inode);
        for (const ino_t inode : others) {
            if (smallerGroup.contains(inode))
                inBoth.insert(inode);
        }
    } else {
        smallerGroup = QSet<ino_t>(others.begin(), others.end());
        for (const auto& [inode, name] : series) {
            if (smallerGroup.contains(inode))
                inBoth.insert(inode);
        }
    }
    if (!inBoth.isEmpty()) {
        ::rewinddir(dir.get());
        while (const dirent* entry = ::readdir(dir.get())) {
            if (entry->d_type != DT_DIR && inBoth.contains(entry->d_ino))
                found.namesByInode[entry->d_ino].append(QByteArray(entry->d_name));
        }
    }
    for (auto& [inode, name] : series)
        found.seriesNames.append(std::move(name));
    return true;
}

} // namespace

int finishInterruptedRenames(int directoryFd, const QString& extension,
                             const std::function<bool(QByteArrayView)>& isSeriesName)
{
    Survey found;
    if (honoursNoReplace(directoryFd) || !survey(directoryFd, isSeriesName, found))
        return 0;
    int removed = 0;

    // 1. A hard link whose old name was not yet unlinked.
    for (auto it = found.namesByInode.cbegin(); it != found.namesByInode.cend(); ++it) {
        const QList<QByteArray>& names = it.value();
        if (names.size() != 2 || isSeriesName(names[0]) == isSeriesName(names[1]))
            continue;
        const QByteArray& seriesName = isSeriesName(names[0]) ? names[0] : names[1];
        const QByteArray& oldName = isSeriesName(names[0]) ? names[1] : names[0];
        struct stat kept {};
        struct stat leftover {};
        if (!nameMatchesExtension(oldName, extension) || !statEntry(directoryFd, seriesName, kept)
            || !statEntry(directoryFd, oldName, leftover) || S_ISDIR(kept.st_mode) || !sameInode(kept, leftover))
            continue;
        if (::unlinkat(directoryFd, oldName.constData(), 0) == 0)
            ++removed;
    }

    // 2. A placeholder that was not yet renamed over.
    for (const QByteArray& name : found.seriesNames) {
        struct stat info {};
        if (statEntry(directoryFd, name, info) && isPlaceholder(info)
            && ::unlinkat(directoryFd, name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}
