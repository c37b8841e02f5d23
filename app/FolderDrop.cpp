#include "app/Unit1.h"

#include "app/DroppedPlace.h"
#include "app/Unit1Guarded.h"
#include "app/Settings.h"
#include "platform/DirectoryListing.h"
#include "platform/ShownNames.h"
#include "ui_Unit1.h"

#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>

// The whole window takes a dropped folder or dropped files, the edits that would otherwise
// take their paths as text included.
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
    const std::optional<DroppedPlace> place = takeDrag(event);
    if (!place)
        return;
    // The source waits until the drop returns (on some systems frozen), so the listing,
    // which yields per entry, starts only after it; a run begun meanwhile refuses it.
    QMetaObject::invokeMethod(
        this,
        [this, dropped = *place] {
            guarded([this, &dropped] {
                if (runs_.runActive())
                    return;
                if (dropped.extension)
                    FilesDrop(dropped.folder, *dropped.extension, dropped.severalFolders);
                else
                    FolderDrop(dropped.folder);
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

// One folder of this machine or files of it, and never while a run is under way: anything
// else is refused before it is dropped, so the pointer shows it will not be taken.
std::optional<DroppedPlace> TForm1::droppablePlace(const QMimeData* data) const
{
    if (runs_.runActive() || !data || !data->hasUrls())
        return std::nullopt;
    return droppedPlace(data->urls());
}

// The source is offered a link or a copy, never a move: a file manager that sees its drag
// moved may delete what it dragged.
std::optional<DroppedPlace> TForm1::takeDrag(QDropEvent* event)
{
    const Qt::DropActions offered = event->possibleActions();
    const Qt::DropAction action = offered.testFlag(Qt::LinkAction)   ? Qt::LinkAction
                                  : offered.testFlag(Qt::CopyAction) ? Qt::CopyAction
                                                                     : Qt::IgnoreAction;
    std::optional<DroppedPlace> place = action == Qt::IgnoreAction ? std::nullopt : droppablePlace(event->mimeData());
    if (!place) {
        event->ignore();
        return std::nullopt;
    }
    event->setDropAction(action);
    event->accept();
    return place;
}

void TForm1::FolderDrop(const QString& folder)
{
    Dir = folder;
    saveAndShowFolder();
}

// Files dropped open their folder as a dropped folder does, with the mask of the first one;
// files from several folders leave the others out, and the warning says which one is open.
void TForm1::FilesDrop(const QString& folder, const QString& extension, bool severalFolders)
{
    ui->ExtBox->setProgramText(extension);
    FolderDrop(folder);
    if (severalFolders)
        warn(localized(Texts::SeveralFoldersDropped, shownName(fileSystemName(folder))));
}
