#include "app/runs/RunSession.h"

#include "app/runs/ListedNames.h"
#include "app/runs/OrderedListing.h"
#include "app/runs/RemainingUndo.h"
#include "app/runs/RenameRules.h"
#include "app/runs/RunHost.h"
#include "app/runs/RunSteps.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryIdentity.h"
#include "platform/Folder.h"
#include "platform/FreedMemory.h"
#include "platform/UndoRecordFile.h"

#include <QScopeGuard>
#include <utility>

// For a run's life: RenameInProgress set, the run counted as active and the list following
// its newest line.
class RunSession::ActiveRun {
public:
    explicit ActiveRun(RunSession& session) : session_(session)
    {
        session_.host_.setRunInProgress(true);
        ++session_.runsActive_;
        session_.host_.followList(true);
    }
    ~ActiveRun()
    {
        session_.host_.followList(false);
        session_.host_.setRunInProgress(false);
        --session_.runsActive_;
    }
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;

private:
    RunSession& session_;
};

RunSession::RunSession(RunHost& host) : host_(host)
{
}

RunSession::~RunSession() = default;

// The folder is read a run at a time with a yield after each run, so a large folder never
// holds the window up before its first line. The watch starts before the folder is read, so
// that whatever changes its names from then on is reported.
void RunSession::list(const QString& folder, const QString& extension)
{
    const quint64 generation = ++listGeneration_;
    countLineOwed_ = true;
    letGoOfForesight();
    host_.clearList();
    watchedListing_.reset();
    letGoOfListing();
    {
        const Folder handle = Folder::open(folder);
        listingWatch_ = FolderChangeWatch::start(handle);
        listing_ = std::make_unique<MatchingEntryListing>(handle, extension, listingWatch_.watching());
        listing_->keepNames();
        if (order_ != EntryOrder::Folder)
            orderFolder_ = handle.another();
    }
    // Whatever supersedes this listing lets go of its folder, its watch and its names at
    // once, though it returns only when the newcomer, which runs inside its yield, has:
    // nothing of them is held here across a yield.
    const auto superseded = [this, generation] { return generation != listGeneration_; };
    while (listing_->readRun()) {
        host_.yieldToEventLoop();
        if (superseded())
            return;
    }
    const bool readToItsEnd = !listing_->readFailed();
    if (order_ == EntryOrder::Folder) {
        listedNames_ = std::make_shared<ListedNames>(listing_->runs());
        listedNames_->reserve(listing_->namesRead());
        QByteArrayView name;
        while (listing_->next(name)) {
            host_.yieldToEventLoop();
            if (superseded())
                return;
            listedNames_->add(listing_->lastPlace());
            host_.addDrawnLine(listedNames_, listedNames_->size() - 1);
        }
    } else {
        // The list shows the entries in the order they will be numbered: every key first
        // (dates read with a yield after each), then the lines.
        ordering_ = std::make_unique<OrderedListing>(*listing_, std::move(orderFolder_), order_);
        while (ordering_->orderMore()) {
            host_.yieldToEventLoop();
            if (superseded())
                return;
        }
        listedNames_ = ordering_->names();
        ordering_.reset();
        for (std::size_t line = 0; line < listedNames_->size(); ++line) {
            host_.yieldToEventLoop();
            if (superseded())
                return;
            host_.addDrawnLine(listedNames_, line);
        }
    }
    const auto count = static_cast<qint64>(listedNames_->size());
    writeCountLine(count);
    if (readToItsEnd && listingWatch_.watching())
        watchedListing_ = WatchedListing{listedNames_, extension, order_, std::exchange(listingWatch_, {})};
    letGoOfListing();
    if (count > MatchingEntryListing::EntriesPerRun)
        returnFreedPages();
}

void RunSession::letGoOfListing()
{
    ordering_.reset();
    orderFolder_ = Folder();
    listing_.reset();
    listedNames_.reset();
    listingWatch_ = FolderChangeWatch();
}

std::optional<EntryNames> RunSession::takeListedNames(const Folder& folder, const QString& extension)
{
    std::optional<WatchedListing> listed = std::exchange(watchedListing_, std::nullopt);
    if (!listed || lowerAsciiLetters(listed->extension) != extension || listed->order != order_
        || !listed->watch.vouchesFor(folder))
        return std::nullopt;
    // The list has been cleared for the run by now; should it still draw from these names,
    // it keeps them.
    if (listed->names.use_count() > 1)
        return listed->names->copyInOrder();
    return listed->names->takeInOrder();
}

std::shared_ptr<const ListedNames> RunSession::sharedListedNames(const Folder& folder, const QString& extension)
{
    if (!watchedListing_ || lowerAsciiLetters(watchedListing_->extension) != extension
        || watchedListing_->order != order_ || !watchedListing_->watch.vouchesFor(folder))
        return nullptr;
    return watchedListing_->names;
}

quint64 RunSession::takeOverList()
{
    const quint64 generation = ++listGeneration_;
    letGoOfListing(); // its folder closes now, not at the next listing
    letGoOfForesight();
    host_.clearList();
    return generation;
}

