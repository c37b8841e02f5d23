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
        // Of the ASCII characters, only a to z have an uppercase form.
        const std::size_t at = key.size();
        key.resize(at + static_cast<std::size_t>(name.size()));
        char16_t* out = key.data() + at;
        for (const char byte : name)
            *out++ = static_cast<char16_t>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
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
    narrowSharedPrefix();
}

void NtfsNameSorter::narrowSharedPrefix()
{
    for (const char16_t unit : key_)
        wideUnits_ |= unit > 0xFF;
    if (records_.size() == 1) {
        firstKey_ = key_;
        sharedPrefix_ = key_.size();
        return;
    }
    const std::size_t limit = std::min(sharedPrefix_, key_.size());
    std::size_t same = 0;
    while (same < limit && key_[same] == firstKey_[same])
        ++same;
    sharedPrefix_ = same;
}

char16_t NtfsNameSorter::unitAt(const Record& record, std::size_t index) const
{
    if (index >= record.keyLength)
        return 0;
    if (index < InlineUnits)
        return static_cast<char16_t>(record.head[index / 4] >> (48 - 16 * (index % 4)));
    return tails_[record.tail + index - InlineUnits];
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

// Items by their windows: a radix sort, a byte at a time from the lowest, skipping the
// bytes in which all windows agree; then each run of equal windows by the full order.
void NtfsNameSorter::sortItems(std::vector<SortItem>& items) const
{
    std::vector<SortItem> spare(items.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 256> counts{};
        for (const SortItem& item : items)
            ++counts[(item.window >> shift) & 0xFF];
        if (std::find(counts.begin(), counts.end(), items.size()) != counts.end())
            continue;
        std::size_t start = 0;
        for (std::size_t& count : counts)
            start += std::exchange(count, start);
        for (const SortItem& item : items)
            spare[counts[(item.window >> shift) & 0xFF]++] = item;
        items.swap(spare);
    }
    for (auto run = items.begin(); run != items.end();) {
        const auto end = std::find_if(run, items.end(),
                                      [&](const SortItem& item) { return item.window != run->window; });
        if (end - run > 1)
            std::sort(run, end, [this](const SortItem& a, const SortItem& b) {
                return less(records_[a.record], records_[b.record]);
            });
        run = end;
    }
}

// Every key begins with the shared prefix, so the order is decided by what follows it: the
// next eight units (four when some unit does not fit a byte) decide it for most names, and
// only names alike there compare their records.
EntryNames NtfsNameSorter::takeSorted()
{
    const std::size_t unitBits = wideUnits_ ? 16 : 8;
    const std::size_t windowUnits = 64 / unitBits;
    std::vector<SortItem> items(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
        std::uint64_t window = 0;
        for (std::size_t unit = 0; unit < windowUnits; ++unit)
            window = window << unitBits | unitAt(records_[i], sharedPrefix_ + unit);
        items[i] = {window, static_cast<std::uint32_t>(i)};
    }
    sortItems(items);
    std::vector<EntryNames::Span> order;
    order.reserve(items.size());
    for (const SortItem& item : items) {
        const Record& record = records_[item.record];
        order.push_back({record.name, record.nameLength});
    }
    std::vector<SortItem>().swap(items);
    std::vector<Record>().swap(records_);
    std::vector<char16_t>().swap(tails_);
    std::vector<char16_t>().swap(firstKey_);
    sharedPrefix_ = 0;
    wideUnits_ = false;
    key_.clear();
    staged_ = {};
    return EntryNames(std::exchange(bytes_, std::vector<char>()), std::move(order));
}
