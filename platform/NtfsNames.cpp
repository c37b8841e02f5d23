#include "platform/NtfsNames.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

using UpcaseTable = std::array<char16_t, 0x10000>;

UpcaseTable buildUpcaseTable()
{
    UpcaseTable table{};
    for (char32_t unit = 0; unit < 0x10000; ++unit) {
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        table[unit] = static_cast<char16_t>(surrogate ? unit : QChar::toUpper(unit));
    }
    // QChar::toUpper leaves alone the characters whose full uppercase is longer than one
    // character; of those, only the Greek letters with ypogegrammeni have a simple
    // uppercase (the matching letter with prosgegrammeni).
    for (char16_t base : {u'\u1F80', u'\u1F90', u'\u1FA0'})
        for (char16_t i = 0; i < 8; ++i)
            table[base + i] = static_cast<char16_t>(base + i + 8);
    table[0x1FB3] = 0x1FBC;
    table[0x1FC3] = 0x1FCC;
    table[0x1FF3] = 0x1FFC;
    return table;
}

const UpcaseTable& upcaseTable()
{
    static const UpcaseTable table = buildUpcaseTable();
    return table;
}

// Length in code units of the character starting at `at`: a surrogate pair is one character.
qsizetype characterLength(QStringView text, qsizetype at)
{
    return at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate() ? 2 : 1;
}

} // namespace

char16_t ntfsUpcase(char16_t unit)
{
    return upcaseTable()[unit];
}

bool isAsciiBytes(QByteArrayView bytes)
{
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::uint64_t seen = 0;
    if (bytes.size() >= 8) {
        // Whole words, the last one overlapping the one before where the length is no multiple.
        for (; end - at > 8; at += 8)
            seen |= eightBytesAt(at);
        seen |= eightBytesAt(end - 8);
    } else {
        for (; at < end; ++at)
            seen |= static_cast<unsigned char>(*at);
    }
    return (seen & 0x8080808080808080ULL) == 0;
}

void ntfsUpcaseInPlace(QString& text)
{
    const UpcaseTable& table = upcaseTable();
    for (QChar& c : text)
        c = QChar(table[c.unicode()]);
}

QString ntfsUpcased(QStringView text)
{
    QString result = text.toString();
    ntfsUpcaseInPlace(result);
    return result;
}

