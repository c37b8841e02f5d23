/*
 * Builds icons from PNG resources, one file per pixel size, so that Qt can choose a rendering
 * close to the size it paints. File paths are formed from a base name and a size, and a palette
 * only influences which base name is used.
 */
#include "app/Pictures.h"

#include "app/controls/PaletteColours.h"

#include <QLatin1StringView>
#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {
constexpr int ProgramIconSizes[] = {16, 22, 24, 32, 40, 48, 64, 128, 256};
}

QString designedPicturePath(const QString& name, int pixels)
{
    // The 32-pixel file carries no size: "CloseButton" gives "CloseButton.png" at 32 and
    // "CloseButton-48.png" at 48.
    const QString suffix = pixels == 32 ? QString() : QLatin1Char('-') + QString::number(pixels);
    return QStringLiteral(":/pictures/") + name + suffix + QStringLiteral(".png");
}

namespace {

template <std::size_t count> QIcon renderings(const QString& name, const int (&sizes)[count])
{
    QIcon icon;
    for (const int pixels : sizes)
        icon.addFile(designedPicturePath(name, pixels), QSize(pixels, pixels));
    return icon;
}

} // namespace

QIcon designedPicture(const QString& name)
{
    return renderings(name, DesignedPictureSizes);
}

QString designedPictureName(const QString& name, const QPalette& palette)
{
    const bool hasVariant = std::any_of(std::begin(PicturesWithDarkVariant), std::end(PicturesWithDarkVariant),
                                        [&name](const char* variant) { return name == QLatin1StringView(variant); });
    // A name outside the list comes back unchanged even on a dark palette, so no path to an
    // undrawn variant is formed. The suffix precedes the size, as in "CloseButton-dark-40.png".
    return hasVariant && isDarkPalette(palette) ? name + QStringLiteral("-dark") : name;
}

QIcon designedPicture(const QString& name, const QPalette& palette)
{
    // The palette is consulted only now; after a palette change the caller has to ask for the icon
    // again.
    return designedPicture(designedPictureName(name, palette));
}

QIcon messageErrorPicture()
{
    return renderings(QStringLiteral("MessageError"), MessagePictureSizes);
}

QIcon messageQuestionPicture()
{
    return renderings(QStringLiteral("MessageQuestion"), MessagePictureSizes);
}

// 32 and 40 pixels are the window's own pictures; the other sizes are the theme icons.
QString programIconPath(int pixels)
{
    if (pixels == 32 || pixels == 40)
        return designedPicturePath(QStringLiteral("Varnex"), pixels);
    return QStringLiteral(":/pictures/icons/Varnex-%1.png").arg(pixels);
}

QIcon programIcon()
{
    QIcon icon;
    for (const int pixels : ProgramIconSizes)
        icon.addFile(programIconPath(pixels), QSize(pixels, pixels));
    return icon;
}
