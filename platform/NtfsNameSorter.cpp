#include "NtfsNameSorter.h"

#include "NtfsNames.h"

#include <QString>
#include <algorithm>

namespace {

bool isAscii(const QByteArray& bytes)
{
    unsigned char seen = 0;
    for (const char byte : bytes)
        seen |= static_cast<unsigned char>(byte);
    return seen < 0x80;
}

} // namespace

QStringView NtfsNameSorter::stage(QByteArray name)
{
    stagedName_ = std::move(name);
    units_.resize(stagedOffset_); // drops a candidate that was not kept
    if (isAscii(stagedName_)) {
        for (const char byte : stagedName_)
            units_.push_back(ntfsUpcase(static_cast<unsigned char>(byte)));
    } else {
        const QString decoded = QString::fromUtf8(stagedName_);
        for (const QChar unit : decoded)
            units_.push_back(ntfsUpcase(unit.unicode()));
    }
    return QStringView(units_.data() + stagedOffset_, static_cast<qsizetype>(units_.size() - stagedOffset_));
}

void NtfsNameSorter::keepStaged()
{
    Record record;
    record.offset = static_cast<std::uint32_t>(stagedOffset_);
    record.length = static_cast<std::uint32_t>(units_.size() - stagedOffset_);
    record.name = static_cast<std::uint32_t>(names_.size());
    const std::size_t inlineCount = std::min<std::size_t>(record.length, InlineUnits);
    for (std::size_t i = 0; i < inlineCount; ++i)
        record.head[i / 4] |= std::uint64_t(units_[stagedOffset_ + i]) << (48 - 16 * (i % 4));
    records_.push_back(record);
    names_.push_back(std::move(stagedName_));
    stagedOffset_ = units_.size();
}

// Units are never 0 (names hold no NUL), so the zero padding of a short head sorts a name
// before every longer name it begins.
bool NtfsNameSorter::less(const Record& a, const Record& b) const
{
    for (std::size_t word = 0; word < a.head.size(); ++word) {
        if (a.head[word] != b.head[word])
            return a.head[word] < b.head[word];
    }
    const std::uint32_t common = std::min(a.length, b.length);
    for (std::uint32_t i = InlineUnits; i < common; ++i) {
        const char16_t x = units_[a.offset + i];
        const char16_t y = units_[b.offset + i];
        if (x != y)
            return x < y;
    }
    if (a.length != b.length)
        return a.length < b.length;
    return names_[a.name] < names_[b.name];
}

std::vector<QByteArray> NtfsNameSorter::takeSorted()
{
    units_.resize(stagedOffset_);
    std::sort(records_.begin(), records_.end(), [this](const Record& a, const Record& b) { return less(a, b); });
    std::vector<QByteArray> sorted;
    sorted.reserve(records_.size());
    for (const Record& record : records_)
        sorted.push_back(std::move(names_[record.name]));
    records_.clear();
    names_.clear();
    units_.clear();
    stagedOffset_ = 0;
    return sorted;
}
