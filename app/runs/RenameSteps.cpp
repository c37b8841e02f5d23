#include "app/runs/RenameSteps.h"

#include "app/runs/RenameRules.h"
#include "app/runs/RunHost.h"
#include "app/runs/RunSession.h"
#include "app/runs/SeriesPlan.h"
#include "app/texts/Texts.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryIdentity.h"
#include "platform/NoReplaceRename.h"
#include "platform/ShownNames.h"

#include <algorithm>
#include <utility>

namespace {

// Dates read from the files between two yields of a run collecting in date order.
constexpr std::size_t NamesBetweenYields = 32;

} // namespace

RenameSteps::RenameSteps(Folder folder, QString folderPath, NewNames names, std::size_t expectedCount,
                         ListedNamesOffer listedNames, EntryOrder order)
    : folder_(std::move(folder)),
      folderPath_(std::move(folderPath)),
      names_(std::move(names)),
      expectedCount_(expectedCount),
      listedNames_(std::move(listedNames)),
      order_(order)
{
}

// Before the entries: the record of the folder, what a killed run of this rename left, and
// the names, collected in full so that an entry renamed during the run is never met again.
void RenameSteps::prepare(RunHost& host)
{
    // Every entry a listing found before this moment was born before it.
    const CreationCutoffStart cutoffBeforeTheTurn = startCreationCutoff();
    record_ = std::make_shared<RenameRecord>(folderPath_, directoryIdentity(folder_).value_or(EntryIdentity()),
                                             names_.commonName);
    lines_ = std::make_shared<const RenameLogLines>(record_);
    const QString ext = names_.extension();
    if (folder_.isNamedBy(folderPath_)) {
        // Another run on this folder ends first, and what an interrupted one left is
        // finished, so that this run numbers as if it had not been.
        turn_.take(folder_, folderPath_, host);
        if (turn_.cancelled()) {
            count_ = 0;
            return;
        }
        // Where the directory read gives each entry's inode, the record knows the renamed
        // entries by what it collected, and no entry needs a look after its rename. The
        // cutoff starts once the folder has been read, so that its wait for the clock
        // overlaps the sort; the names of a listing, read before the turn began, had all
        // been born by then.
        // Without birth times (ext4 with small inodes) an inode number alone cannot tell the
        // renamed entry from a new one given its number: each is then looked at after its rename.
        const bool inodesAsRead = directoryReadGivesEntryInodes(folder_) && keepsBirthTimes(folder_);
        std::optional<EntryNames> listed;
        if (inodesAsRead && listedNames_)
            listed = listedNames_(folder_, ext);
        std::optional<CreationCutoffStart> cutoffStart;
        if (listed) {
            cutoffStart = cutoffBeforeTheTurn;
            record_->setNames(std::move(*listed));
        } else {
            EntryNames collected = listMatchingEntries(folder_, ext, expectedCount_, inodesAsRead,
                                                       [&cutoffStart] { cutoffStart = startCreationCutoff(); });
            // Dates are read with the window answering now and then; the folder is this
            // run's meanwhile.
            std::size_t read = 0;
            record_->setNames(orderedEntries(folder_, std::move(collected), order_, [&host, &read] {
                if (++read % NamesBetweenYields == 0)
                    host.yieldToEventLoop();
            }));
        }
        if (inodesAsRead)
            record_->knowEntriesAsCollected(takeCreationCutoff(cutoffStart.value_or(startCreationCutoff())));
    }
    count_ = static_cast<qsizetype>(record_->nameCount());
}

// A cancelled run lists the rest as skipped without touching them.
StepOutcome RenameSteps::step(qsizetype index, bool live)
{
    const QByteArray oldName = record_->borrowedName(static_cast<std::size_t>(index));
    const QString separator = names_.separatorInUse();
    // Each entry of a list's series keeps the member of the list its name ends in.
    const QString mask = names_.extension();
    if (!members_ || mask != membersOf_) {
        members_.emplace(mask);
        membersOf_ = mask;
    }
    const QString extension = members_->of(oldName);
    if (!series_ || separator != seriesSeparator_ || extension != seriesExtension_) {
        series_.emplace(names_.commonName, separator, extension);
        seriesSeparator_ = separator;
        seriesExtension_ = extension;
    }
    const QByteArray newBytes = series_->nameOf(static_cast<int>(index + 1));
    // No record, no two steps: once one was refused, the rest are skipped untouched. A longer
    // name than the system's limit could be made on some file systems, but never taken back:
    // it is not even tried.
    live = live && !turn_.refusedUnrecorded();
    const bool renamed = live && !keepsItsName(oldName, newBytes) && newBytes.size() <= LongestNewNameBytes
                         && renameNoReplace(folder_, oldName, newBytes, turn_.journal());
    if (!renamed)
        turn_.refusedUnrecorded();
    record_->addOutcome(separator, extension, renamed);
    // Kept for an undo: what the entry is, as collected or looked up under its new name
    // straight away.
    if (renamed) {
        if (record_->knowsEntriesAsCollected())
            record_->addRenamedAsCollected();
        else if (const std::optional<EntryIdentity> entry = entryIdentity(folder_, newBytes))
            record_->addRenamed(*entry);
    }
    return {renamed, QString()};
}

QString RenameSteps::summary(InterfaceLanguage language, qint32 renamed, qint32 skipped) const
{
    return localized(language, Texts::RenameSummary, QString::number(renamed), QString::number(skipped));
}

void RenameSteps::finish(RunSession& session, quint64 runNumber)
{
    session.keepRun(std::move(record_), runNumber);
    lines_.reset();
}
