#pragma once

#include "app/runs/UndoSource.h"
#include "platform/UndoRecordFile.h"

#include <QString>
#include <functional>
#include <memory>

// A record the state folder kept of a folder's last run, offered for an undo: checked whole
// when it was offered, but holding only what offering it takes (its folder, how many entries,
// how they go back) and the file that was checked, still open. Its entries stay in that file
// until an undo reads them (entries()): held from start-up, a record of a million entries
// would take 45 MiB for the whole session.
class OfferedUndo final : public UndoSource {
public:
    // `folderPath` is where the folder is now (the record's folder, found by its identity).
    OfferedUndo(CheckedUndo checked, QString folderPath);

    // The entries, read again from the file that was checked and checked again; null when it
    // fails its check now (then `note` says why). `betweenChunks` runs after each quarter megabyte.
    std::shared_ptr<const UndoSource> entries(QString* note, const std::function<void()>& betweenChunks) const;

    qsizetype size() const override { return qsizetype(checked_.count); }
    // No entry is held here: an undo takes them from entries().
    QByteArrayView oldName(qsizetype /*index*/) const override { return {}; }
    QByteArray newName(qsizetype /*index*/) const override { return {}; }
    EntryIdentity identity(qsizetype /*index*/) const override { return {}; }
    std::optional<CreationCutoff> cutoff() const override { return checked_.cutoff; }
    bool movedTogether() const override { return checked_.movedTogether; }
    QString folderPath() const override { return folderPath_; }
    EntryIdentity folder() const override { return checked_.folder; }

private:
    CheckedUndo checked_;
    QString folderPath_;
};
