/*
 * Picks a text's form for the language and decodes it from UTF-8.
 */
#include "app/texts/Texts.h"

QString localized(InterfaceLanguage language, Text text)
{
    return QString::fromUtf8(text[language]);
}
