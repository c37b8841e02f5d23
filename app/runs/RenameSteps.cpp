#include "RenameSteps.h"

#include "DirectoryListing.h"
#include "EntryIdentity.h"
#include "NoReplaceRename.h"
#include "RenameRules.h"
#include "RunSession.h"
#include "SeriesPlan.h"
#include "ShownNames.h"
#include "Texts.h"

#include <algorithm>
#include <utility>

RenameSteps::RenameSteps(DirectoryHandle folder, QString folderPath, NewNames names, std::size_t expectedCount)
    : folder_(std::move(folder)),
      folderPath_(std::move(folderPath)),
      names_(std::move(names)),
      expectedCount_(expectedCount)
{
}

// Before the entries: the record of the folder, what a killed run of this rename left, and
// the names, collected in full so that an entry renamed during the run is never met again.
void RenameSteps::prepare(RunHost& host)
{
    record_ = RenameRecord(folderPath_, directoryIdentity(folder_.fd()).value_or(EntryIdentity()));
    const QString ext = names_.extension();
    if (folder_.isNamedBy(folderPath_)) {
        // Another run on this folder ends first, and what an interrupted one left is
        // finished, so that this run numbers as if it had not been.
        turn_.take(folder_.fd(), folderPath_, host);
        if (!turn_.cancelled())
            entries_ = listMatchingEntries(folder_.fd(), ext, expectedCount_);
    }
    const qsizetype total = count();
    const qsizetype longestNewName = fileSystemName(numberedName(names_.commonName, names_.separatorTyped,
                                                                 static_cast<int>(std::max<qsizetype>(total, 1)), ext))
                                         .size();
    record_.reserve(total, static_cast<qsizetype>(entries_.byteCount()) + total * longestNewName);
}

// A cancelled run lists the rest as skipped without touching them.
StepOutcome RenameSteps::step(qsizetype index, bool live)
{
    const QByteArray oldName = entries_.borrowed(static_cast<std::size_t>(index));
    const QString newName = numberedName(names_.commonName, names_.separatorInUse(), static_cast<int>(index + 1),
                                         names_.extension());
    const QByteArray newBytes = fileSystemName(newName);
    const bool renamed = live && !keepsItsName(oldName, newBytes)
                         && renameNoReplace(folder_.fd(), oldName, newBytes, turn_.journal());
    // Kept for an undo: what the entry is, looked up under its new name straight away.
    if (renamed) {
        if (const std::optional<EntryIdentity> entry = entryIdentity(folder_.fd(), newBytes))
            record_.add(oldName, newBytes, *entry);
    }
    return {renamed, renameLogLine(shownName(oldName), shownName(newBytes), renamed)};
}

QString RenameSteps::summary(qint32 language, qint32 renamed, qint32 skipped) const
{
    return localized(language, Texts::RenameSummary, QString::number(renamed), QString::number(skipped));
}

void RenameSteps::finish(RunSession& session, quint64 runNumber)
{
    session.keepRun(std::move(record_), runNumber);
}
