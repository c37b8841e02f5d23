/*
 * Opens directories, tells whether two of them are the same, and turns a path decoded by Qt back
 * into its real bytes. Paths given to open() and statDirectory() pass through encodedPath() first,
 * so an empty one fails before any system call. Identity is judged by inode and not by the text of
 * a path.
 */
#include "platform/DirectoryHandle.h"

#include "platform/EntryIdentity.h"
#include "platform/Utf8Text.h"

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
    if (!encoded || ::stat(encoded->constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return info;
}

} // namespace

DirectoryHandle DirectoryHandle::open(const QString& path)
{
    const std::optional<QByteArray> encoded = encodedPath(path);
    if (!encoded)
        return DirectoryHandle();
    // O_PATH: a folder that exists but cannot be read still opens (listing it then finds
    // nothing), as it passes a check of its existence.
    return DirectoryHandle(::open(encoded->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool DirectoryHandle::isRoot() const
{
    struct stat self {};
    struct stat root {};
    // Compared by inode, so the root is recognised whatever path it was opened by.
    return fd_.valid() && ::fstat(fd_.get(), &self) == 0 && ::stat("/", &root) == 0 && sameInode(self, root);
}

bool DirectoryHandle::isNamedBy(const QString& path) const
{
    // The path is resolved anew on each call, so the answer turns false once another folder has
    // taken the name.
    struct stat self {};
    const std::optional<struct stat> named = statDirectory(path);
    return fd_.valid() && named && ::fstat(fd_.get(), &self) == 0 && sameInode(self, *named);
}

bool isExistingDirectory(const QString& path)
{
    return statDirectory(path).has_value();
}

namespace {

// The entries of `folder` whose names decode to `text`, by their bytes.
QList<QByteArray> entriesDecodedAs(const QByteArray& folder, const QString& text)
{
    QList<QByteArray> found;
    // An absolute path begins with an empty part, so its first lookup comes with an empty folder,
    // meaning the root.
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
    // Goes left to right, as each lookup needs the real bytes of the folder before it: "/a/x" plus
    // U+FFFD gives "", then "/a", then the entry of "/a" that matches.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QByteArray bytes = part.toUtf8();
        if (part.contains(Replacement)) {
            const QList<QByteArray> found = entriesDecodedAs(path, part);
            // Names ending in the bytes FE and FF can decode to the same text; two such entries
            // leave no way to choose.
            if (found.size() != 1)
                return std::nullopt;
            bytes = found.front();
        }
        path += (i == 0 ? QByteArray() : QByteArray("/")) + bytes;
    }
    return losslessText(path);
}
