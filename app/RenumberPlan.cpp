/*
 * Works out the whole renumbering before anything moves. The constructor makes the series name of
 * every position, marks those too long for the folder, and hands old names, new names and marks to
 * a TwoStepMovePlan, which decides who lands. The lists run in parallel: index i is the same entry
 * in each, and its number is i + 1. step() only reads the result.
 */
#include "app/RenumberPlan.h"

#include "platform/DirectoryListing.h"

#include <algorithm>
#include <utility>

namespace {

// As a folder that ignores case compares names: a name that is not UTF-8 has no other
// case form to match.
QByteArray caseFolded(QByteArrayView name)
{
    // Decoding replaces invalid bytes, so a name that is not UTF-8 does not come back the same and
    // is kept byte for byte.
    const QString text = QString::fromUtf8(name);
    if (fileSystemName(text) != name)
        return name.toByteArray();
    return text.toCaseFolded().toUtf8();
}

// A name has to meet both limits: its encoded bytes and, where the folder sets one, its UTF-16
// units. A unit limit of 0 means there is none.
bool tooLong(const QString& name, const QByteArray& bytes, const FolderNameRules& rules)
{
    return bytes.size() > rules.longestNameBytes
           || (rules.longestNameUnits > 0 && name.size() > rules.longestNameUnits);
}

struct SeriesNames {
    std::vector<QString> shown;
    std::vector<QByteArray> bytes;
    std::vector<bool> refused; // too long for the folder
};

SeriesNames seriesNames(const QString& commonName, const QString& separator, const QString& ext, std::size_t count,
                        const FolderNameRules& rules, const std::function<void()>& pause)
{
    SeriesNames names;
    names.shown.reserve(count);
    names.bytes.reserve(count);
    names.refused.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        names.shown.push_back(numberedName(commonName, separator, static_cast<int>(i + 1), ext));
        names.bytes.push_back(fileSystemName(names.shown.back()));
        names.refused.push_back(tooLong(names.shown.back(), names.bytes.back(), rules));
        // Runs after each full batch, so a count below MembersBetweenPauses makes no pause here.
        if (pause && i % MembersBetweenPauses == MembersBetweenPauses - 1)
            pause();
    }
    return names;
}

} // namespace

FolderNameRules collectedFolderRules(int directoryFd, const std::vector<QByteArray>& collected)
{
    // Each costs two lookups; a few tell as well as all.
    constexpr std::size_t NamesToTellCaseBy = 16;
    // The views borrow from collected, which has to outlive the lookup. An empty list gives no
    // names to tell by.
    const std::vector<QByteArrayView> existing(collected.begin(),
                                               collected.begin() + std::min(collected.size(), NamesToTellCaseBy));
    return folderNameRules(directoryFd, existing);
}

RenumberPlan::RenumberPlan(const QString& commonName, const QString& separator, const QString& ext,
                           const FolderNameRules& rules, std::vector<QByteArray> oldNames,
                           const std::function<void()>& pause)
    : oldNames_(std::move(oldNames))
{
    // The count comes from the member oldNames_, because the parameter oldNames has already been
    // moved from.
    SeriesNames names = seriesNames(commonName, separator, ext, oldNames_.size(), rules, pause);
    newNames_ = std::move(names.shown);
    newBytes_ = std::move(names.bytes);
    // Comes last, since it needs the finished names. The case fold is passed only for a folder
    // that ignores case; otherwise the fold is empty.
    moves_.emplace(oldNames_, newBytes_,
                   rules.comparison == NameComparison::IgnoringCase ? NameFold(caseFolded) : NameFold(), names.refused,
                   pause);
}

PlannedStep RenumberPlan::step(std::size_t i) const
{
    return {newNames_[i], newBytes_[i], moves_->lands(i)};
}
