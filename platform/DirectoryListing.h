#pragma once

#include "platform/EntryNames.h"
#include "platform/Folder.h"
#include "platform/FolderReading.h"
#include "platform/NtfsNameSorter.h"
#include "platform/NtfsNames.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The entries of a directory whose names match "*." + extension as Windows matches them:
// the name ends in "." + extension compared without regard to case (Cyrillic included),
// '*' and '?' in the extension are wildcards, an empty extension matches names without a
// dot. Every kind of entry is included (files, folders, links, hidden names, special
// files), never "." or "..". Ordered as NTFS orders names, so numbering is the same on
// every file system. A directory that cannot be read gives no entries. `expectedCount`
// only sizes the buffers up front; `withInodes` keeps the file number the folder's read
// gives for each name.
EntryNames listMatchingEntries(const Folder& folder, const QString& extension, std::size_t expectedCount = 0,
                               bool withInodes = false);
// The same, calling `onceRead` when the directory has been read to its end, before the names
// are sorted.
EntryNames listMatchingEntries(const Folder& folder, const QString& extension, std::size_t expectedCount,
                               bool withInodes, const std::function<void()>& onceRead);
EntryNames listMatchingEntries(const QString& folder, const QString& extension);

// The same entries in the same order, read a run at a time so that the caller can yield
// between runs: readRun() until it returns false, then next() until it does. Each run is
// sorted as it is read and the runs are merged as the names are handed out. The folder is
// closed once it has been read, and destroying the listing stops it wherever it is.
class MatchingEntryListing {
public:
    // Reads the open `folder` (which the listing does not take over, and which may go
    // before the listing); `withInodes` keeps the file number the read gives for each name.
    MatchingEntryListing(const Folder& folder, const QString& extension, bool withInodes = false);
    ~MatchingEntryListing();
    MatchingEntryListing(const MatchingEntryListing&) = delete;
    MatchingEntryListing& operator=(const MatchingEntryListing&) = delete;

    // Reads and sorts the next run of entries; false once the folder has been read to its end.
    bool readRun();
    // Reads what is left of the folder at once; true when the listing holds a name, handed
    // out or still to come.
    bool readToEnd();
    // The folder could not be opened, or its reading broke off: it lists nothing, which
    // says nothing of what it holds.
    bool readFailed() const { return failed_; }
    // The next name in order, valid until the next call; false when every name has been handed out.
    bool next(QByteArrayView& name);
    // Keeps every run's names once they are handed out, so that runs() holds them all
    // to the end; asked before the first next().
    void keepNames() { keepNames_ = true; }
    // The runs the names are handed out from, complete once the folder has been read.
    std::shared_ptr<std::vector<EntryNames>> runs() const { return sharedRuns_; }
    // Where the name handed out last lies in runs(), as NamesInRuns takes it.
    std::uint32_t lastPlace() const;

    // What has been read so far, a run at a time, each run in order; valid until next() is
    // first called.
    std::size_t runsRead() const { return runs_.size(); }
    const EntryNames& runRead(std::size_t run) const { return runs_[run]; }
    std::size_t namesRead() const;

    static constexpr int EntriesPerRun = 4096;
    static_assert(EntriesPerRun <= 1 << EntryNames::PlaceIndexBits);

private:
    // Where a run stands in the merge; the key is built only for a name whose order its
    // bytes alone cannot tell (one beyond ASCII), at most once.
    struct Cursor {
        std::size_t index = 0;
        std::uint64_t window = 0;
        bool hasWindow = false;
        bool keyBuilt = false;
        std::vector<char16_t> key;
    };
    bool exhausted(std::uint32_t run) const { return cursors_[run].index >= runs_[run].size(); }
    bool runLess(std::uint32_t a, std::uint32_t b);
    [[gnu::noinline]] bool namesLess(std::uint32_t a, std::uint32_t b);
    const std::vector<char16_t>& keyOf(std::uint32_t run);
    std::uint32_t playOff(std::size_t node);
    void setWindow(std::uint32_t run);
    void startMerge();
    void advanceWinner();

    std::unique_ptr<FolderReading> reading_;
    ExtensionPattern pattern_;
    NtfsNameSorter sorter_;
    std::shared_ptr<std::vector<EntryNames>> sharedRuns_ = std::make_shared<std::vector<EntryNames>>();
    std::vector<EntryNames>& runs_ = *sharedRuns_;
    std::vector<Cursor> cursors_; // one per run
    // A tree of losers over the runs: each inner node keeps the run that lost the match
    // played there, the first place the run whose name comes next.
    std::vector<std::uint32_t> tree_;
    std::size_t sharedPrefix_ = 0; // upcased ASCII bytes every name begins with
    bool merging_ = false;
    bool handedOutLast_ = false;
    bool failed_ = false;
    bool keepNames_ = false;
};

// Whether the entry name `name` matches `pattern`, as a listing matches it; `key` is room for
// the name's key, kept by the caller from one name to the next.
bool patternMatchesName(const ExtensionPattern& pattern, QByteArrayView name, std::vector<char16_t>& key);

// The bytes a name typed by the user, or a path, is stored under: a path read from the file
// system as losslessText() gives it gets its very bytes back.
QByteArray fileSystemName(const QString& name);
