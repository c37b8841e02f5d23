#include "InterruptedRenames.h"

#include "DirectoryListing.h"
#include "NoReplaceRenameFallback.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool statEntry(int directoryFd, const QByteArray& name, struct stat& info)
{
    return ::fstatat(directoryFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool isPlaceholder(const struct stat& info)
{
    return S_ISREG(info.st_mode) && (info.st_mode & 07777) == PlaceholderMode && info.st_size == 0
        && info.st_nlink == 1 && info.st_uid == ::geteuid();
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
    const int fd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }
    using Named = std::pair<ino_t, QByteArray>;
    std::vector<Named> series;
    std::vector<Named> others;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_type == DT_DIR)
            continue;
        QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        (isSeriesName(name) ? series : others).emplace_back(entry->d_ino, std::move(name));
    }
    // Only a file with a name in each group can be a hard link's trace; the smaller group
    // is the one looked up, so a folder of a hundred thousand entries costs little.
    const bool fewerSeries = series.size() <= others.size();
    QSet<ino_t> smallerGroup;
    for (const Named& named : fewerSeries ? series : others)
        smallerGroup.insert(named.first);
    QSet<ino_t> inBoth;
    for (const Named& named : fewerSeries ? others : series) {
        if (smallerGroup.contains(named.first))
            inBoth.insert(named.first);
    }
    for (std::vector<Named>* group : {&series, &others}) {
        for (Named& named : *group) {
            if (inBoth.contains(named.first))
                found.namesByInode[named.first].append(named.second);
        }
    }
    for (Named& named : series)
        found.seriesNames.append(std::move(named.second));
    return true;
}

} // namespace

int finishInterruptedRenames(int directoryFd, const QString& extension,
                             const std::function<bool(QByteArrayView)>& isSeriesName)
{
    Survey found;
    if (!survey(directoryFd, isSeriesName, found))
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
