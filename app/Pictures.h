#pragma once

#include <QIcon>
#include <QString>

// A 32x32 picture of the window (a button picture or the program icon) with a rendering of
// its drawing for each usual screen scale, so that it stays sharp at 125 %, 150 % and 200 %
// instead of being a 32-pixel bitmap blown up. `name` is the picture's base name.
QIcon designedPicture(const QString& name);

// The pixel sizes a 32x32 picture is drawn at: 100 %, 125 %, 150 % and 200 %.
inline constexpr int designedPictureSizes[] = {32, 40, 48, 64};

// The resource that holds a picture at a pixel size.
QString designedPicturePath(const QString& name, int pixels);
