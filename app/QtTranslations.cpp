#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>

namespace {

// Qt's catalogue of each language. Qt's texts are English as written, so English needs none.
constexpr PerLanguage<const char*> QtCatalogues{nullptr, "qtbase_ru"};

struct QtTexts {
    std::array<QTranslator, InterfaceLanguages.size()> translators; // loaded when first asked for
    QTranslator* installed = nullptr;
};

QtTexts& qtTexts()
{
    static QtTexts texts;
    return texts;
}

} // namespace

// Installing or removing a translation tells every widget that the language changed, so
// nothing is done when Qt already speaks the language asked for.
bool speakQtTextsIn(InterfaceLanguage language)
{
    QtTexts& texts = qtTexts();
    const char* catalogue = QtCatalogues[language];
    QTranslator* wanted = catalogue ? &texts.translators[indexOf(language)] : nullptr;
    if (texts.installed == wanted)
        return true;
    if (texts.installed)
        QCoreApplication::removeTranslator(texts.installed);
    texts.installed = nullptr;
    if (!wanted)
        return true;
    if (wanted->isEmpty()
        && !wanted->load(QString::fromLatin1(catalogue), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(wanted))
        return false;
    texts.installed = wanted;
    return true;
}
