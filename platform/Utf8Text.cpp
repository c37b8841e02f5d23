/*
 * Turns bytes into text and back without losing those that are not UTF-8. losslessText checks the
 * bytes one character at a time with decodeUtf8Character and writes a byte that fits none as a
 * lone low surrogate; losslessBytes turns such surrogates into bytes again. Both convert
 * everything before the first exception in one go and walk by character only from there.
 */
#include "platform/Utf8Text.h"

#include <QStringDecoder>
#include <algorithm>

QString utf8Text(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

Utf8Character decodeUtf8Character(QByteArrayView bytes, qsizetype at)
{
    constexpr char32_t NotUtf8 = Utf8Character::NotUtf8;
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
        // The second byte's range excludes what the lead byte cannot: after E0 anything below A0
        // would be overlong, after ED anything above 9F a surrogate. Below, F0 and F4 are narrowed
        // likewise against overlong forms and values past U+10FFFF.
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
    // The size is tested first, so a character cut off by the end of the bytes is never read past
    // it.
    if (bytes.size() - at < length || byte(1) < lowest || byte(1) > highest)
        return {NotUtf8, 1};
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {NotUtf8, 1};
        // E2 82 AC gives 0x02, then 0x82, then 0x20AC.
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    return {codePoint, length};
}

QString losslessText(QByteArrayView bytes)
{
    qsizetype valid = 0;
    while (valid < bytes.size() && decodeUtf8Character(bytes, valid).codePoint != Utf8Character::NotUtf8)
        valid += decodeUtf8Character(bytes, valid).length;
    if (valid == bytes.size())
        return utf8Text(bytes);
    QString text = utf8Text(bytes.first(valid));
    for (qsizetype at = valid; at < bytes.size();) {
        const Utf8Character decoded = decodeUtf8Character(bytes, at);
        // ASCII always decodes, so the byte is at least 0x80 here and lands in U+DC80..U+DCFF.
        if (decoded.codePoint == Utf8Character::NotUtf8)
            text.append(QChar(char16_t(0xDC00 + uchar(bytes[at]))));
        else
            text.append(QStringView(QChar::fromUcs4(decoded.codePoint)));
        at += decoded.length;
    }
    return text;
}

QByteArray losslessBytes(QStringView text)
{
    // Most texts hold no undecoded byte: the whole of them converts at once.
    const auto firstSurrogate = std::find_if(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
    if (firstSurrogate == text.end())
        return text.toUtf8();
    QByteArray bytes = text.first(firstSurrogate - text.begin()).toUtf8();
    for (qsizetype i = firstSurrogate - text.begin(); i < text.size(); ++i) {
        const QChar c = text[i];
        // Pairs must be tested before undecoded bytes: U+10080 is D800 DC80, and its second half
        // alone would pass for the byte 0x80.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes.append(text.sliced(i, 2).toUtf8());
            ++i;
        } else if (isUndecodedByte(c)) {
            bytes.append(char(c.unicode() - 0xDC00));
        } else if (c.isSurrogate()) {
            bytes.append("\xEF\xBF\xBD");
        } else {
            bytes.append(QStringView(&c, 1).toUtf8());
        }
    }
    return bytes;
}
