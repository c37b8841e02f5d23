#include "Pictures.h"

namespace {
constexpr int ProgramIconSizes[] = {16, 22, 24, 32, 40, 48, 64, 128, 256};
}

QString designedPicturePath(const QString& name, int pixels)
{
    const QString suffix = pixels == 32 ? QString() : QLatin1Char('-') + QString::number(pixels);
    return QStringLiteral(":/pictures/") + name + suffix + QStringLiteral(".png");
}

QIcon designedPicture(const QString& name)
{
    QIcon icon;
    for (const int pixels : DesignedPictureSizes)
        icon.addFile(designedPicturePath(name, pixels), QSize(pixels, pixels));
    return icon;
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
