#include "app/RenumberSteps.h"

#include "app/RenameRules.h"
#include "app/SeriesFirst.h"
#include "app/Texts.h"
#include "app/runs/RunHost.h"
#include "app/runs/RunSession.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryIdentity.h"
#include "platform/FolderNameRules.h"
#include "platform/ShownNames.h"

#include <utility>
#include <vector>

namespace {

// Dates read from the files between two yields of a renumbering collecting in date order.
constexpr std::size_t NamesBetweenYields = 32;

} // namespace

RenumberSteps::RenumberSteps(DirectoryHandle folder, QString folderPath, QString commonName, QString separator,
                             QString ext, std::size_t expectedCount, ListedNamesOffer listedNames, EntryOrder order)
    : folder_(std::move(folder)),
      folderPath_(std::move(folderPath)),
      commonName_(std::move(commonName)),
      separator_(std::move(separator)),
      ext_(std::move(ext)),
      expectedCount_(expectedCount),
      listedNames_(std::move(listedNames)),
      order_(order)
{
}

// As the rename: the record of the folder, what a killed run left finished first, and the
// names collected in full before anything moves.
void RenumberSteps::prepare(RunHost& host)
{
    host_ = &host;
    record_ = std::make_shared<RenameRecord>(folderPath_, directoryIdentity(folder_.fd()).value_or(EntryIdentity()),
                                             commonName_);
    record_->setMovedTogether();
    std::vector<QByteArray> collected;
    FolderNameRules rules;
    bool turnTaken = false;
    if (folder_.isNamedBy(folderPath_)) {
        // Another run on this folder ends first, and what an interrupted one left (a
        // renumbering's temporary names among it) is finished before the names are collected.
        turn_.take(folder_.fd(), folderPath_, host);
        turnTaken = !turn_.cancelled();
    }
    if (turnTaken) {
        std::optional<EntryNames> listed = listedNames_ ? listedNames_(folder_.fd(), ext_) : std::nullopt;
        std::size_t read = 0;
        EntryNames names = listed
                               ? std::move(*listed)
                               : orderedEntries(folder_.fd(), listMatchingEntries(folder_.fd(), ext_, expectedCount_),
                                                order_, [&host, &read] {
                                                    if (++read % NamesBetweenYields == 0)
                                                        host.yieldToEventLoop();
                                                });
        names = reorderedEntries(names, seriesFirstPositions(NumberedNames(commonName_, separator_, ext_), names.size(),
                                                             [&names](std::size_t i) { return names[i]; }));
        collected.reserve(names.size());
        for (const QByteArrayView name : names)
            collected.push_back(name.toByteArray());
        rules = collectedFolderRules(folder_.fd(), collected);
        record_->setNames(std::move(names));
    }
    // A large folder's plan is made between yields, as the listing reads between them.
    host.yieldToEventLoop();
    plan_.emplace(commonName_, separator_, ext_, rules, std::move(collected), [&host] { host.yieldToEventLoop(); });
    moveFolder_ = std::make_unique<RenumberFolder>(folder_.fd(), turn_.journal());
    moves_ = std::make_unique<TwoStepMoves>(plan_->moves(), plan_->oldNames(), plan_->newNames(),
                                            temporaryNamePrefix(ext_), *moveFolder_);
}

// The loop has yielded once before this entry; each further rename it waits for gets a
// yield of its own, and a cancel seen there stops the chain (a cycle once opened is closed).
StepOutcome RenumberSteps::step(qsizetype index, bool live)
{
    const auto i = static_cast<std::size_t>(index);
    while (!moves_->advance(i, !live)) {
        host_->yieldToEventLoop();
        live = host_->runInProgress();
    }
    const bool renamed = moves_->at(i) == TwoStepMoves::At::Target;
    // Kept for an undo, position by position as the rename keeps its record: what the entry
    // under its new name is.
    record_->addOutcome(separator_, ext_, renamed);
    if (renamed) {
        if (const std::optional<EntryIdentity> entry = entryIdentity(folder_.fd(), plan_->newNames()[i]))
            record_->addRenamed(*entry);
    }
    // An entry that could neither land nor come back says where it is, so the log names
    // every entry's present name.
    const QByteArray shownNew = moves_->at(i) == TwoStepMoves::At::Temporary ? moves_->temporaryName(i)
                                                                             : plan_->newNames()[i];
    // Already where the series wants it: no Skip that reads like a failure.
    if (!renamed && keepsItsName(plan_->oldNames()[i], plan_->newNames()[i])) {
        ++inPlace_;
        return {false,
                localized(host_->language(), Texts::InPlace, shownName(plan_->oldNames()[i]), shownName(shownNew))};
    }
    return {renamed, renameLogLine(shownName(plan_->oldNames()[i]), shownName(shownNew), renamed)};
}

QString RenumberSteps::summary(qint32 language, qint32 renamed, qint32 skipped) const
{
    if (inPlace_ > 0)
        return localized(language, Texts::RenumberSummaryInPlace, QString::number(renamed),
                         QString::number(skipped - inPlace_), QString::number(inPlace_));
    return localized(language, Texts::RenameSummary, QString::number(renamed), QString::number(skipped));
}

void RenumberSteps::finish(RunSession& session, quint64 runNumber)
{
    session.keepRun(std::move(record_), runNumber);
}
