#pragma once

#include "app/runs/FolderListing.h"
#include "app/runs/NameCollection.h"
#include "app/runs/PreviewInList.h"
#include "app/runs/UndoKeeper.h"
#include "platform/EntryOrder.h"

#include <QString>
#include <memory>

class RunHost;
class PreviewingSteps;
class RunSteps;

// The session's runs, without a window: who holds the list (a listing, a run, a preview),
// whether a listing's count line is still owed, and which runs are under way. Every handler
// that fills the list goes through here, so that a listing, a rename and an undo supersede
// one another by the same rules. The names, the listing, the preview and the kept record
// each have a class of their own, held here.
class RunSession {
public:
    explicit RunSession(RunHost& host);
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Lists the folder's entries matching the extension, a yield per entry, then the count
    // line. A newer listing or a run that takes the list over supersedes it: it lets go of
    // its folder at once (unless the newer listing reads on from where it stood), adds no
    // more lines and leaves the count line to the newer one.
    void list(const QString& folder, const QString& extension);

    // The names every run and listing of the session collects, in the order every series is
    // numbered in: the listing shows it, and the rename, the renumbering and the previews
    // take it from here.
    NameCollection& names() { return names_; }
    void setNumberingOrder(EntryOrder order) { names_.setOrder(order); }
    EntryOrder numberingOrder() const { return names_.order(); }

    // Takes the list over (ending any listing), then: prepare, for each entry a yield and a
    // step with its line, the summary, finish, and the count line a cut-short listing owed,
    // unless a listing started meanwhile has written its own. RenameInProgress is set for
    // the run's life, and the run counts as active until it returns.
    void run(RunSteps& steps);

    // Takes the list over as a listing does (ending any listing), then, yielding as a
    // listing does: the preparation a little at a time, a line per entry, the summary and
    // the count line a cut-short listing owed. Like a listing, it gives way to whatever
    // takes the list next (a listing, a run, another preview) and stops there; it leaves
    // RenameInProgress, the active runs and the kept record alone, and counts as no run.
    void preview(PreviewingSteps& steps);

    // A run is under way, even one cancelled and only writing its remaining lines.
    bool runActive() const;
    bool canUndo() const { return undo_.holds() && !runActive(); }
    // Only while canUndo().
    const UndoSource& keptRecord() const { return undo_.record(); }
    using KeptUndo = UndoKeeper::KeptUndo;
    KeptUndo takeKeptRecord() { return undo_.take(); }
    // The folder at `folderPath` was opened: the record the state folder keeps of its last
    // run becomes the one to undo, unless the session keeps one of that folder already or a
    // run is under way.
    void offerSavedUndo(const QString& folderPath);

    // A listing still reading a large folder shows no line yet, however many matches the
    // folder holds: this finishes that reading and says whether it found any.
    bool listingFindsMatches() { return names_.listingUnderWayFindsMatches(); }
    // Bumped whenever the list is cleared for new content.
    quint64 listGeneration() const { return listGeneration_; }

private:
    class ActiveRun;
    quint64 takeOverList();
    void writeCountLine(qint64 count);

    RunHost& host_;
    NameCollection names_;
    FolderListing listing_{host_, names_};
    PreviewInList preview_;
    UndoKeeper undo_;
    quint64 listGeneration_ = 0; // bumped whenever the list is cleared for new content
    bool countLineOwed_ = false; // a listing began and has not yet written its count line
    int runsActive_ = 0;
    quint64 runsStarted_ = 0;
};
