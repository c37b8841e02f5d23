#pragma once

#include "app/runs/UndoSource.h"
#include "platform/EntryNames.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"
#include "platform/FolderChangeWatch.h"
#include "platform/UndoRecordFile.h"

#include <QString>
#include <memory>
#include <optional>

class ListedNames;
class MatchingEntryListing;
class OrderedListing;
class RunHost;
class PreviewingSteps;
class RunSteps;

// The session's runs and listings, without a window: which listing is current, whether
// its count line is still owed, which runs are under way, and the last run kept for an
// undo. Every handler that fills the list goes through here, so that a listing, a rename
// and an undo supersede one another by the same rules.
class RunSession {
public:
    explicit RunSession(RunHost& host);
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Lists the folder's entries matching the extension, a yield per entry, then the count
    // line. A newer listing or a run that takes the list over supersedes it: it lets go of
    // its folder at once, adds no more lines and leaves the count line to the newer one.
    void list(const QString& folder, const QString& extension);

    // The order every series is numbered in: the listing shows it, and the rename, the
    // renumbering and the previews take it from here. A change shows at the next listing.
    void setNumberingOrder(EntryOrder order) { order_ = order; }
    EntryOrder numberingOrder() const { return order_; }

    // Takes the list over (ending any listing), then: prepare, for each entry a yield and a
    // step with its line, the summary, finish, and the count line a cut-short listing owed,
    // unless a listing started meanwhile has written its own. RenameInProgress is set for
    // the run's life, and the run counts as active until it returns.
    void run(RunSteps& steps);

    // Takes the list over as a listing does (ending any listing), then, yielding as a
    // listing does: the preparation a little at a time, a line per entry, the summary and
    // the count line a cut-short listing owed. Like a listing, it gives way to whatever
    // takes the list next (a listing, a run, another foresight) and stops there; it leaves
    // RenameInProgress, the active runs and the kept record alone, and counts as no run.
    void preview(PreviewingSteps& steps);

    // A run is under way, even one cancelled and only writing its remaining lines.
    bool runActive() const;
    bool canUndo() const;
    // Only while canUndo().
    const UndoSource& keptRecord() const { return *kept_; }
    // The kept record and the file in the state folder that holds it (0 when none).
    struct KeptUndo {
        std::shared_ptr<const UndoSource> record;
        UndoFile file = 0;
    };
    // The kept record, gone from here: an undo is not a redo.
    KeptUndo takeKeptRecord();
    // A finished run replaces the kept one unless a run started after it (a rename started
    // during another one) has finished first. A run that renamed nothing has nothing to undo
    // and leaves the kept one: F2 pressed again over the new names must not lose the undo.
    // What is kept is also written to the state folder, to be offered again after a restart.
    void keepRun(std::shared_ptr<const UndoSource> record, quint64 runNumber);
    // What an undo cut short left of `undone`: kept as a run is, but written only in place of
    // undone's own file, and not at all when it is all of it (the file holds it already).
    void keepRest(const KeptUndo& undone, std::shared_ptr<const UndoSource> rest, quint64 runNumber);
    // An undo put back or skipped all it had: the folder's record in the state folder goes,
    // as long as it is still the one undone.
    void forgetUndone(const KeptUndo& undone);
    // The folder at `folderPath` was opened: the record the state folder keeps of its last
    // run becomes the one to undo, unless the session keeps one of that folder already or a
    // run is under way. A record that cannot be trusted is ignored, with a note on stderr.
    void offerSavedUndo(const QString& folderPath);

    // A listing still reading a large folder shows no line yet, however many matches the
    // folder holds: this finishes that reading and says whether it found any.
    bool listingFindsMatches();
    // The names the last listing handed out, in order, when it listed `extension` (as the
    // rename takes it, ASCII letters lowered) in the very folder `folder` is,
    // read to its end, and the kernel has reported no change of the folder's names since
    // before it was read: what reading the folder again would give. Taken once; any listing
    // started afterwards ends the offer.
    std::optional<EntryNames> takeListedNames(const Folder& folder, const QString& extension);
    // The same names on the same terms, left on offer: for a preview, in the list or in its
    // window, which only reads them.
    std::shared_ptr<const ListedNames> sharedListedNames(const Folder& folder, const QString& extension);
    // Bumped whenever the list is cleared for new content.
    quint64 listGeneration() const { return listGeneration_; }

private:
    class ActiveRun;
    enum class Continuation { Live, Cancelled, Stop };
    template <typename AfterYield, typename BeforeSummary>
    bool stepThrough(RunSteps& steps, AfterYield afterYield, BeforeSummary beforeSummary);
    quint64 takeOverList();
    void letGoOfForesight();
    void letGoOfListing();
    void writeCountLine(qint64 count);

    RunHost& host_;
    quint64 listGeneration_ = 0; // bumped whenever the list is cleared for new content
    // The listing under way: what it reads, the watch on its folder, the names handed out.
    std::unique_ptr<MatchingEntryListing> listing_;
    FolderChangeWatch listingWatch_;
    std::shared_ptr<ListedNames> listedNames_;
    Folder orderFolder_;                       // where an ordered listing reads dates
    std::unique_ptr<OrderedListing> ordering_; // while the listing puts its names in order
    EntryOrder order_ = EntryOrder::Folder;
    // The last listing that was read to its end, while its folder is watched.
    struct WatchedListing {
        std::shared_ptr<ListedNames> names;
        QString extension;
        EntryOrder order;
        FolderChangeWatch watch;
    };
    std::optional<WatchedListing> watchedListing_;
    PreviewingSteps* foresight_ = nullptr; // the foresight under way, owned by its caller
    bool countLineOwed_ = false;           // a listing began and has not yet written its count line
    int runsActive_ = 0;
    quint64 runsStarted_ = 0;
    std::shared_ptr<const UndoSource> kept_;
    UndoFile keptFile_ = 0;
    quint64 keptNumber_ = 0;
};