ExtensionPattern::ExtensionPattern(const QString& extension)
    : pattern_(QStringLiteral("*.") + ntfsUpcased(extension)),
      hasWildcards_(extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?'))),
      matchesDotless_(extension.isEmpty())
{
    if (isExtensionList(extension)) {
        hasWildcards_ = false;
        matchesDotless_ = false;
        for (const QString& member : extension.split(QLatin1Char(';')))
            members_.emplace_back(member);
        return;
    }
    if (!hasWildcards_) {
        suffix_ = pattern_.mid(1);
        const bool ascii = std::all_of(suffix_.cbegin(), suffix_.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            asciiSuffix_ = suffix_.toLatin1();
        if (ascii && asciiSuffix_.size() <= 8)
            std::memcpy(&asciiSuffixWord_, asciiSuffix_.constData(), static_cast<std::size_t>(asciiSuffix_.size()));
    }
}

std::optional<bool> ExtensionPattern::matchesAsciiName(QByteArrayView name) const
{
    if (!members_.empty()) {
        bool unknown = false;
        for (const ExtensionPattern& member : members_) {
            const std::optional<bool> matches = member.matchesAsciiName(name);
            if (matches == true)
                return true;
            unknown = unknown || !matches;
        }
        return unknown ? std::nullopt : std::optional<bool>(false);
    }
    if (matchesDotless_)
        return !name.contains('.');
    if (hasWildcards_)
        return std::nullopt;
    // An ASCII name's key holds ASCII units only, so it cannot end in a suffix that does not.
    const qsizetype length = asciiSuffix_.size();
    if (length == 0 || name.size() < length)
        return false;
    const char* tail = name.data() + (name.size() - length);
    if (std::endian::native == std::endian::little && length <= 8 && name.size() >= 8) {
        // The name's last eight bytes at once, the suffix's in the highest of them.
        return asciiUpcasedWord(eightBytesAt(name.data() + name.size() - 8)) >> (8 * (8 - length)) == asciiSuffixWord_;
    }
    if (length <= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, tail, static_cast<std::size_t>(length));
        return asciiUpcasedWord(word) == asciiSuffixWord_;
    }
    for (qsizetype i = 0; i < length; ++i) {
        const char byte = tail[i];
        if ((byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte) != asciiSuffix_[i])
            return false;
    }
    return true;
}

bool ExtensionPattern::matchesUpcased(QStringView upcasedName) const
{
    if (!members_.empty())
        return std::any_of(members_.begin(), members_.end(), [upcasedName](const ExtensionPattern& member) {
            return member.matchesUpcased(upcasedName);
        });
    if (matchesDotless_)
        return !upcasedName.contains(QLatin1Char('.'));
    if (!hasWildcards_)
        return upcasedName.endsWith(suffix_);
    return matchesWildcards(upcasedName);
}

// Greedy matching with backtracking to the last '*': linear for patterns with one star,
// never worse than name length times pattern length.
bool ExtensionPattern::matchesWildcards(QStringView name) const
{
    const QStringView pattern(pattern_);
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starPattern = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('?')) {
            n += characterLength(name, n);
            ++p;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++n;
            ++p;
        } else if (starPattern >= 0) {
            starName += characterLength(name, starName);
            n = starName;
            p = starPattern + 1;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

namespace {

QString withoutRepeatedStars(const QString& pattern)
{
    QString single;
    single.reserve(pattern.size());
    for (const QChar unit : pattern)
        if (unit != QLatin1Char('*') || !single.endsWith(QLatin1Char('*')))
            single.append(unit);
    return single;
}

// Whether `pattern` matches every name `other` matches, both "*." patterns with no star
// repeated: a '*' of `pattern` may stand for any run of `other`, stars and '?'s included, a
// '?' for one character of `other` or a '?', any other unit only for itself. covered[i][j]
// says whether pattern from i covers other from j.
bool patternCovers(QStringView pattern, QStringView other)
{
    const auto columns = static_cast<std::size_t>(other.size()) + 1;
    std::vector<char> covered((static_cast<std::size_t>(pattern.size()) + 1) * columns, 0);
    const auto at = [&](qsizetype i, qsizetype j) -> char& {
        return covered[static_cast<std::size_t>(i) * columns + static_cast<std::size_t>(j)];
    };
    at(pattern.size(), other.size()) = 1;
    for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
        for (qsizetype j = other.size(); j >= 0; --j) {
            const qsizetype next = j < other.size() ? std::min(other.size(), j + characterLength(other, j)) : j;
            if (pattern[i] == QLatin1Char('*'))
                at(i, j) = at(i + 1, j) || (j < other.size() && at(i, next));
            else if (j == other.size() || other[j] == QLatin1Char('*'))
                at(i, j) = 0;
            else if (pattern[i] == QLatin1Char('?'))
                at(i, j) = at(i + 1, next);
            else
                at(i, j) = pattern[i] == other[j] && at(i + 1, j + 1);
        }
    }
    return at(0, 0) != 0;
}

} // namespace

bool ExtensionPattern::covers(const ExtensionPattern& other) const
{
    if (!other.members_.empty())
        return std::all_of(other.members_.begin(), other.members_.end(),
                           [this](const ExtensionPattern& member) { return covers(member); });
    if (!members_.empty())
        return std::any_of(members_.begin(), members_.end(),
                           [&other](const ExtensionPattern& member) { return member.covers(other); });
    if (matchesDotless_ || other.matchesDotless_)
        return matchesDotless_ == other.matchesDotless_;
    if (pattern_ == other.pattern_)
        return true;
    const QString pattern = withoutRepeatedStars(pattern_);
    const QString typed = withoutRepeatedStars(other.pattern_);
    // A proof is worth its cost for patterns of a typed length only.
    constexpr qsizetype LongestProved = 255;
    return pattern.size() <= LongestProved && typed.size() <= LongestProved && patternCovers(pattern, typed);
}

bool isExtensionList(QStringView extension)
{
    return extension.contains(QLatin1Char(';'));
}

ExtensionMembers::ExtensionMembers(const QString& extension) : extension_(extension)
{
    if (!isExtensionList(extension))
        return;
    for (const QString& member : extension.split(QLatin1Char(';'))) {
        members_.push_back(member);
        upcasedSuffixes_.push_back(QLatin1Char('.') + ntfsUpcased(member));
    }
}

QString ExtensionMembers::of(QByteArrayView name) const
{
    if (members_.isEmpty())
        return extension_;
    QString upcased = QString::fromUtf8(name);
    ntfsUpcaseInPlace(upcased);
    qsizetype longest = -1;
    for (qsizetype i = 0; i < members_.size(); ++i)
        if (upcased.endsWith(upcasedSuffixes_[i]) && (longest < 0 || members_[i].size() > members_[longest].size()))
            longest = i;
    return longest < 0 ? extension_ : members_[longest];
}
