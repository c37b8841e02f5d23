#pragma once

#include <QIcon>
#include <QString>

class QPalette;

// The pixel sizes a 32x32 picture is drawn at: 100 %, 125 %, 150 % and 200 %.
inline constexpr int DesignedPictureSizes[] = {32, 40, 48, 64};

// A 32x32 button picture with a rendering of its drawing for each usual screen scale, so
// that it stays sharp at 125 %, 150 % and 200 % instead of being a 32-pixel bitmap blown
// up. `name` is the picture's base name.
QIcon designedPicture(const QString& name);
QString designedPicturePath(const QString& name, int pixels);
// The picture for a palette: on a dark one, the variant drawn for dark buttons where there
// is one ("CloseButton-dark"), so that no part of it melts into the button.
QString designedPictureName(const QString& name, const QPalette& palette);
QIcon designedPicture(const QString& name, const QPalette& palette);
inline constexpr const char* PicturesWithDarkVariant[] = {"CloseButton"};

// The message boxes' error and question pictures, for where the icon theme has none: at
// the button pictures' sizes and at those of 48 pixels (the size some styles give them).
inline constexpr int MessagePictureSizes[] = {32, 40, 48, 60, 64, 72, 96};
QIcon messageErrorPicture();
QIcon messageQuestionPicture();

// The program icon of the windows: the same renderings, and the theme's sizes from 16 to
// 256 pixels for the window manager's title bars and switchers.
QIcon programIcon();
QString programIconPath(int pixels);
