#pragma once

#include <QColor>
#include <QPalette>

// The windows keep their designed colours on a light palette. On a dark one (a desktop's
// dark theme) pure blue on near-black and a white list in a dark window would be unreadable,
// so the colours come from the palette instead, made readable where the palette falls short.

// A palette whose window is darker than its text.
bool isDarkPalette(const QPalette& palette);

// The contrast ratio of two colours as WCAG defines it, from 1 (same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The smallest contrast the program's texts keep against their background.
inline constexpr double ReadableContrast = 4.5;
// What a derived colour aims at: smoothed edges of small text paint a little less than the
// colour itself.
inline constexpr double DerivedContrast = 5.0;

// `wanted`, or the nearest colour towards white (on a dark background) or black (on a light
// one) that reaches `minimum` against `background`.
QColor readableOn(const QColor& wanted, const QColor& background, double minimum = DerivedContrast);

// The about box's title and home-page link: pure blue, or the palette's link colour.
QColor designedLinkColour(const QPalette& palette);
// The link under the mouse: the palette's highlight colour, kept readable on a dark window.
QColor hoveredLinkColour(const QPalette& palette);

// What a focus frame keeps against the look it replaces.
inline constexpr double FocusContrast = 3.0;
// A focus frame over `background`: the palette's highlight, made to reach `aim` against it
// where it falls short. Over a face a style shades, aim higher than over a plain colour.
QColor focusFrameColour(const QPalette& palette, const QColor& background, double aim = 3.5);

// The result list: black on white, or the palette's text on its base.
struct ListColours {
    QColor base;
    QColor text;
};
ListColours listColours(const QPalette& palette);
