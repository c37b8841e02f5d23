#pragma once

#include "app/runs/UndoSource.h"
#include "platform/UndoRecordFile.h"

#include <memory>
#include <vector>

// What is left to undo of a run, held as plain lists: the entries an undo cut short never
// reached, or a record read back from the state folder.
class RemainingUndo final : public UndoSource {
public:
    // `folderPath` is where the folder is now (the record's folder, found by its identity).
    RemainingUndo(SavedUndo saved, QString folderPath);
    UndoFile file() const { return saved_.file; }

    qsizetype size() const override { return qsizetype(saved_.size()); }
    QByteArrayView oldName(qsizetype index) const override { return saved_.oldName(std::size_t(index)); }
    QByteArray newName(qsizetype index) const override { return saved_.newName(std::size_t(index)).toByteArray(); }
    EntryIdentity identity(qsizetype index) const override { return saved_.identity(std::size_t(index)); }
    std::optional<CreationCutoff> cutoff() const override { return saved_.cutoff; }
    bool movedTogether() const override { return saved_.movedTogether; }
    QString folderPath() const override { return folderPath_; }
    EntryIdentity folder() const override { return saved_.folder; }

private:
    SavedUndo saved_;
    QString folderPath_;
};

// The entries of `source` at `indices` (in the source's order), as the state folder keeps them.
SavedUndo savedUndoOf(const UndoSource& source, const std::vector<qsizetype>& indices);
// Writes all of `source` to the state folder, entry by entry, in place of `replacing`;
// `betweenChunks` runs between the chunks written and once the file is synced.
UndoFile saveUndoOf(const UndoSource& source, UndoFileToReplace replacing = {},
                    const std::function<void()>& betweenChunks = {});
