#pragma once

#include <QByteArrayView>
#include <QString>

// Text as UTF-8 decodes it (invalid bytes as U+FFFD) with a leading U+FEFF kept as the
// character it is: QString::fromUtf8 takes it for a byte order mark and drops it, so a value
// or a name that begins with one would not read back as written.
QString utf8Text(QByteArrayView bytes);
