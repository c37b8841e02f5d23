#include "DirectoryListing.h"

#include "DirectoryHandle.h"
#include "NtfsNames.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

struct SortableName {
    QString key; // the decoded name, upcased as NTFS does
    QByteArray name;
};

QString sortKey(const QByteArray& name)
{
    QString key = QString::fromUtf8(name);
    ntfsUpcaseInPlace(key);
    return key;
}

// Names that differ only in case, or only in bytes that do not decode, can both exist here
// (never on NTFS); their raw bytes keep the order deterministic.
bool sortsBefore(const SortableName& a, const SortableName& b)
{
    if (const int byKey = QStringView(a.key).compare(QStringView(b.key)); byKey != 0)
        return byKey < 0;
    return a.name < b.name;
}

} // namespace

EntryNames listMatchingEntries(int directoryFd, const QString& extension)
{
    // A descriptor of our own: its read position is independent of the caller's.
    const int fd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return {};
    }

    const ExtensionPattern pattern(extension);
    std::vector<SortableName> found;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                return {};
            break;
        }
        if (isDotOrDotDot(entry->d_name))
            continue;
        QByteArray name(entry->d_name);
        QString key = sortKey(name);
        if (pattern.matchesUpcased(key))
            found.push_back({std::move(key), std::move(name)});
    }

    std::sort(found.begin(), found.end(), sortsBefore);
    EntryNames names;
    names.reserve(found.size());
    for (SortableName& entry : found)
        names.push_back(std::move(entry.name));
    return names;
}

EntryNames listMatchingEntries(const QString& folder, const QString& extension)
{
    const DirectoryHandle handle = DirectoryHandle::open(folder);
    if (!handle.isOpen())
        return {};
    return listMatchingEntries(handle.fd(), extension);
}

bool nameMatchesExtension(const QByteArray& name, const QString& extension)
{
    return ExtensionPattern(extension).matchesUpcased(sortKey(name));
}

bool ntfsNameLess(const QByteArray& a, const QByteArray& b)
{
    return sortsBefore({sortKey(a), a}, {sortKey(b), b});
}

QString displayName(const QByteArray& name) { return QString::fromUtf8(name); }
QByteArray fileSystemName(const QString& name) { return name.toUtf8(); }
