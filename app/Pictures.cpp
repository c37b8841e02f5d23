#include "Pictures.h"

QString designedPicturePath(const QString& name, int pixels)
{
    const QString suffix = pixels == 32 ? QString() : QLatin1Char('-') + QString::number(pixels);
    return QStringLiteral(":/pictures/") + name + suffix + QStringLiteral(".png");
}

QIcon designedPicture(const QString& name)
{
    QIcon icon;
    for (const int pixels : designedPictureSizes)
        icon.addFile(designedPicturePath(name, pixels), QSize(pixels, pixels));
    return icon;
}
