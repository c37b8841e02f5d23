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

// A renumbering whose photos take their companions along: by position, the photo's number
// and, for a companion, where in its name the extension its new name keeps begins (0 for a
// photo, which comes first in its group); and the folder, where a new name may be held by
// an entry that is none of the members.
struct CompanionLayout {
    std::vector<quint32> numbers;
    std::vector<quint32> extensionAt;
    const Folder* folder = nullptr; // for as long as the plan is made
};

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
    // With `companions`, a photo and its companions move together or not at all: a group
    // one of whose members would not land, or whose new name is held outside the run, stays.
    RenumberPlan(const QString& commonName, const QString& separator, const QString& ext, const FolderNameRules& rules,
                 std::size_t count, MemberNames oldNames, const std::function<void()>& pause = {},
                 CompanionLayout companions = {});
    // Its moves read its series names through it: it stays where it was made.
    RenumberPlan(const RenumberPlan&) = delete;
    RenumberPlan& operator=(const RenumberPlan&) = delete;

    std::size_t size() const { return count_; }
    QByteArray oldName(std::size_t i) const { return oldNames_(i); }
    // The series name of position i, as the file system holds it, with the member of the
    // mask the entry's name ends in.
    QByteArray newName(std::size_t i) const
    {
        if (!companions_.numbers.empty())
            return groupedNewName(i);
        return (series_.isSingle() ? series_.first() : series_.of(oldNames_(i))).nameOf(static_cast<int>(i + 1));
    }
    // That member, lowered as the mask is (a companion's own extension, lowered).
    QString extensionOf(std::size_t i) const;
    // Whether position i comes first in its group (a photo), or has no group.
    bool headsGroup(std::size_t i) const { return companions_.numbers.empty() || companions_.extensionAt[i] == 0; }
    // The number its new name has: its position's, or its photo's.
    int number(std::size_t i) const
    {
        return static_cast<int>(companions_.numbers.empty() ? i + 1 : companions_.numbers[i]);
    }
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
    QByteArray groupedNewName(std::size_t i) const;
    void keepGroupsTogether(std::vector<bool>& refused, const FolderNameRules& rules,
                            const std::function<void()>& pause);
    bool refuseSplitGroups(std::vector<bool>& refused) const;
    // Whether position i would change its name at all.
    bool changesName(std::size_t i) const { return !keepsItsName(oldName(i), newName(i)); }

    std::size_t count_;
    MemberNames oldNames_;
    QString commonName_;
    QString separator_;
    MaskNumberedNames series_;
    CompanionLayout companions_;
    std::optional<TwoStepMovePlan> moves_;
};
