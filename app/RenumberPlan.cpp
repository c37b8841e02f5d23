#include "RenumberPlan.h"

#include "DirectoryListing.h"

#include <algorithm>
#include <utility>

namespace {

// As a folder that ignores case compares names: a name that is not UTF-8 has no other
// case form to match.
QByteArray caseFolded(QByteArrayView name)
{
    const QString text = QString::fromUtf8(name);
    if (fileSystemName(text) != name)
        return name.toByteArray();
    return text.toCaseFolded().toUtf8();
}

bool tooLong(const QString& name, const QByteArray& bytes, const FolderNameRules& rules)
{
    return bytes.size() > rules.longestNameBytes
           || (rules.longestNameUnits > 0 && name.size() > rules.longestNameUnits);
}

std::vector<QString> seriesNames(const QString& commonName, const QString& separator, const QString& ext,
                                 std::size_t count)
{
    std::vector<QString> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(numberedName(commonName, separator, static_cast<int>(i + 1), ext));
    return names;
}

std::vector<QByteArray> bytesOf(const std::vector<QString>& names)
{
    std::vector<QByteArray> bytes;
    bytes.reserve(names.size());
    for (const QString& name : names)
        bytes.push_back(fileSystemName(name));
    return bytes;
}

std::vector<bool> refusedNames(const std::vector<QString>& names, const std::vector<QByteArray>& bytes,
                               const FolderNameRules& rules)
{
    std::vector<bool> refused(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        refused[i] = tooLong(names[i], bytes[i], rules);
    return refused;
}

} // namespace

FolderNameRules collectedFolderRules(int directoryFd, const std::vector<QByteArray>& collected)
{
    // Each costs two lookups; a few tell as well as all.
    constexpr std::size_t NamesToTellCaseBy = 16;
    const std::vector<QByteArrayView> existing(collected.begin(),
                                               collected.begin() + std::min(collected.size(), NamesToTellCaseBy));
    return folderNameRules(directoryFd, existing);
}

RenumberPlan::RenumberPlan(const QString& commonName, const QString& separator, const QString& ext,
                           const FolderNameRules& rules, std::vector<QByteArray> oldNames)
    : oldNames_(std::move(oldNames)),
      newNames_(seriesNames(commonName, separator, ext, oldNames_.size())),
      newBytes_(bytesOf(newNames_)),
      moves_(oldNames_, newBytes_, rules.comparison == NameComparison::IgnoringCase ? NameFold(caseFolded) : NameFold(),
             refusedNames(newNames_, newBytes_, rules))
{
}

PlannedStep RenumberPlan::step(std::size_t i) const
{
    return {newNames_[i], newBytes_[i], moves_.lands(i)};
}
