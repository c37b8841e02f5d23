#include "app/texts/Texts.h"

QString localized(qint32 language, Text text)
{
    return QString::fromUtf8(language == 1 ? text.russian : text.english);
}
