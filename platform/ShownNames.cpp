#include "platform/ShownNames.h"

#include "platform/Utf8Text.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr char32_t NotUtf8 = 0xFFFFFFFF;
constexpr QChar FirstStrongIsolate(0x2068);
constexpr QChar PopDirectionalIsolate(0x2069);

struct Decoded {
    char32_t codePoint; // NotUtf8 when the first byte does not begin a valid character
    qsizetype length;
};

// One character of strict UTF-8 at `at`: no overlong forms, no surrogates, nothing past
// U+10FFFF. A byte that begins no valid character stands alone.
Decoded decodeOne(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes[at + i]); };
    const uchar lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};
    qsizetype length = 0;
    char32_t codePoint = 0;
    uchar lowest = 0x80;
    uchar highest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        lowest = lead == 0xE0 ? 0xA0 : 0x80;
        highest = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        lowest = lead == 0xF0 ? 0x90 : 0x80;
        highest = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {NotUtf8, 1};
    }
    if (bytes.size() - at < length || byte(1) < lowest || byte(1) > highest)
        return {NotUtf8, 1};
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {NotUtf8, 1};
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    return {codePoint, length};
}

// Characters that would break a line, hide what follows or reorder it.
bool mustEscape(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
           || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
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
    return next == '\\' || next == 'x' || next == 'u';
}

void appendEscape(QString& out, char kind, uint value, int digits)
{
    out.append(QLatin1Char('\\'));
    out.append(QLatin1Char(kind));
    out.append(QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0')));
}

void appendEscaped(QString& out, QByteArrayView name)
{
    for (qsizetype i = 0; i < name.size();) {
        const Decoded decoded = decodeOne(name, i);
        const char32_t c = decoded.codePoint;
        if (c == NotUtf8 || (c < 0x80 && mustEscape(c)))
            appendEscape(out, 'x', uchar(name[i]), 2);
        else if (mustEscape(c))
            appendEscape(out, 'u', c, 4);
        else if (c == '\\')
            out.append(QLatin1String("\\\\"));
        else
            out.append(QStringView(QChar::fromUcs4(c)));
        i += decoded.length;
    }
}

// Where the name stops being printable ASCII that shows as it is; its size when it never does.
qsizetype firstNotPlain(QByteArrayView name)
{
    qsizetype at = 0;
    for (; at < name.size(); ++at) {
        const uchar c = uchar(name[at]);
        // One test for both ends of the printable range: below 0x20 wraps round to the top.
        if (uchar(c - 0x20) > 0x7E - 0x20 || c == '\\') {
            if (c != '\\' || readsAsEscape(name, at))
                break;
        }
    }
    return at;
}

} // namespace

bool showsAsItsBytes(QByteArrayView name)
{
    if (name.size() >= 8) {
        // Eight bytes at a time, the last eight overlapping those before them: a byte at or
        // above 0x7F, below 0x20 or a backslash sends the name to the close look.
        constexpr std::uint64_t everyByte = 0x0101010101010101ULL;
        const auto hasZeroByte = [](std::uint64_t bytes) { return (bytes - everyByte) & ~bytes & (everyByte * 0x80); };
        for (qsizetype i = 0;; i += 8) {
            const qsizetype at = std::min(i, name.size() - 8);
            std::uint64_t bytes;
            std::memcpy(&bytes, name.data() + at, sizeof bytes);
            const std::uint64_t high = bytes & (everyByte * 0x80);
            const std::uint64_t belowSpace = (bytes - everyByte * 0x20) & ~bytes & (everyByte * 0x80);
            if ((high | belowSpace | hasZeroByte(bytes ^ (everyByte * 0x7F)) | hasZeroByte(bytes ^ (everyByte * '\\')))
                != 0)
                break;
            if (at + 8 == name.size())
                return true;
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
    for (qsizetype i = firstOther; i < name.size();) {
        const Decoded decoded = decodeOne(name, i);
        const char32_t c = decoded.codePoint;
        if (c == NotUtf8 || mustEscape(c) || (c == '\\' && readsAsEscape(name, i)))
            escaped = true;
        else if (leansRightToLeft(c))
            isolated = true;
        i += decoded.length;
    }

    QString shown;
    shown.reserve(name.size() + 2);
    if (isolated)
        shown.append(FirstStrongIsolate);
    if (escaped)
        appendEscaped(shown, name);
    else
        shown.append(utf8Text(name));
    if (isolated)
        shown.append(PopDirectionalIsolate);
    return shown;
}
