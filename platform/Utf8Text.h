#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text as UTF-8 decodes it (invalid bytes as U+FFFD) with a leading U+FEFF kept as the
// character it is: QString::fromUtf8 takes it for a byte order mark and drops it, so a value
// or a name that begins with one would not read back as written.
QString utf8Text(QByteArrayView bytes);

// One character of strict UTF-8 at `at`: no overlong forms, no surrogates, nothing past
// U+10FFFF. A byte that begins no valid character stands alone, as NotUtf8.
struct Utf8Character {
    static constexpr char32_t NotUtf8 = 0xFFFFFFFF;
    char32_t codePoint;
    qsizetype length;
};
Utf8Character decodeUtf8Character(QByteArrayView bytes, qsizetype at);

// Bytes that may not be UTF-8 (a file name, a path, a stored text) as text that gives them
// back exactly: valid UTF-8 as it decodes, a leading U+FEFF kept, and each byte that is not
// part of valid UTF-8 as the lone surrogate U+DC80..U+DCFF of that byte, which no decoded
// character can be. losslessBytes(losslessText(b)) == b for any bytes b.
QString losslessText(QByteArrayView bytes);
// The bytes losslessText made the text from. Any other lone surrogate becomes U+FFFD.
QByteArray losslessBytes(QStringView text);
// A character losslessText made of a byte that is not UTF-8.
inline bool isUndecodedByte(QChar c)
{
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}
