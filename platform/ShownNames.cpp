#include "platform/ShownNames.h"

#include "platform/Utf8Text.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

namespace {

constexpr char32_t NotUtf8 = Utf8Character::NotUtf8;
constexpr QChar FirstStrongIsolate(0x2068);
constexpr QChar PopDirectionalIsolate(0x2069);

// Letters of the most common scripts past ASCII (Latin, Cyrillic, CJK ideographs): none of them
// hides, is a space or is changed by NFC, so they need no look at Unicode's tables.
bool isPlainLetter(char32_t c)
{
    return (c > 0xA0 && c < 0x300 && c != 0xAD) || (c >= 0x400 && c <= 0x482) || (c >= 0x48A && c <= 0x52F)
           || (c >= 0x4E00 && c <= 0x9FFF);
}

bool isOtherSpace(char32_t c)
{
    return c >= 0x80 && u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool mustEscape(char32_t c)
{
    return !isPlainLetter(c) && (hidesOrMovesText(c) || isOtherSpace(c));
}

// A character that NFC may change, in a name that NFC does change.
bool changesUnderNfc(char32_t c)
{
    return !isPlainLetter(c) && u_getIntPropertyValue(UChar32(c), UCHAR_NFC_QUICK_CHECK) != UNORM_YES;
}

bool isNfc(QByteArrayView name)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return true;
    const QString text = utf8Text(name);
    const bool normalized = unorm2_isNormalized(nfc, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                                &status);
    return U_FAILURE(status) || normalized;
}

bool leansRightToLeft(char32_t c)
{
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
}

// A backslash at `at` that an escaped name would read as the start of an escape.
bool readsAsEscape(QByteArrayView bytes, qsizetype at)
{
    if (at + 1 >= bytes.size())
        return false;
    const char next = bytes[at + 1];
    return next == '\\' || next == 'x' || next == 'u' || next == 'U';
}

// Dots and spaces that would let a name pass for another, or for part of a log line: a
// space at either end, a dot of a run of three or more or of a run that ends the name.
bool disguises(QByteArrayView name, qsizetype at)
{
    const char c = name[at];
    if (c == ' ') {
        const auto isSpace = [](char b) { return b == ' '; };
        return std::all_of(name.begin(), name.begin() + at, isSpace)
               || std::all_of(name.begin() + at, name.end(), isSpace);
    }
    if (c != '.')
        return false;
    qsizetype first = at;
    while (first > 0 && name[first - 1] == '.')
        --first;
    qsizetype end = at + 1;
    while (end < name.size() && name[end] == '.')
        ++end;
    return end - first >= 3 || end == name.size();
}

void appendEscape(QString& out, char kind, uint value, int digits)
{
    out.append(QLatin1Char('\\'));
    out.append(QLatin1Char(kind));
    out.append(QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0')));
}

void appendCharacterEscape(QString& out, char32_t c)
{
    if (c > 0xFFFF)
        appendEscape(out, 'U', c, 8);
    else
        appendEscape(out, 'u', c, 4);
}

void appendEscaped(QString& out, QByteArrayView name, bool notNfc)
{
    for (qsizetype i = 0; i < name.size();) {
        const Utf8Character decoded = decodeUtf8Character(name, i);
        const char32_t c = decoded.codePoint;
        if (c == NotUtf8 || (c < 0x80 && hidesOrMovesText(c)))
            appendEscape(out, 'x', uchar(name[i]), 2);
        else if (mustEscape(c) || (c < 0x80 && disguises(name, i)) || (notNfc && changesUnderNfc(c)))
            appendCharacterEscape(out, c);
        else if (c == '\\')
            out.append(QLatin1String("\\\\"));
        else
            out.append(QStringView(QChar::fromUcs4(c)));
        i += decoded.length;
    }
}

bool isPrintableAscii(uchar c)
{
    // One test for both ends of the printable range: below 0x20 wraps round to the top.
    return uchar(c - 0x20) <= 0x7E - 0x20;
}

// A name of printable ASCII may still disguise itself by its ends or a run of dots.
bool plainAsciiDisguises(QByteArrayView name)
{
    return !name.isEmpty() && (name.front() == ' ' || name.back() == ' ' || name.back() == '.' || name.contains("..."));
}

// Where the name stops being printable ASCII that shows as it is; its size when it never does.
qsizetype firstNotPlain(QByteArrayView name)
{
    qsizetype at = 0;
    for (; at < name.size(); ++at) {
        const uchar c = uchar(name[at]);
        if (!isPrintableAscii(c) || c == '\\') {
            if (c != '\\' || readsAsEscape(name, at))
                break;
        }
    }
    if (at == name.size() && plainAsciiDisguises(name))
        return 0;
    return at;
}

} // namespace

bool hidesOrMovesText(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    if (c < 0xA0)
        return false;
    const int8_t type = u_charType(UChar32(c));
    return type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR
           || u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool showsAsItsBytes(QByteArrayView name)
{
    if (name.size() >= 8) {
        // Eight bytes at a time, the last eight overlapping those before them: a byte at or
        // above 0x7F, below 0x20 or a backslash sends the name to the close look.
        constexpr std::uint64_t everyByte = 0x0101010101010101ULL;
        const auto hasZeroByte = [](std::uint64_t bytes) { return (bytes - everyByte) & ~bytes & (everyByte * 0x80); };
        for (qsizetype i = 0;; i += 8) {
            const qsizetype at = std::min(i, name.size() - 8);
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, name.data() + at, sizeof bytes);
            const std::uint64_t high = bytes & (everyByte * 0x80);
            const std::uint64_t belowSpace = (bytes - everyByte * 0x20) & ~bytes & (everyByte * 0x80);
            if ((high | belowSpace | hasZeroByte(bytes ^ (everyByte * 0x7F)) | hasZeroByte(bytes ^ (everyByte * '\\')))
                != 0)
                break;
            if (at + 8 == name.size())
                return !plainAsciiDisguises(name);
        }
    }
    return firstNotPlain(name) == name.size();
}

QString shownName(QByteArrayView name)
{
    // Most names are printable ASCII: they show as they are, without a second look.
    const qsizetype firstOther = firstNotPlain(name);
    if (firstOther == name.size())
        return QString::fromLatin1(name);

    bool escaped = false;
    bool isolated = false;
    bool mayNotBeNfc = false; // only a character NFC may change makes a name not NFC
    // From the start: a dot or a space before the first other character may disguise too.
    for (qsizetype i = 0; i < name.size();) {
        const Utf8Character decoded = decodeUtf8Character(name, i);
        const char32_t c = decoded.codePoint;
        mayNotBeNfc |= c >= 0x80 && c != NotUtf8 && changesUnderNfc(c);
        if (c == NotUtf8 || mustEscape(c) || (c == '\\' && readsAsEscape(name, i)) || (c < 0x80 && disguises(name, i)))
            escaped = true;
        else if (leansRightToLeft(c))
            isolated = true;
        i += decoded.length;
    }
    const bool notNfc = mayNotBeNfc && !isNfc(name);
    escaped |= notNfc;

    QString shown;
    shown.reserve(name.size() + 2);
    if (isolated)
        shown.append(FirstStrongIsolate);
    if (escaped)
        appendEscaped(shown, name, notNfc);
    else
        shown.append(utf8Text(name));
    if (isolated)
        shown.append(PopDirectionalIsolate);
    return shown;
}
