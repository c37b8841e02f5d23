#include "app/runs/RenumberPlan.h"

#include "app/runs/Companions.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryIdentity.h"

#include <QSet>
#include <memory>

namespace {

// Whether a name of `folder` is held by an entry that is none of the `count` members, as a
// folder with these rules compares names.
std::function<bool(const QByteArray&)> heldOutsideTheRun(const Folder& folder, std::size_t count,
                                                         const MemberNames& members, const FolderNameRules& rules)
{
    const NameFold fold = folderNameFold(rules);
    auto keys = std::make_shared<QSet<QByteArray>>();
    for (std::size_t i = 0; i < count; ++i)
        keys->insert(fold ? fold(members(i)) : members(i));
    return [&folder, keys, fold](const QByteArray& name) {
        return !keys->contains(fold ? fold(name) : name) && entryIdentity(folder, name).has_value();
    };
}

} // namespace

#include <algorithm>
#include <utility>

FolderNameRules collectedFolderRules(const Folder& folder, std::size_t count, const MemberNames& collected)
{
    // Each costs two lookups; a few tell as well as all.
    constexpr std::size_t NamesToTellCaseBy = 16;
    std::vector<QByteArray> first;
    for (std::size_t i = 0; i < std::min(count, NamesToTellCaseBy); ++i)
        first.push_back(collected(i));
    const std::vector<QByteArrayView> existing(first.begin(), first.end());
    return folderNameRules(folder, existing);
}

RenumberPlan::RenumberPlan(const QString& commonName, const QString& separator, const QString& ext,
                           const FolderNameRules& rules, std::size_t count, MemberNames oldNames,
                           const std::function<void()>& pause, CompanionLayout companions)
    : count_(count),
      oldNames_(std::move(oldNames)),
      commonName_(commonName),
      separator_(separator),
      series_(commonName, separator, ext),
      companions_(std::move(companions))
{
    // The names the folder would not take (too long): a bit each.
    std::vector<bool> refused(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QByteArray bytes = newName(i);
        refused[i] = bytes.size() > rules.longestNameBytes
                     || (rules.longestNameUnits > 0
                         && numberedName(commonName_, separator_, number(i), extensionOf(i)).size()
                                > rules.longestNameUnits);
        if (pause && i % MembersBetweenPauses == MembersBetweenPauses - 1)
            pause();
    }
    if (!companions_.numbers.empty()) {
        keepGroupsTogether(refused, rules, pause);
        companions_.folder = nullptr;
        return;
    }
    moves_.emplace(count, oldNames_, newNames(), folderNameFold(rules), refused, pause);
}

// A group stays whole where any member of it would not land: its members are refused
// together, which may leave others waiting for their names, whose groups then stay too.
// Refusing only ever takes moves away, so this ends.
void RenumberPlan::keepGroupsTogether(std::vector<bool>& refused, const FolderNameRules& rules,
                                      const std::function<void()>& pause)
{
    if (companions_.folder) {
        const auto heldOutside = heldOutsideTheRun(*companions_.folder, count_, oldNames_, rules);
        for (std::size_t i = 0; i < count_; ++i)
            if (companions_.extensionAt[i] != 0 && changesName(i))
                refused[i] = refused[i] || heldOutside(newName(i));
    }
    do
        moves_.emplace(count_, oldNames_, newNames(), folderNameFold(rules), refused, pause);
    while (refuseSplitGroups(refused));
}

// Each group: one member that would move but stays keeps every member that would move.
// Whether any member was newly refused.
bool RenumberPlan::refuseSplitGroups(std::vector<bool>& refused) const
{
    bool changed = false;
    for (std::size_t start = 0; start < count_;) {
        std::size_t end = start + 1;
        while (end < count_ && !headsGroup(end))
            ++end;
        bool stays = false;
        for (std::size_t k = start; k < end; ++k)
            stays = stays || (changesName(k) && (refused[k] || !moves_->lands(k)));
        for (std::size_t k = start; k < end && stays; ++k)
            if (changesName(k) && !refused[k]) {
                refused[k] = true;
                changed = true;
            }
        start = end;
    }
    return changed;
}

QByteArray RenumberPlan::groupedNewName(std::size_t i) const
{
    const int n = number(i);
    if (companions_.extensionAt[i] == 0)
        return series_.of(oldNames_(i)).nameOf(n);
    return Companions::newNameOf(fileSystemName(commonName_ + separator_ + FormatFileNumber(n)),
                                 {oldNames_(i), companions_.extensionAt[i]});
}

QString RenumberPlan::extensionOf(std::size_t i) const
{
    if (!companions_.numbers.empty() && companions_.extensionAt[i] != 0)
        return Companions::extensionOf({oldNames_(i), companions_.extensionAt[i]});
    return series_.extensionOf(oldNames_(i));
}

PlannedStep RenumberPlan::step(std::size_t i) const
{
    return {numberedName(commonName_, separator_, number(i), extensionOf(i)), newName(i), moves_->lands(i)};
}
