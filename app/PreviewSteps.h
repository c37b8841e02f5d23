#pragma once

#include "DirectoryHandle.h"
#include "DirectoryListing.h"
#include "SeriesPlan.h"

#include <QString>
#include <memory>
#include <optional>

// What the rename would do, found without doing it: the entries it would collect, in its
// order, each with its new name and whether it would be renamed or skipped, then the
// counts. It works like a listing, a run of the folder at a time and then a line at a time,
// so that the caller can yield in between, and holds no more than a listing of the same
// folder does, plus a counter per entry. Nothing in the folder changes.
class PreviewSteps {
public:
    // `folder` is the handle the checks passed; as with the rename, nothing is collected
    // when `folderPath` no longer names it. `separatorInUse` is empty while the switch is off.
    PreviewSteps(DirectoryHandle folder, const QString& folderPath, const QString& commonName,
                 const QString& separatorInUse, const QString& ext);
    ~PreviewSteps();
    PreviewSteps(const PreviewSteps&) = delete;
    PreviewSteps& operator=(const PreviewSteps&) = delete;

    // Reads the next run of the folder, or plans the next run of what has been read; false
    // once the lines are ready.
    bool prepareSome();
    // The next entry's line in the given language (0 English, 1 Russian); false after the last.
    bool nextLine(qint32 language, QString& line);
    QString summary(qint32 language) const;
    // Entries collected: what a listing of the same extension counts.
    qint64 count() const { return static_cast<qint64>(total_); }

private:
    DirectoryHandle folder_;
    QString commonName_;
    QString separator_;
    QString ext_;
    std::unique_ptr<MatchingEntryListing> listing_;
    std::optional<SeriesPlan> plan_;
    bool reading_ = true;
    std::size_t runsPlanned_ = 0;
    std::size_t total_ = 0;
    qint32 renamed_ = 0;
    qint32 skipped_ = 0;
};

// One entry's line: "old...new - will rename" or " - will skip" (Russian: "будет переименован",
// "будет пропущен").
QString previewLine(qint32 language, const QString& shownOldName, const QString& newName, bool renames);
// "Preview: 5 file(s) will be renamed, 2 skipped." and its Russian form.
QString previewSummaryLine(qint32 language, qint32 renamed, qint32 skipped);
