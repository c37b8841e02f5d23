#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

// Decodes a baseline or progressive JPEG held in memory with libjpeg. Anything libjpeg
// reports as an error or a warning (a truncated file, corrupt data, not a JPEG at all)
// gives a null image; `failure`, when given, then receives libjpeg's message.
QImage decodeJpeg(QByteArrayView bytes, QString* failure = nullptr);
