/*
 * Lets a listing, a run and a preview take turns at filling one list. Starting one of them bumps
 * listGeneration_ and keeps the value, so work that resumes after a yield can tell that something
 * newer has taken the list. The second shared state is countLineOwed_: a listing sets it, and if
 * that listing is cut short, the run or preview that follows pays the debt with its own count.
 */
#include "app/runs/RunSession.h"

#include "app/runs/RunHost.h"
#include "app/runs/RunSteps.h"
#include "app/runs/StepLoop.h"
#include "platform/DirectoryListing.h"
#include "platform/FreedMemory.h"

// For a run's life: RenameInProgress set, the run counted as active and the list following
// its newest line.
class RunSession::ActiveRun {
public:
    explicit ActiveRun(RunSession& session) : session_(session)
    {
        session_.host_.setRunInProgress(true);
        // The flag can be cleared from outside to cancel, so this counter is what keeps
        // runActive() true while a cancelled run still writes its remaining lines.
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

RunSession::RunSession(RunHost& host) : host_(host), undo_([this] { host_.yieldToEventLoop(); })
{
}

void RunSession::list(const QString& folder, const QString& extension)
{
    const quint64 generation = ++listGeneration_;
    countLineOwed_ = true;
    preview_.abandon();
    host_.clearList();
    const std::optional<qint64> count = listing_.list(folder, extension,
                                                      [this, generation] { return generation != listGeneration_; });
    // Without a count the debt stays set, for whatever took the list over to settle.
    if (!count)
        return;
    writeCountLine(*count);
    names_.listingHandedOut();
    if (*count > MatchingEntryListing::EntriesPerRun)
        returnFreedPages();
}

quint64 RunSession::takeOverList()
{
    const quint64 generation = ++listGeneration_;
    names_.stopListing(); // its folder closes now, not at the next listing
    preview_.abandon();
    host_.clearList();
    return generation;
}

void RunSession::run(RunSteps& steps)
{
    const quint64 generation = takeOverList();
    const ActiveRun active(*this);
    const quint64 runNumber = ++runsStarted_;
    steps.prepare(host_);
    // What the run keeps for an undo is on disk before its summary says it is over.
    stepThrough(
        host_, steps, [this] { return host_.runInProgress() ? Continuation::Live : Continuation::Cancelled; },
        [&steps, this, runNumber] { steps.finish(undo_, runNumber); });
    // A listing started during a yield of this run owes its own count line. If the run took
    // generation 5 and such a listing made it 6, the run writes nothing here.
    if (countLineOwed_ && generation == listGeneration_)
        writeCountLine(steps.owedCount());
}

void RunSession::preview(PreviewingSteps& steps)
{
    const quint64 generation = takeOverList();
    // Returning early leaves countLineOwed_ as it was, which is why the test below needs no
    // generation check.
    if (!preview_.preview(host_, steps, [this, generation] { return generation != listGeneration_; }))
        return;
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

void RunSession::offerSavedUndo(const QString& folderPath)
{
    if (!runActive())
        undo_.offerSaved(folderPath, runsStarted_);
}
