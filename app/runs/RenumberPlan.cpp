#include "app/runs/RenumberPlan.h"

#include "platform/DirectoryListing.h"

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
                           const std::function<void()>& pause)
    : count_(count),
      oldNames_(std::move(oldNames)),
      commonName_(commonName),
      separator_(separator),
      ext_(ext),
      series_(commonName, separator, ext)
{
    // The names the folder would not take (too long): a bit each.
    std::vector<bool> refused(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QByteArray bytes = newName(i);
        refused[i] = bytes.size() > rules.longestNameBytes
                     || (rules.longestNameUnits > 0
                         && numberedName(commonName_, separator_, static_cast<int>(i + 1), ext_).size()
                                > rules.longestNameUnits);
        if (pause && i % MembersBetweenPauses == MembersBetweenPauses - 1)
            pause();
    }
    moves_.emplace(count, oldNames_, newNames(), folderNameFold(rules), refused, pause);
}

PlannedStep RenumberPlan::step(std::size_t i) const
{
    return {numberedName(commonName_, separator_, static_cast<int>(i + 1), ext_), newName(i), moves_->lands(i)};
}
