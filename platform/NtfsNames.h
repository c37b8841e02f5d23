#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <optional>

// How Windows compares and orders names on NTFS: every UTF-16 code unit is upcased on its
// own (Unicode simple uppercase, as NTFS's upcase table does; surrogates stay as they are),
// and names are ordered by the binary value of those upcased units.

char16_t ntfsUpcase(char16_t unit);
// Whether every byte is ASCII: such a name's key is its bytes with a to z upcased.
bool isAsciiBytes(QByteArrayView bytes);
// The eight bytes at `at` as one word, in the machine's byte order.
inline std::uint64_t eightBytesAt(const char* at)
{
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}
// Eight ASCII bytes in a word, a to z upcased.
constexpr std::uint64_t asciiUpcasedWord(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    // Each byte is below 0x80, so adding to it never carries into the next one.
    const std::uint64_t fromA = (word + (0x80 - 'a') * ones) & high;
    const std::uint64_t pastZ = (word + (0x80 - 'z' - 1) * ones) & high;
    return word ^ ((fromA & ~pastZ) >> 2);
}
// Upcases the string in place, unit by unit.
void ntfsUpcaseInPlace(QString& text);
QString ntfsUpcased(QStringView text);

// "*." + extension as a Windows wildcard pattern, matched against upcased names: the name
// ends in "." + extension; '*' in the extension stands for any run of characters, '?' for
// exactly one character (a surrogate pair counts as one); an empty extension matches names
// without a dot.
class ExtensionPattern {
public:
    explicit ExtensionPattern(const QString& extension);
    bool matchesUpcased(QStringView upcasedName) const;
    // The same for a name of ASCII bytes, straight from its bytes; nullopt where only its
    // key can tell (wildcards).
    std::optional<bool> matchesAsciiName(QByteArrayView name) const;

private:
    bool matchesWildcards(QStringView name) const;

    QString pattern_;                   // "*." + the upcased extension
    QString suffix_;                    // "." + the upcased extension, when it holds no wildcard
    QByteArray asciiSuffix_;            // suffix_ as bytes, when it is ASCII
    std::uint64_t asciiSuffixWord_ = 0; // the same in a word, when it fits one
    bool hasWildcards_ = false;
    bool matchesDotless_ = false;
};
