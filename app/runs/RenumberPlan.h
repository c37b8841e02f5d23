#pragma once

#include "app/runs/RenameRules.h"
#include "app/runs/SeriesPlan.h"
#include "app/runs/TwoStepMoves.h"
#include "platform/Folder.h"
#include "platform/FolderNameRules.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The folder's rules, told from the first few collected names, as the preview tells them.
FolderNameRules collectedFolderRules(const Folder& folder, std::size_t count, const MemberNames& collected);

// What a renumbering does: each collected entry, in the rename's order, is to end under
// the series name of its position, whichever member holds that name now. It is skipped only
// when it already has that name, when the folder would not take the name (too long, or it is
// the entry's own name in another case where the folder ignores case), or when it waits for
// the name of one that is skipped so. Names are compared as the folder compares them.
// A folder may hold a great many entries, so the plan keeps no name of its own: the
// collected names are read where the caller keeps them, and the series names are made when
// asked for.
class RenumberPlan {
public:
    // `separator` is the one in use: empty when the switch is off. `oldNames` gives the
    // `count` collected names by position, for as long as the plan is used.
    // `pause`, when given, is called every few thousand entries.
    RenumberPlan(const QString& commonName, const QString& separator, const QString& ext, const FolderNameRules& rules,
                 std::size_t count, MemberNames oldNames, const std::function<void()>& pause = {});
    // Its moves read its series names through it: it stays where it was made.
    RenumberPlan(const RenumberPlan&) = delete;
    RenumberPlan& operator=(const RenumberPlan&) = delete;

    std::size_t size() const { return count_; }
    QByteArray oldName(std::size_t i) const { return oldNames_(i); }
    // The series name of position i, as the file system holds it.
    QByteArray newName(std::size_t i) const { return series_.nameOf(static_cast<int>(i + 1)); }
    // The same two, for the moves.
    const MemberNames& oldNames() const { return oldNames_; }
    MemberNames newNames() const
    {
        return [this](std::size_t i) { return newName(i); };
    }
    // The step at position i, as the preview shows it and the renumbering takes it.
    PlannedStep step(std::size_t i) const;
    const TwoStepMovePlan& moves() const { return *moves_; }

private:
    std::size_t count_;
    MemberNames oldNames_;
    QString commonName_;
    QString separator_;
    QString ext_;
    NumberedNames series_;
    std::optional<TwoStepMovePlan> moves_;
};
