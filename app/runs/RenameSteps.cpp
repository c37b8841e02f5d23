#include "app/runs/RenameSteps.h"

#include "app/runs/Companions.h"
#include "app/runs/RenameRules.h"
#include "app/runs/RunHost.h"
#include "app/runs/SeriesPlan.h"
#include "app/runs/UndoKeeper.h"
#include "app/texts/Texts.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryIdentity.h"
#include "platform/FolderNameRules.h"
#include "platform/NoReplaceRename.h"
#include "platform/RenameJournal.h"
#include "platform/ShownNames.h"

#include <algorithm>
#include <utility>

namespace {

} // namespace

RenameSteps::RenameSteps(Folder folder, QString folderPath, NewNames names, std::size_t expectedCount,
                         NameCollection& collection)
    : folder_(std::move(folder)),
      folderPath_(std::move(folderPath)),
      names_(std::move(names)),
      expectedCount_(expectedCount),
      collection_(collection)
{
}

// Before the entries: the record of the folder, what a killed run of this rename left, and
// the names, collected in full so that an entry renamed during the run is never met again.
void RenameSteps::prepare(RunHost& host)
{
    host_ = &host;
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
        // A photo's companions are read apart from it: each entry is looked at after its rename.
        const bool inodesAsRead = !names_.companions && directoryReadGivesEntryInodes(folder_)
                                  && keepsBirthTimes(folder_);
        std::optional<CreationCutoffStart> cutoffStart;
        // Dates are read with the window answering now and then; the folder is this run's
        // meanwhile.
        NameCollection::Collected collected = collection_.collect(
            folder_, ext,
            {expectedCount_, inodesAsRead, inodesAsRead, [&cutoffStart] { cutoffStart = startCreationCutoff(); },
             [&host] { host.yieldToEventLoop(); }});
        if (collected.listed)
            cutoffStart = cutoffBeforeTheTurn;
        photoCount_ = static_cast<qint64>(collected.names.size());
        if (names_.companions)
            record_->setNames(withCompanions(collected.names.inOneBuffer()));
        else
            record_->setNames(std::move(collected.names));
        if (inodesAsRead)
            record_->knowEntriesAsCollected(takeCreationCutoff(cutoffStart.value_or(startCreationCutoff())));
    }
    count_ = static_cast<qsizetype>(record_->nameCount());
    if (grouped_.empty())
        photoCount_ = count_;
}

// The photos in their order, each followed by its companions in the folder's order.
EntryNames RenameSteps::withCompanions(EntryNames photos)
{
    constexpr std::size_t NamesToTellCaseBy = 16;
    std::vector<QByteArrayView> first;
    for (std::size_t i = 0; i < std::min(photos.size(), NamesToTellCaseBy); ++i)
        first.push_back(photos[i]);
    fold_ = folderNameFold(folderNameRules(folder_, first));
    std::optional<PhotoGroups> groups = groupWithCompanions(folder_, photos, names_.extension(), fold_);
    if (!groups)
        return photos;
    for (std::size_t k = 0; k < groups->numbers.size(); ++k)
        grouped_.push_back({groups->numbers[k], groups->extensionAt[k]});
    return std::move(groups->names);
}

// A group's new names are worked out at its photo, with the separator in use then, and it
// moves only when every one of them is free (or the member's own) and its record is kept.
void RenameSteps::startGroup(std::size_t position, bool live)
{
    group_ = groupAt(position, names_.separatorInUse());
    if (group_.end == position + 1)
        return;
    live = live && !turn_.refusedUnrecorded();
    group_.moving = live && groupIsFree() && recordGroup();
    if (!group_.moving)
        if (const auto ahead = ahead_.find(position); ahead != ahead_.end()) {
            for (const RenameJournal::StepId id : ahead->second.steps)
                turn_.journal()->end(id);
            ahead_.erase(ahead);
        }
}

RenameSteps::Group RenameSteps::groupAt(std::size_t start, const QString& separator)
{
    Group group;
    group.start = start;
    group.end = start + 1;
    while (group.end < grouped_.size() && grouped_[group.end].extensionAt != 0)
        ++group.end;
    group.separator = separator;
    const QByteArray photo = record_->borrowedName(start);
    const QString mask = names_.extension();
    if (!members_ || mask != membersOf_) {
        members_.emplace(mask);
        membersOf_ = mask;
    }
    const int number = static_cast<int>(grouped_[start].number);
    const QByteArray newBase = fileSystemName(names_.commonName + separator + FormatFileNumber(number));
    group.extensions.push_back(members_->of(photo));
    group.newNames.push_back(
        fileSystemName(numberedName(names_.commonName, separator, number, group.extensions.back())));
    for (std::size_t k = start + 1; k < group.end; ++k) {
        const Companions::Companion companion{record_->borrowedName(k), grouped_[k].extensionAt};
        group.extensions.push_back(Companions::extensionOf(companion));
        group.newNames.push_back(Companions::newNameOf(newBase, companion));
    }
    return group;
}

