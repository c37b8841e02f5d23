#include "app/runs/RenumberSteps.h"

#include "app/runs/Companions.h"
#include "app/runs/RenameRules.h"
#include "app/runs/RunHost.h"
#include "app/runs/SeriesFirst.h"
#include "app/runs/UndoKeeper.h"
#include "app/texts/Texts.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryIdentity.h"
#include "platform/FolderNameRules.h"
#include "platform/FreedMemory.h"
#include "platform/RenameJournal.h"
#include "platform/ShownNames.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

} // namespace

// The log drawn from the record, as the rename's is, but for the rare entry that could
// neither land nor come back: its line names the temporary name it stays under, or the
// visible name of its own it was brought out under. An entry already under its final name
// says so in the language of its moment, a byte each once there is one.
class RenumberSteps::LogLines final : public LineSource {
public:
    explicit LogLines(std::shared_ptr<const RenameRecord> record) : record_(record), drawn_(std::move(record)) {}
    QString line(std::size_t position) const override
    {
        const auto stayed = stayedAside_.find(position);
        if (stayed != stayedAside_.end())
            return stayed->second;
        if (position < inPlace_.size() && inPlace_[position] != 0)
            return localized(InterfaceLanguages[inPlace_[position] - 1u], Texts::InPlace,
                             shownName(record_->borrowedName(position)),
                             shownName(fileSystemName(record_->newNameText(position))));
        return drawn_.line(position);
    }
    void keepLine(std::size_t position, QString line) { stayedAside_.emplace(position, std::move(line)); }
    void keepInPlace(std::size_t position, std::size_t count, InterfaceLanguage language)
    {
        if (inPlace_.size() < count)
            inPlace_.resize(count);
        inPlace_[position] = static_cast<std::uint8_t>(indexOf(language) + 1);
    }

private:
    std::shared_ptr<const RenameRecord> record_;
    RenameLogLines drawn_;
    std::map<std::size_t, QString> stayedAside_;
    std::vector<std::uint8_t> inPlace_; // by position: 0, or the line's language + 1
};

RenumberSteps::RenumberSteps(Folder folder, QString folderPath, QString commonName, QString separator, QString ext,
                             std::size_t expectedCount, NameCollection& collection, bool companions)
    : folder_(std::move(folder)),
      folderPath_(std::move(folderPath)),
      commonName_(std::move(commonName)),
      separator_(std::move(separator)),
      ext_(std::move(ext)),
      expectedCount_(expectedCount),
      collection_(collection),
      companions_(companions)
{
}

// As the rename: the record of the folder, what a killed run left finished first, and the
// names collected in full before anything moves.
void RenumberSteps::prepare(RunHost& host)
{
    // Every entry a listing found before this moment was born before it.
    const CreationCutoffStart cutoffBeforeTheTurn = startCreationCutoff();
    host_ = &host;
    record_ = std::make_shared<RenameRecord>(folderPath_, directoryIdentity(folder_).value_or(EntryIdentity()),
                                             commonName_);
    record_->setMovedTogether();
    lines_ = std::make_shared<LogLines>(record_);
    FolderNameRules rules;
    bool turnTaken = false;
    if (folder_.isNamedBy(folderPath_)) {
        // Another run on this folder ends first, and what an interrupted one left (a
        // renumbering's temporary names among it) is finished before the names are collected.
        turn_.take(folder_, folderPath_, host);
        turnTaken = !turn_.cancelled();
    }
    if (turnTaken) {
        // As the rename: where the directory read gives each entry's inode, the record knows
        // the renamed entries by what it collected (a rename, to a temporary name or not,
        // keeps the inode), and no entry needs a look after its rename.
        // A photo's companions are read apart from it: each entry is looked at after its rename.
        const bool inodesAsRead = !companions_ && directoryReadGivesEntryInodes(folder_);
        std::optional<CreationCutoffStart> cutoffStart;
        NameCollection::Collected collected = collection_.collect(
            folder_, ext_,
            {expectedCount_, inodesAsRead, true, [&cutoffStart] { cutoffStart = startCreationCutoff(); },
             [&host] { host.yieldToEventLoop(); }});
        if (collected.listed)
            cutoffStart = cutoffBeforeTheTurn;
        // The cutoff is the listing's, or starts once the folder was read, however long the
        // dates then took to read.
        std::optional<CreationCutoff> cutoff;
        if (inodesAsRead)
            cutoff = takeCreationCutoff(cutoffStart.value_or(startCreationCutoff()));
        NamesInRuns names = std::move(collected.names);
        // The series' members first, by their numbers; only their places move, not the names.
        names.reorder(seriesFirstPositions(MaskNumberedNames(commonName_, separator_, ext_), names.size(),
                                           [&names](std::size_t i) { return names[i]; }));
        // Each photo's companions come right after it, numbered with it.
        if (companions_)
            names = NamesInRuns(withCompanions(names.inOneBuffer()));
        record_->setNames(std::move(names));
        if (cutoff)
            record_->knowEntriesAsCollected(*cutoff);
    }
    // The plan reads the names where the record keeps them, each borrowed, never copied.
    const std::size_t collected = record_->nameCount();
    MemberNames oldNames = [record = record_](std::size_t i) { return record->borrowedName(i); };
    if (turnTaken)
        rules = collectedFolderRules(folder_, collected, oldNames);
    // A large folder's plan is made between yields, as the listing reads between them.
    host.yieldToEventLoop();
    plan_.emplace(
        commonName_, separator_, ext_, rules, collected, std::move(oldNames), [&host] { host.yieldToEventLoop(); },
        std::move(layout_));
    count_ = static_cast<qsizetype>(collected);
    moveFolder_ = std::make_unique<RenumberFolder>(folder_, turn_.journal());
    moves_ = std::make_unique<TwoStepMoves>(plan_->moves(), plan_->oldNames(), plan_->newNames(),
                                            temporaryNamePrefix(ext_), *moveFolder_);
    if (photoCount_ >= 0)
        moves_->beforeLeaving = [this](std::size_t member) { return recordGroupOf(member); };
}

