#include "app/Unit1.h"

#include "app/GuardedHandler.h"
#include "app/Settings.h"
#include "platform/DirectoryHandle.h"
#include "platform/Utf8Text.h"

#include <QDir>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>

// The whole window takes a dropped folder, the edits that would otherwise take its path
// as text included.
void TForm1::acceptFolderDrops()
{
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>())
        if (child->acceptDrops())
            child->installEventFilter(this);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    takeDrag(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    takeDrag(event);
}

void TForm1::dropEvent(QDropEvent* event)
{
    const std::optional<QString> folder = takeDrag(event);
    if (!folder)
        return;
    // The source waits until the drop returns (on some systems frozen), so the listing,
    // which yields per entry, starts only after it; a run begun meanwhile refuses it.
    QMetaObject::invokeMethod(
        this,
        [this, path = *folder] {
            guarded([this, &path] {
                if (!runs_.runActive())
                    FolderDrop(path);
            });
        },
        Qt::QueuedConnection);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData() && drop->mimeData()->hasUrls()) {
            if (type == QEvent::Drop)
                dropEvent(drop);
            else
                takeDrag(drop);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only one folder of this machine, and never while a run is under way: anything else
// is refused before it is dropped, so the pointer shows it will not be taken.
std::optional<QString> TForm1::droppableFolder(const QMimeData* data) const
{
    if (runs_.runActive() || !data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1)
        return std::nullopt;
    const QUrl& url = urls.front();
    if (!url.isLocalFile())
        return std::nullopt;
    // Qt turns a named host into a network path ("//host/..."); "localhost" is this machine.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Decoded from the address's own bytes: a name that is not UTF-8 keeps them.
    const QString folder = QDir::cleanPath(
        losslessText(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    if (folder.isEmpty() || !isExistingDirectory(folder))
        return std::nullopt;
    return folder;
}

// The source is offered a link or a copy, never a move: a file manager that sees its drag
// moved may delete what it dragged.
std::optional<QString> TForm1::takeDrag(QDropEvent* event)
{
    const Qt::DropActions offered = event->possibleActions();
    const Qt::DropAction action = offered.testFlag(Qt::LinkAction)   ? Qt::LinkAction
                                  : offered.testFlag(Qt::CopyAction) ? Qt::CopyAction
                                                                     : Qt::IgnoreAction;
    std::optional<QString> folder = action == Qt::IgnoreAction ? std::nullopt : droppableFolder(event->mimeData());
    if (!folder) {
        event->ignore();
        return std::nullopt;
    }
    event->setDropAction(action);
    event->accept();
    return folder;
}

void TForm1::FolderDrop(const QString& folder)
{
    Dir = folder;
    saveAndShowFolder();
}
