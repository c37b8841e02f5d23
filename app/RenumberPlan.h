#pragma once

#include "app/SeriesPlan.h"
#include "app/TwoStepMoves.h"
#include "platform/FolderNameRules.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The folder's rules, told from the first few collected names, as the preview tells them.
FolderNameRules collectedFolderRules(int directoryFd, const std::vector<QByteArray>& collected);

// What a renumbering does: each collected entry, in the rename's order, is to end under
// the series name of its position, whichever member holds that name now. It is skipped only
// when it already has that name, when the folder would not take the name (too long, or it is
// the entry's own name in another case where the folder ignores case), or when it waits for
// the name of one that is skipped so. Names are compared as the folder compares them.
class RenumberPlan {
public:
    // `separator` is the one in use: empty when the switch is off.
    // `pause`, when given, is called every few thousand entries.
    RenumberPlan(const QString& commonName, const QString& separator, const QString& ext, const FolderNameRules& rules,
                 std::vector<QByteArray> oldNames, const std::function<void()>& pause = {});

    std::size_t size() const { return oldNames_.size(); }
    const std::vector<QByteArray>& oldNames() const { return oldNames_; }
    const std::vector<QByteArray>& newNames() const { return newBytes_; }
    // The step at position i, as the preview shows it and the renumbering takes it.
    PlannedStep step(std::size_t i) const;
    const TwoStepMovePlan& moves() const { return *moves_; }

private:
    std::vector<QByteArray> oldNames_;
    std::vector<QString> newNames_;
    std::vector<QByteArray> newBytes_;
    std::optional<TwoStepMovePlan> moves_;
};