EntryNames RenumberSteps::withCompanions(EntryNames photos)
{
    const FolderNameRules photoRules = collectedFolderRules(folder_, photos.size(),
                                                            [&photos](std::size_t i) { return photos.borrowed(i); });
    std::optional<PhotoGroups> groups = groupWithCompanions(folder_, photos, ext_, folderNameFold(photoRules));
    if (!groups)
        return photos;
    photoCount_ = static_cast<qint64>(photos.size());
    layout_.numbers = std::move(groups->numbers);
    layout_.extensionAt = std::move(groups->extensionAt);
    // A group moves only where no new name of it is held by an entry outside the run.
    layout_.folder = &folder_;
    return std::move(groups->names);
}

// A group is recorded whole before the first of its members leaves its own name, whichever
// chain that member is in: a run killed before the rest have moved leaves what the next run
// needs to move them on.
bool RenumberSteps::recordGroupOf(std::size_t member)
{
    std::size_t start = member;
    while (!plan_->headsGroup(start))
        --start;
    if (groupRecords_.count(start) != 0)
        return true;
    // The next few groups not yet recorded go with it, so that the journal is not synced once
    // a photo; a group recorded that never moved is left as it is by the next run.
    constexpr std::size_t GroupsRecordedAhead = 64;
    std::vector<std::size_t> starts;
    std::vector<std::vector<FolderLockAndRecovery::GroupMove>> batch;
    for (std::size_t at = start; at < plan_->size() && starts.size() <= GroupsRecordedAhead;) {
        std::vector<FolderLockAndRecovery::GroupMove> moves;
        std::size_t k = at;
        for (; k < plan_->size() && (k == at || !plan_->headsGroup(k)); ++k)
            if (!keepsItsName(plan_->oldName(k), plan_->newName(k)))
                moves.emplace_back(plan_->oldName(k), plan_->newName(k));
        if (at == start || (groupRecords_.count(at) == 0 && moves.size() > 1)) {
            starts.push_back(at);
            batch.push_back(std::move(moves));
        }
        at = k;
    }
    auto records = turn_.recordGroups(folder_, batch);
    if (!records || !records->front())
        return false;
    for (std::size_t g = 0; g < starts.size(); ++g)
        if ((*records)[g])
            groupRecords_.emplace(starts[g], std::move(*(*records)[g]));
    return true;
}

