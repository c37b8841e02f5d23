#include "app/PreviewRows.h"

PreviewRows::PreviewRows(const QString& commonName, const QString& separatorInUse, const QString& ext)
    : series_(commonName, separatorInUse, ext)
{
}

void PreviewRows::reserve(std::size_t count)
{
    ends_.reserve(count);
    outcomes_.reserve(count);
}

void PreviewRows::append(QByteArrayView oldName, QByteArrayView newName, Outcome outcome)
{
    const std::size_t row = outcomes_.size();
    oldNames_.append(oldName);
    ends_.push_back(static_cast<std::uint64_t>(oldNames_.size()));
    outcomes_.push_back(outcome);
    if (outcome != Outcome::WillRename)
        notRenamed_.push_back(static_cast<std::uint32_t>(row));
    if (outcome == Outcome::MaySkip)
        ++maySkip_;
    if (newName != series_.nameOf(static_cast<int>(row + 1)))
        otherNewNames_.emplace(row, newName.toByteArray());
}

QByteArrayView PreviewRows::oldName(std::size_t row) const
{
    const std::uint64_t begin = row == 0 ? 0 : ends_[row - 1];
    return QByteArrayView(oldNames_).sliced(static_cast<qsizetype>(begin), static_cast<qsizetype>(ends_[row] - begin));
}

QByteArray PreviewRows::newName(std::size_t row) const
{
    if (const auto other = otherNewNames_.find(row); other != otherNewNames_.end())
        return other->second;
    return series_.nameOf(static_cast<int>(row + 1));
}
