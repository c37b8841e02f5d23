/*
 * Keeps a preview's rows in little memory. Old names come from a shared listing or from one packed
 * buffer with end offsets, and new names are recomputed from the series, with only the exceptions
 * stored. Rows must be appended in order, since a row's position gives its number.
 */
#include "app/PreviewRows.h"

#include <algorithm>

PreviewRows::PreviewRows(const QString& commonName, const QString& separatorInUse, const QString& ext,
                         std::shared_ptr<const ListedNames> listed)
    : series_(commonName, separatorInUse, ext), listed_(std::move(listed))
{
}

void PreviewRows::reserve(std::size_t count)
{
    if (!listed_)
        ends_.reserve(count);
    outcomes_.reserve(count);
}

void PreviewRows::squeeze()
{
    oldNames_.squeeze();
    notRenamed_.shrink_to_fit();
}

void PreviewRows::append(QByteArrayView oldName, QByteArrayView newName, Outcome outcome)
{
    const std::size_t row = outcomes_.size();
    // With a shared listing the name passed in is not stored, so the listing must have the same
    // order as the appended rows.
    if (!listed_) {
        oldNames_.append(oldName);
        ends_.push_back(static_cast<std::uint64_t>(oldNames_.size()));
    }
    outcomes_.push_back(outcome);
    if (outcome != Outcome::WillRename) {
        // Consecutive rows share a run. For rows 3, 4 and 7 the runs are {3, 0} and {7, 2}: row 4
        // equals 3 + (1 - 0) and extends the first, while row 7 is not 3 + (2 - 0).
        const bool extends = !notRenamed_.empty()
                             && notRenamed_.back().firstRow + (notRenamedCount_ - notRenamed_.back().before) == row;
        if (!extends)
            notRenamed_.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(notRenamedCount_)});
        ++notRenamedCount_;
    }
    if (outcome == Outcome::MaySkip)
        ++maySkip_;
    if (outcome == Outcome::InPlace)
        ++inPlace_;
    // Numbers start at 1, so row 0 is compared with the series' name for 1.
    if (newName != series_.of(oldName).nameOf(static_cast<int>(row + 1)))
        otherNewNames_.emplace(row, newName.toByteArray());
}

std::size_t PreviewRows::notRenamed(std::size_t k) const
{
    // Finds the last run starting at or before k, which must be below the number of such rows.
    // With the runs {3, 0} and {7, 2}, k = 1 gives row 4 and k = 2 gives row 7.
    const auto run = std::upper_bound(notRenamed_.begin(), notRenamed_.end(), k,
                                      [](std::size_t wanted, const NotRenamedRun& r) { return wanted < r.before; })
                     - 1;
    return run->firstRow + (k - run->before);
}

QByteArrayView PreviewRows::oldName(std::size_t row) const
{
    if (listed_)
        return listed_->name(row);
    // Ends of 5 and 11 make row 1 the bytes from 5 up to 11. The view points into the buffer, so a
    // later append or squeeze may invalidate it.
    const std::uint64_t begin = row == 0 ? 0 : ends_[row - 1];
    return QByteArrayView(oldNames_).sliced(static_cast<qsizetype>(begin), static_cast<qsizetype>(ends_[row] - begin));
}

QByteArray PreviewRows::newName(std::size_t row) const
{
    if (const auto other = otherNewNames_.find(row); other != otherNewNames_.end())
        return other->second;
    return series_.of(oldName(row)).nameOf(static_cast<int>(row + 1));
}
