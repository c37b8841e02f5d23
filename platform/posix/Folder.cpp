/*
 * Answers questions about folders from what the kernel says of an inode, so that two spellings of
 * one folder's path still match. Folder::open() and the path checks first turn a path into bytes
 * with encodedPath(), and one that it refuses ends as a default Folder or false.
 * pathOfDecodedPath() works the other way: it lists folders to find the real bytes behind text
 * that decoding has damaged.
 */
#include "platform/Folder.h"

#include "platform/Utf8Text.h"
#include "platform/posix/PosixFolder.h"

#include <QFile>
#include <QStringList>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

// A path with a NUL in it would silently name its own prefix: it names nothing.
std::optional<QByteArray> encodedPath(const QString& path)
{
    QByteArray encoded = losslessBytes(path);
    if (encoded.isEmpty() || encoded.contains('\0'))
        return std::nullopt;
    return encoded;
}

std::optional<struct stat> statDirectory(const QString& path)
{
    const std::optional<QByteArray> encoded = encodedPath(path);
    struct stat info {};
    // stat() follows symbolic links, so a link to a folder counts as a directory.
    if (!encoded || ::stat(encoded->constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return info;
}

} // namespace

Folder Folder::open(const QString& path)
{
    const std::optional<QByteArray> encoded = encodedPath(path);
    if (!encoded)
        return Folder();
    // O_PATH: a folder that can be looked at but not read opens all the same.
    return adoptFolder(::open(encoded->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

Folder Folder::adopt(SystemHandle handle)
{
    return Folder(std::move(handle));
}

bool Folder::isRoot() const
{
    struct stat self {};
    struct stat root {};
    return isOpen() && ::fstat(fdOf(*this), &self) == 0 && ::stat("/", &root) == 0 && sameInode(self, root);
}

bool Folder::isNamedBy(const QString& path) const
{
    struct stat self {};
    const std::optional<struct stat> named = statDirectory(path);
    return isOpen() && named && ::fstat(fdOf(*this), &self) == 0 && sameInode(self, *named);
}

Folder Folder::another() const
{
    // The copy has a number of its own, closed on exec, and outlives the closing of this one.
    return adoptFolder(isOpen() ? ::fcntl(fdOf(*this), F_DUPFD_CLOEXEC, 0) : -1);
}

QString Folder::pathWhileOpen() const
{
    return isOpen() ? QStringLiteral("/proc/self/fd/%1").arg(fdOf(*this)) : QString();
}

bool isExistingDirectory(const QString& path)
{
    return statDirectory(path).has_value();
}

bool entryExists(const QString& path)
{
    const std::optional<QByteArray> encoded = encodedPath(path);
    struct stat status {};
    // lstat() does not follow a link in the last component, so a dangling symbolic link still
    // exists here.
    return encoded && ::lstat(encoded->constData(), &status) == 0;
}

namespace {

// The entries of `folder` whose names decode to `text`, by their bytes.
QList<QByteArray> entriesDecodedAs(const QByteArray& folder, const QString& text)
{
    QList<QByteArray> found;
    // In an absolute path the part before the first slash is empty, so an empty path here stands
    // for the root.
    DIR* stream = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!stream)
        return found;
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && QFile::decodeName(name) == text)
            found.append(name);
    }
    ::closedir(stream);
    return found;
}

} // namespace

std::optional<QString> pathOfDecodedPath(const QString& decoded)
{
    constexpr QChar Replacement(0xFFFD);
    if (!decoded.contains(Replacement))
        return decoded;
    QByteArray path;
    const QStringList parts = decoded.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QByteArray bytes = part.toUtf8();
        if (part.contains(Replacement)) {
            const QList<QByteArray> found = entriesDecodedAs(path, part);
            // No match, a folder that cannot be listed, or two names that decode alike (the lone
            // bytes FF and FE can both become U+FFFD) leave no single answer.
            if (found.size() != 1)
                return std::nullopt;
            bytes = found.front();
        }
        // For "/a/b" the parts are "", "a" and "b", and the path grows from "" to "/a" to "/a/b",
        // so that each search is made under real bytes.
        path += (i == 0 ? QByteArray() : QByteArray("/")) + bytes;
    }
    return losslessText(path);
}
