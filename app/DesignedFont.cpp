/*
 * Registers the substitutes once, on the first call and before any font that needs them is built;
 * later calls only build the font.
 */
#include "app/DesignedFont.h"

#include <QString>
#include <QStringList>

QFont designedFont(int pixelSize)
{
    static const bool substituted = [] {
        QFont::insertSubstitutions(
            QStringLiteral("MS Sans Serif"),
            {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    return font;
}
