#include "DirectoryListing.h"

#include "DirectoryHandle.h"
#include "NtfsNameSorter.h"
#include "NtfsNames.h"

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

QString upcasedName(const QByteArray& name)
{
    QString key = QString::fromUtf8(name);
    ntfsUpcaseInPlace(key);
    return key;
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
    NtfsNameSorter found;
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
        if (pattern.matchesUpcased(found.stage(QByteArray(entry->d_name))))
            found.keepStaged();
    }
    return found.takeSorted();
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
    return ExtensionPattern(extension).matchesUpcased(upcasedName(name));
}

// Names that differ only in case, or only in bytes that do not decode, can both exist here
// (never on NTFS); their raw bytes keep the order deterministic.
bool ntfsNameLess(const QByteArray& a, const QByteArray& b)
{
    if (const int byUpcased = QStringView(upcasedName(a)).compare(QStringView(upcasedName(b))); byUpcased != 0)
        return byUpcased < 0;
    return a < b;
}

QString displayName(const QByteArray& name) { return QString::fromUtf8(name); }
QByteArray fileSystemName(const QString& name) { return name.toUtf8(); }
