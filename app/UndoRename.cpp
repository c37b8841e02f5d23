#include "Unit1.h"

#include "Dialogs.h"
#include "DirectoryHandle.h"
#include "DirectoryListing.h"
#include "EntryIdentity.h"
#include "FolderTurn.h"
#include "InfoListBox.h"
#include "NoReplaceRename.h"
#include "RenameRules.h"
#include "RenameRun.h"
#include "ui_Unit1.h"

#include <utility>

bool TForm1::runActive() const
{
    return RenameInProgress || runsActive_ > 0;
}

bool TForm1::canUndo() const
{
    return !lastRun_.isEmpty() && !runActive();
}

// A finished run replaces the kept one unless a run started after it has finished first
// (a rename started during another one).
void TForm1::keepRun(RenameRecord record, quint64 runNumber)
{
    if (runNumber < lastRunNumber_)
        return;
    lastRun_ = std::move(record);
    lastRunNumber_ = runNumber;
}

// Puts back the names the last run gave, newest first, so that a name the run took from
// an entry it had renamed earlier is free again by the time that entry's turn comes. An
// entry goes back only while its new name still names it and its old name is free;
// anything else is a Skip, and nothing is ever replaced.
void TForm1::UndoRename()
{
    if (!canUndo())
        return;
    const qsizetype total = lastRun_.size();
    const bool confirmed = dialogs_.confirm(
        this, pick(QStringLiteral("Confirmation"), QStringLiteral("Подтверждение")),
        pick(QStringLiteral("Undo the renaming of ") + QString::number(total) + QStringLiteral(" file(s)?"),
             QStringLiteral("Отменить переименование ") + QString::number(total) + QStringLiteral(" файла(ов)?")));
    if (!confirmed || !canUndo())
        return;

    // Undo is not a redo: the record is gone once its undo starts.
    const RenameRecord record = std::exchange(lastRun_, RenameRecord());
    const quint64 generation = ++listGeneration_;
    ui->InfoList->clear();
    const RenameRun run(runsActive_);
    const FollowedLog followed(*ui->InfoList);

    // Through the run's own folder only: a folder that vanished, or another one put in its
    // place, gets Skip lines.
    const DirectoryHandle folder = DirectoryHandle::open(record.folderPath());
    const bool sameFolder = folder.isOpen() && directoryIdentity(folder.fd()) == record.folder();
    std::optional<FolderTurn> turn;
    if (sameFolder)
        turn.emplace(
            folder.fd(), record.folderPath(), *ui->InfoList,
            [this](const QString& en, const QString& ru) { return pick(en, ru); }, [this] { yieldToEventLoop(); });
    RenameJournal* journal = turn ? turn->journal() : nullptr;

    qint32 restored = 0;
    qint32 skipped = 0;
    for (qsizetype i = record.size() - 1; i >= 0; --i) {
        yieldToEventLoop();
        const QByteArray newName = record.newName(i).toByteArray();
        const QByteArray oldName = record.oldName(i).toByteArray();
        const bool back = RenameInProgress && sameFolder && entryIdentity(folder.fd(), newName) == record.identity(i)
                          && renameNoReplace(folder.fd(), newName, oldName, journal);
        if (back)
            ++restored;
        else
            ++skipped;
        ui->InfoList->addLine(renameLogLine(displayName(newName), displayName(oldName), back));
    }
    ui->InfoList->addLine(summaryLine(restored, skipped));
    // The names put back need not carry the extension in the box: count them afresh.
    if (countLineOwed_)
        writeOwedCountLine(generation, static_cast<qint64>(listMatchingEntries(Dir, ui->ExtBox->currentText()).size()));
}
