#include "app/DroppedPlace.h"

#include "platform/DirectoryHandle.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::optional<QString> localPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    // Qt turns a named host into a network path ("//host/..."); "localhost" is this machine.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString path = QDir::cleanPath(host.isEmpty() ? url.toLocalFile() : url.path(QUrl::FullyDecoded));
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
        const QFileInfo entry(path);
        if ((!entry.exists() && !entry.isSymLink()) || isExistingDirectory(path))
            return std::nullopt;
        const QString folder = entry.absolutePath();
        if (place.folder.isEmpty()) {
            place.folder = folder;
            place.extension = extensionOf(path);
        } else if (folder != place.folder) {
            place.severalFolders = true;
        }
    }
    return place;
}