// Once its last member is settled, a group whose members all ended where the plan put them,
// or all stayed, is over; one a cancel split keeps its record, and the next run on the
// folder moves the rest on by it.
void RenumberSteps::endGroupAt(std::size_t last)
{
    std::size_t start = last;
    while (!plan_->headsGroup(start))
        --start;
    const auto record = groupRecords_.find(start);
    if (record == groupRecords_.end())
        return;
    bool moved = false;
    bool stayed = false;
    for (std::size_t k = start; k <= last; ++k) {
        if (keepsItsName(plan_->oldName(k), plan_->newName(k)))
            continue;
        (moves_->at(k) == TwoStepMoves::At::Target ? moved : stayed) = true;
    }
    if (!(moved && stayed))
        for (const RenameJournal::StepId id : record->second)
            turn_.journal()->end(id);
    groupRecords_.erase(record);
}

// The loop has yielded once before this entry; each further rename it waits for gets a
// yield of its own, and a cancel seen there stops the chain (a cycle once opened is closed).
StepOutcome RenumberSteps::step(qsizetype index, bool live)
{
    const auto i = static_cast<std::size_t>(index);
    // No record, no two steps: once one was refused, the rest stay as a cancel leaves them.
    while (!moves_->advance(i, !live || turn_.refusedUnrecorded())) {
        host_->yieldToEventLoop();
        live = host_->runInProgress();
    }
    turn_.refusedUnrecorded();
    if (photoCount_ >= 0 && (i + 1 == plan_->size() || plan_->headsGroup(i + 1)))
        endGroupAt(i);
    const bool renamed = moves_->at(i) == TwoStepMoves::At::Target;
    // Kept for an undo, position by position as the rename keeps its record: what the entry
    // under its new name is.
    record_->addOutcome(separator_, plan_->extensionOf(i), renamed, plan_->number(i));
    const TwoStepMoves::At at = moves_->at(i);
    if (renamed) {
        if (record_->knowsEntriesAsCollected())
            record_->addRenamedAsCollected();
        else if (const std::optional<EntryIdentity> entry = entryIdentity(folder_, plan_->newName(i)))
            record_->addRenamed(*entry);
    } else if (at == TwoStepMoves::At::Elsewhere) {
        // Not numbered, but moved: the undo takes it back to its own name too.
        const QByteArray elsewhere = moves_->elsewhereName(i);
        if (record_->knowsEntriesAsCollected())
            record_->addRenamedElsewhereAsCollected(elsewhere);
        else if (const std::optional<EntryIdentity> entry = entryIdentity(folder_, elsewhere))
            record_->addRenamedElsewhere(*entry, elsewhere);
    }
    // An entry that could neither land nor come back says where it is, so the log names
    // every entry's present name.
    if (at == TwoStepMoves::At::Temporary || at == TwoStepMoves::At::Elsewhere) {
        const QByteArray present = at == TwoStepMoves::At::Temporary ? moves_->temporaryName(i)
                                                                     : moves_->elsewhereName(i);
        lines_->keepLine(i, renameLogLine(shownName(plan_->oldName(i)), shownName(present), false));
    } else if (!renamed && keepsItsName(plan_->oldName(i), plan_->newName(i))) {
        // Already where the series wants it: no Skip that reads like a failure.
        ++inPlace_;
        lines_->keepInPlace(i, plan_->size(), host_->language());
    }
    return {renamed, QString()};
}

std::shared_ptr<const LineSource> RenumberSteps::lines() const
{
    return lines_;
}

QString RenumberSteps::summary(InterfaceLanguage language, qint32 renamed, qint32 skipped) const
{
    if (inPlace_ > 0)
        return localized(language, Texts::RenumberSummaryInPlace, QString::number(renamed),
                         QString::number(skipped - inPlace_), QString::number(inPlace_));
    return localized(language, Texts::RenameSummary, QString::number(renamed), QString::number(skipped));
}

void RenumberSteps::finish(UndoKeeper& kept, quint64 runNumber)
{
    for (const auto& [start, steps] : groupRecords_)
        for (const RenameJournal::StepId id : steps)
            turn_.journal()->end(id);
    groupRecords_.clear();
    kept.keepRun(std::move(record_), runNumber);
    // The plan and the moves are done with: a large one's pieces go back to the system now,
    // so that the session keeps no more than a rename's would.
    const bool large = count_ > MatchingEntryListing::EntriesPerRun;
    moves_.reset();
    moveFolder_.reset();
    plan_.reset();
    if (large)
        returnFreedPages();
}
