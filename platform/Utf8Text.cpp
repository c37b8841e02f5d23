/*
 * Leaves text without a leading byte order mark to QString::fromUtf8, and decodes the rest with
 * ConvertInitialBom, which keeps the mark.
 */
#include "platform/Utf8Text.h"

#include <QStringDecoder>

QString utf8Text(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
