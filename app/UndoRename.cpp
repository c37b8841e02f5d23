#include "Unit1.h"

#include "Dialogs.h"
#include "DirectoryHandle.h"
#include "DirectoryListing.h"
#include "EntryIdentity.h"
#include "InfoListBox.h"
#include "NoReplaceRename.h"
#include "RenameRules.h"
#include "RenameRun.h"
#include "RenumberFolder.h"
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

    qint32 restored = 0;
    qint32 skipped = 0;
    if (record.movedTogether())
        undoMovedTogether(record, folder.fd(), sameFolder, restored, skipped);
    for (qsizetype i = record.movedTogether() ? -1 : record.size() - 1; i >= 0; --i) {
        yieldToEventLoop();
        const QByteArray newName = record.newName(i).toByteArray();
        const QByteArray oldName = record.oldName(i).toByteArray();
        const bool back = RenameInProgress && sameFolder && entryIdentity(folder.fd(), newName) == record.identity(i)
                          && renameNoReplace(folder.fd(), newName, oldName);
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

// A renumbering's members took each other's names, so they go back the way they came, in
// two steps where one's old name is another's present one. Newest first, as every undo
// logs; an entry that no longer stands under the name the run gave it is no member and
// gets its Skip line.
void TForm1::undoMovedTogether(const RenameRecord& record, int directoryFd, bool sameFolder, qint32& restored,
                               qint32& skipped)
{
    std::vector<QByteArray> from;
    std::vector<QByteArray> to;
    std::vector<bool> member(static_cast<std::size_t>(record.size()));
    for (qsizetype i = record.size() - 1; i >= 0; --i) {
        const QByteArray newName = record.newName(i).toByteArray();
        member[static_cast<std::size_t>(i)] = sameFolder && entryIdentity(directoryFd, newName) == record.identity(i);
        if (member[static_cast<std::size_t>(i)]) {
            from.push_back(newName);
            to.push_back(record.oldName(i).toByteArray());
        }
    }
    const TwoStepMovePlan plan(from, to);
    RenumberFolder folder(directoryFd);
    TwoStepMoves moves(plan, from, to, temporaryNamePrefix(Ext), folder);

    std::size_t position = 0;
    for (qsizetype i = record.size() - 1; i >= 0; --i) {
        bool back = false;
        if (member[static_cast<std::size_t>(i)]) {
            do
                yieldToEventLoop();
            while (!moves.advance(position, !RenameInProgress));
            back = moves.at(position++) == TwoStepMoves::At::Target;
        } else {
            yieldToEventLoop();
        }
        if (back)
            ++restored;
        else
            ++skipped;
        ui->InfoList->addLine(renameLogLine(displayName(record.newName(i)), displayName(record.oldName(i)), back));
    }
}
