#include "app/DroppedPlace.h"

#include "platform/DirectoryListing.h"
#include "platform/Folder.h"
#include "platform/Utf8Text.h"

#include <QDir>

namespace {

std::optional<QString> localPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    // Qt turns a named host into a network path ("//host/..."); "localhost" is this machine.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Decoded from the address's own bytes: a name that is not UTF-8 keeps them.
    const QString path =
        QDir::cleanPath(losslessText(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// The name's part after its last dot, as the listing matches "*." + extension; a name
// without a dot gives the empty mask, which lists the names without one.
QString extensionOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

std::optional<DroppedPlace> droppedPlace(const QList<QUrl>& urls)
{
    QList<QString> paths;
    for (const QUrl& url : urls) {
        const std::optional<QString> path = localPath(url);
        if (!path)
            return std::nullopt;
        paths.append(*path);
    }
    if (paths.isEmpty())
        return std::nullopt;
    if (paths.size() == 1 && isExistingDirectory(paths.front()))
        return DroppedPlace{paths.front(), std::nullopt, false};

    DroppedPlace place;
    for (const QString& path : paths) {
        if (!entryExists(path) || isExistingDirectory(path))
            return std::nullopt;
        const QString folder = folderOf(path);
        if (place.folder.isEmpty()) {
            place.folder = folder;
            place.extension = extensionOf(path);
        } else if (folder != place.folder) {
            place.severalFolders = true;
        }
    }
    return place;
}
