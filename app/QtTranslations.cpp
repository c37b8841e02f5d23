#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

struct RussianQtTexts {
    QTranslator translator;
    bool installed = false;
};

RussianQtTexts& russianQtTexts()
{
    static RussianQtTexts texts;
    return texts;
}

} // namespace

// Installing or removing a translation tells every widget that the language changed, so
// nothing is done when Qt already speaks the language asked for.
bool speakQtTextsIn(qint32 language)
{
    RussianQtTexts& russian = russianQtTexts();
    if (language != 1) {
        if (russian.installed)
            QCoreApplication::removeTranslator(&russian.translator);
        russian.installed = false;
        return true;
    }
    if (russian.installed)
        return true;
    if (russian.translator.isEmpty()
        && !russian.translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    russian.installed = QCoreApplication::installTranslator(&russian.translator);
    return russian.installed;
}
