#include "NtfsNameSorter.h"

#include "NtfsNames.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

bool isAscii(QByteArrayView bytes)
{
    unsigned char seen = 0;
    for (const char byte : bytes)
        seen |= static_cast<unsigned char>(byte);
    return seen < 0x80;
}

// A name whose key or bytes would not fit a record cannot come from a file system (names
// are at most 255 bytes); it is left out rather than mis-sorted.
constexpr std::size_t MaxLength = std::numeric_limits<std::uint16_t>::max();

} // namespace

void appendNtfsKey(QByteArrayView name, std::vector<char16_t>& key)
{
    if (isAscii(name)) {
        for (const char byte : name)
            key.push_back(ntfsUpcase(static_cast<unsigned char>(byte)));
        return;
    }
    const QString decoded = QString::fromUtf8(name);
    for (const QChar unit : decoded)
        key.push_back(ntfsUpcase(unit.unicode()));
}

void NtfsNameSorter::reserve(std::size_t names)
{
    records_.reserve(names);
    bytes_.reserve(names * 16);
}

QStringView NtfsNameSorter::stage(QByteArrayView name)
{
    staged_ = name;
    key_.clear();
    appendNtfsKey(name, key_);
    return QStringView(key_.data(), static_cast<qsizetype>(key_.size()));
}

void NtfsNameSorter::keepStaged()
{
    if (key_.size() > MaxLength || static_cast<std::size_t>(staged_.size()) > MaxLength
        || bytes_.size() + static_cast<std::size_t>(staged_.size()) + 1 > std::numeric_limits<std::uint32_t>::max()
        || tails_.size() + key_.size() > std::numeric_limits<std::uint32_t>::max())
        return;
    Record record;
    record.keyLength = static_cast<std::uint16_t>(key_.size());
    record.nameLength = static_cast<std::uint16_t>(staged_.size());
    record.name = static_cast<std::uint32_t>(bytes_.size());
    record.tail = static_cast<std::uint32_t>(tails_.size());
    const std::size_t inlineCount = std::min(key_.size(), InlineUnits);
    for (std::size_t i = 0; i < inlineCount; ++i)
        record.head[i / 4] |= std::uint64_t(key_[i]) << (48 - 16 * (i % 4));
    if (key_.size() > InlineUnits)
        tails_.insert(tails_.end(), key_.begin() + InlineUnits, key_.end());
    records_.push_back(record);
    bytes_.insert(bytes_.end(), staged_.begin(), staged_.end());
    bytes_.push_back('\0');
}

// Units are never 0 (names hold no NUL), so the zero padding of a short head sorts a name
// before every longer name it begins.
bool NtfsNameSorter::less(const Record& a, const Record& b) const
{
    for (std::size_t word = 0; word < a.head.size(); ++word) {
        if (a.head[word] != b.head[word])
            return a.head[word] < b.head[word];
    }
    const std::uint32_t common = std::min(a.keyLength, b.keyLength);
    for (std::uint32_t i = InlineUnits; i < common; ++i) {
        const char16_t x = tails_[a.tail + i - InlineUnits];
        const char16_t y = tails_[b.tail + i - InlineUnits];
        if (x != y)
            return x < y;
    }
    if (a.keyLength != b.keyLength)
        return a.keyLength < b.keyLength;
    return QByteArrayView(bytes_.data() + a.name, a.nameLength) < QByteArrayView(bytes_.data() + b.name, b.nameLength);
}

EntryNames NtfsNameSorter::takeSorted()
{
    std::sort(records_.begin(), records_.end(), [this](const Record& a, const Record& b) { return less(a, b); });
    std::vector<EntryNames::Span> order;
    order.reserve(records_.size());
    for (const Record& record : records_)
        order.push_back({record.name, record.nameLength});
    std::vector<Record>().swap(records_);
    std::vector<char16_t>().swap(tails_);
    key_.clear();
    staged_ = {};
    return EntryNames(std::exchange(bytes_, std::vector<char>()), std::move(order));
}
