// Placeholder until the real enumeration lands.
#include "DirectoryListing.h"

#include "DirectoryHandle.h"

#include <QRegularExpression>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

EntryNames listMatchingEntries(int directoryFd, const QString& extension)
{
    EntryNames names;
    const int fd = ::dup(directoryFd);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (nameMatchesExtension(name, extension))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), ntfsNameLess);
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
    const QString shown = displayName(name);
    if (extension.isEmpty())
        return !shown.contains(QLatin1Char('.'));
    return shown.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive);
}

bool ntfsNameLess(const QByteArray& a, const QByteArray& b)
{
    return displayName(a).toUpper() < displayName(b).toUpper();
}

QString displayName(const QByteArray& name) { return QString::fromUtf8(name); }
QByteArray fileSystemName(const QString& name) { return name.toUtf8(); }