// A foresight that something else has taken the list from lets go of its folder and its
// names at once, though it returns only when the newcomer, which runs inside its yield, has.
void RunSession::letGoOfForesight()
{
    if (PreviewingSteps* superseded = std::exchange(foresight_, nullptr))
        superseded->abandon();
}

// The loop every kind of run shares: for each entry a yield, then the step with its line;
// then the summary. After each yield `afterYield` says whether the run goes on live,
// cancelled (the steps change nothing more) or not at all; false when it stopped.
// `beforeSummary` runs between the last entry and the summary.
template <typename AfterYield, typename BeforeSummary>
bool RunSession::stepThrough(RunSteps& steps, AfterYield afterYield, BeforeSummary beforeSummary)
{
    qint32 done = 0;
    qint32 skipped = 0;
    const qsizetype total = steps.count();
    const std::shared_ptr<const LineSource> lines = steps.lines();
    for (qsizetype i = 0; i < total; ++i) {
        host_.yieldToEventLoop();
        const Continuation next = afterYield();
        if (next == Continuation::Stop)
            return false;
        const StepOutcome outcome = steps.step(i, next == Continuation::Live);
        ++(outcome.done ? done : skipped);
        if (lines)
            host_.addDrawnLine(lines, static_cast<std::size_t>(i));
        else
            host_.addLine(outcome.line);
    }
    beforeSummary();
    host_.addLine(steps.summary(host_.language(), done, skipped));
    return true;
}

void RunSession::run(RunSteps& steps)
{
    const quint64 generation = takeOverList();
    const ActiveRun active(*this);
    const quint64 runNumber = ++runsStarted_;
    steps.prepare(host_);
    // What the run keeps for an undo is on disk before its summary says it is over.
    stepThrough(
        steps, [this] { return host_.runInProgress() ? Continuation::Live : Continuation::Cancelled; },
        [&steps, this, runNumber] { steps.finish(*this, runNumber); });
    if (countLineOwed_ && generation == listGeneration_)
        writeCountLine(steps.owedCount());
}

void RunSession::preview(PreviewingSteps& steps)
{
    const quint64 generation = takeOverList();
    const auto superseded = [this, generation] { return generation != listGeneration_; };
    foresight_ = &steps;
    const auto stillCurrent = qScopeGuard([this, &steps] {
        if (foresight_ == &steps)
            foresight_ = nullptr;
    });
    steps.prepare(host_);
    while (steps.prepareMore()) {
        host_.yieldToEventLoop();
        if (superseded())
            return;
    }
    if (!stepThrough(
            steps, [&superseded] { return superseded() ? Continuation::Stop : Continuation::Live; }, [] {}))
        return;
    steps.finish(*this, 0);
    if (countLineOwed_)
        writeCountLine(steps.owedCount());
}

void RunSession::writeCountLine(qint64 count)
{
    countLineOwed_ = false;
    host_.writeCountLine(count);
}

bool RunSession::runActive() const
{
    return host_.runInProgress() || runsActive_ > 0;
}

bool RunSession::canUndo() const
{
    return kept_ && !kept_->isEmpty() && !runActive();
}

RunSession::KeptUndo RunSession::takeKeptRecord()
{
    return {std::exchange(kept_, nullptr), std::exchange(keptFile_, 0)};
}

bool RunSession::listingFindsMatches()
{
    return listing_ && listing_->readToEnd();
}

void RunSession::keepRun(std::shared_ptr<const UndoSource> record, quint64 runNumber)
{
    if (!record || record->isEmpty() || runNumber < keptNumber_)
        return;
    kept_ = std::move(record);
    keptNumber_ = runNumber;
    // Not kept on disk, the undo still holds for the session.
    keptFile_ = kept_->folder().inode != 0 ? saveUndoOf(*kept_) : 0;
}

void RunSession::keepRest(const KeptUndo& undone, std::shared_ptr<const UndoSource> rest, quint64 runNumber)
{
    if (!rest || rest->isEmpty() || runNumber < keptNumber_)
        return;
    const bool whole = rest == undone.record;
    kept_ = std::move(rest);
    keptNumber_ = runNumber;
    keptFile_ = whole ? undone.file : saveUndoOf(*kept_, {false, undone.file});
}

void RunSession::forgetUndone(const KeptUndo& undone)
{
    forgetUndo(undone.record->folder(), undone.file);
}

void RunSession::offerSavedUndo(const QString& folderPath)
{
    if (runActive())
        return;
    const Folder folder = Folder::open(folderPath);
    const std::optional<EntryIdentity> identity = folder.isOpen() ? directoryIdentity(folder) : std::nullopt;
    if (!identity || (kept_ && kept_->folder() == *identity))
        return;
    QString note;
    std::optional<SavedUndo> saved = loadUndo(*identity, &note);
    if (!note.isEmpty())
        qWarning("%s", qPrintable(note));
    if (!saved || saved->size() == 0)
        return;
    keptFile_ = saved->file;
    kept_ = std::make_shared<const RemainingUndo>(std::move(*saved), folderPath);
    keptNumber_ = runsStarted_;
}
