#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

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
// without a dot. A list "jpg;jpeg" matches what any of its members matches.
class ExtensionPattern {
public:
    explicit ExtensionPattern(const QString& extension);
    bool matchesUpcased(QStringView upcasedName) const;
    // The same for a name of ASCII bytes, straight from its bytes; nullopt where only its
    // key can tell (wildcards).
    std::optional<bool> matchesAsciiName(QByteArrayView name) const;
    // Whether every name `other` matches is matched by this pattern too: proven from the two
    // patterns alone, so a false answer may be a pattern the proof cannot see through.
    bool covers(const ExtensionPattern& other) const;
    bool operator==(const ExtensionPattern& other) const
    {
        return pattern_ == other.pattern_ && matchesDotless_ == other.matchesDotless_;
    }

private:
    bool matchesWildcards(QStringView name) const;

    QString pattern_;                   // "*." + the upcased extension
    QString suffix_;                    // "." + the upcased extension, when it holds no wildcard
    QByteArray asciiSuffix_;            // suffix_ as bytes, when it is ASCII
    std::uint64_t asciiSuffixWord_ = 0; // the same in a word, when it fits one
    bool hasWildcards_ = false;
    bool matchesDotless_ = false;
    std::vector<ExtensionPattern> members_; // of a list
};

// Whether the extension is a list of extensions separated by ';'.
bool isExtensionList(QStringView extension);

// The members of an extension list, each as typed: an entry of the list's series keeps the
// member its name ends in (the longest, where two do), compared as NTFS compares names. A
// single extension is its own only member.
class ExtensionMembers {
public:
    explicit ExtensionMembers(const QString& extension);
    bool isList() const { return !members_.isEmpty(); }
    const QStringList& members() const { return members_; }
    // The member `name` ends in; the whole extension for a single one, or for a name that
    // ends in none.
    QString of(QByteArrayView name) const;

private:
    QString extension_;
    QStringList members_;
    QStringList upcasedSuffixes_;
};
