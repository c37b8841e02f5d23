#include "UndoSteps.h"

#include "DirectoryListing.h"
#include "EntryIdentity.h"
#include "NoReplaceRename.h"
#include "RenameRules.h"
#include "ShownNames.h"
#include "Texts.h"

#include <utility>

UndoSteps::UndoSteps(std::shared_ptr<const RenameRecord> record, std::function<qint64()> countNow)
    : record_(std::move(record)), countNow_(std::move(countNow))
{
}

// Through the run's own folder only: a folder that vanished, or another one put in its
// place, gets Skip lines.
void UndoSteps::prepare(RunHost& host)
{
    folder_ = DirectoryHandle::open(record_->folderPath());
    sameFolder_ = folder_.isOpen() && directoryIdentity(folder_.fd()) == record_->folder();
    if (sameFolder_)
        turn_.take(folder_.fd(), record_->folderPath(), host);
    sameFolder_ = sameFolder_ && !turn_.cancelled();
}

StepOutcome UndoSteps::step(qsizetype index, bool live)
{
    const qsizetype entry = record_->size() - 1 - index;
    const QByteArray newName = record_->newName(entry);
    const QByteArray oldName = record_->oldName(entry).toByteArray();
    const bool back = live && sameFolder_ && record_->isStill(entry, entryIdentity(folder_.fd(), newName))
                      && renameNoReplace(folder_.fd(), newName, oldName, turn_.journal());
    return {back, renameLogLine(shownName(newName), shownName(oldName), back)};
}

QString UndoSteps::summary(qint32 language, qint32 restored, qint32 skipped) const
{
    return localized(language, Texts::RenameSummary, QString::number(restored), QString::number(skipped));
}
