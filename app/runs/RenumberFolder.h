#pragma once

#include "app/runs/TwoStepMoves.h"
#include "platform/Folder.h"

#include <QHash>

class RenameJournal;

// The working folder of a renumbering or of its undo: renames that never replace anything,
// in two recorded steps where the file system needs them, and a member's stay under a
// temporary name recorded in the folder's journal before it moves there, whatever the
// method, so that the next run can finish the move by proof. Without a journal that
// records, no member goes to a temporary name at all.
class RenumberFolder final : public MoveFolder {
public:
    // `folder` outlives this.
    RenumberFolder(const Folder& folder, RenameJournal* journal) : folder_(folder), journal_(journal) {}
    bool rename(const QByteArray& from, const QByteArray& to) override;
    bool recordTemporaries(const std::vector<TemporaryMove>& moves) override;
    void forgetTemporary(const QByteArray& temporary) override;

private:
    const Folder& folder_;
    RenameJournal* journal_;
    QHash<QByteArray, quint64> steps_; // by temporary name
};