// Held by nothing but the member itself (its own name in another case, where the folder
// ignores case), no two alike, none too long.
bool RenameSteps::groupIsFree() const
{
    std::vector<QByteArray> keys;
    for (std::size_t k = group_.start; k < group_.end; ++k) {
        const QByteArray oldName = record_->borrowedName(k);
        const QByteArray& newName = group_.newNames[k - group_.start];
        if (keepsItsName(oldName, newName))
            continue;
        if (newName.size() > LongestNewNameBytes)
            return false;
        const QByteArray key = fold_ ? fold_(newName) : newName;
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            return false;
        keys.push_back(key);
        const std::optional<EntryIdentity> holder = entryIdentity(folder_, newName);
        if (holder && holder != entryIdentity(folder_, oldName))
            return false;
    }
    return true;
}

// Every member that is to move, recorded before the first of them does: a run killed between
// two of them leaves what the next run needs to move the rest. The next few groups are
// recorded with it, so that a folder of many photos is not synced once a photo; a group
// recorded that never moved is left as it is by the next run.
bool RenameSteps::recordGroup()
{
    const auto movesOf = [this](const Group& group) {
        std::vector<FolderLockAndRecovery::GroupMove> moves;
        for (std::size_t k = group.start; k < group.end; ++k) {
            const QByteArray oldName = record_->borrowedName(k);
            if (!keepsItsName(oldName, group.newNames[k - group.start]))
                moves.emplace_back(oldName, group.newNames[k - group.start]);
        }
        return moves;
    };
    if (const auto ahead = ahead_.find(group_.start);
        ahead != ahead_.end() && ahead->second.newNames == group_.newNames) {
        group_.recorded = std::move(ahead->second.steps);
        ahead_.erase(ahead);
        return true;
    }
    // Recorded with another separator, or not at all: the rest are recorded afresh.
    endRecordedAhead();
    constexpr std::size_t GroupsRecordedAhead = 64;
    std::vector<std::vector<FolderLockAndRecovery::GroupMove>> batch{movesOf(group_)};
    std::vector<Group> later;
    for (std::size_t start = group_.end; start < grouped_.size() && later.size() < GroupsRecordedAhead;) {
        Group group = groupAt(start, group_.separator);
        start = group.end;
        if (group.end - group.start > 1) {
            batch.push_back(movesOf(group));
            later.push_back(std::move(group));
        }
    }
    auto records = turn_.recordGroups(folder_, batch);
    if (!records || !records->front())
        return false;
    group_.recorded = std::move(*records->front());
    for (std::size_t k = 0; k < later.size(); ++k)
        if ((*records)[k + 1])
            ahead_.emplace(later[k].start, RecordedAhead{std::move(*(*records)[k + 1]), std::move(later[k].newNames)});
    return true;
}

void RenameSteps::endRecordedAhead()
{
    for (const auto& [start, ahead] : ahead_)
        for (const RenameJournal::StepId id : ahead.steps)
            turn_.journal()->end(id);
    ahead_.clear();
}

// Once under way a group goes on to its last member, a cancel meanwhile or not; once one
// member's rename fails, the rest keep their names.
StepOutcome RenameSteps::groupedStep(std::size_t position, bool live)
{
    if (grouped_[position].extensionAt == 0)
        startGroup(position, live);
    const std::size_t k = position - group_.start;
    const QByteArray oldName = record_->borrowedName(position);
    const QByteArray& newBytes = group_.newNames[k];
    bool renamed = false;
    if (group_.end == group_.start + 1) {
        live = live && !turn_.refusedUnrecorded();
        renamed = live && !keepsItsName(oldName, newBytes) && newBytes.size() <= LongestNewNameBytes
                  && renameNoReplace(folder_, oldName, newBytes, turn_.journal());
        if (!renamed)
            turn_.refusedUnrecorded();
    } else if (group_.moving && !group_.failed && !keepsItsName(oldName, newBytes)) {
        renamed = renameNoReplace(folder_, oldName, newBytes, turn_.journal());
        group_.failed = !renamed;
        group_.someMoved = group_.someMoved || renamed;
    }
    record_->addOutcome(group_.separator, group_.extensions[k], renamed, static_cast<int>(grouped_[position].number));
    if (renamed)
        if (const std::optional<EntryIdentity> entry = entryIdentity(folder_, newBytes))
            record_->addRenamed(*entry);
    // A group split by a member that could not follow keeps its record: the next run on the
    // folder moves the rest on by it, once their names are free.
    if (position + 1 == group_.end && !(group_.failed && group_.someMoved)) {
        for (const RenameJournal::StepId id : group_.recorded)
            turn_.journal()->end(id);
        group_.recorded.clear();
    }
    return {renamed, QString()};
}

// A cancelled run lists the rest as skipped without touching them.
StepOutcome RenameSteps::step(qsizetype index, bool live)
{
    if (!grouped_.empty())
        return groupedStep(static_cast<std::size_t>(index), live);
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
    // Made in the same buffer for every entry: the name is needed only during its step.
    newBytes_.truncate(0);
    series_->appendNameOf(static_cast<int>(index + 1), newBytes_);
    const QByteArray& newBytes = newBytes_;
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

void RenameSteps::finish(UndoKeeper& kept, quint64 runNumber)
{
    endRecordedAhead();
    kept.keepRun(std::move(record_), runNumber);
    lines_.reset();
}
