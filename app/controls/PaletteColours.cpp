/*
 * Picks link, list and focus colours from a palette by measuring contrast. The link and list
 * functions ask isDarkPalette first: a light palette gets a fixed or plain palette colour, a dark
 * one a colour passed through readableOn, as the focus frame is on either. readableOn measures
 * with contrastRatio and blends towards white or black only as far as needed. Nothing is kept
 * between calls.
 */
#include "app/controls/PaletteColours.h"

#include <algorithm>
#include <cmath>

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double share)
{
    const auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                            static_cast<float>(channel(from.greenF(), to.greenF())),
                            static_cast<float>(channel(from.blueF(), to.blueF())));
}

} // namespace

bool isDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter, and 0.05
    // keeps the division defined for black: black and white give 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& background, double minimum)
{
    const QColor colour = wanted.toRgb();
    if (contrastRatio(colour, background) >= minimum)
        return colour;
    // At 0.18 the two are nearly even: white gives 1.05 / 0.23, about 4.57, and black 0.23 / 0.05
    // = 4.6.
    const QColor extreme = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // Contrast grows steadily on the way to the extreme: halve the step to the least mix.
    double enough = 1.0;
    double tooLittle = 0.0;
    // `enough` is a share that passed, or still 1.0: when even the extreme misses `minimum`, the
    // extreme itself comes back. Sixteen halvings leave a gap of 1/65536, finer than an 8-bit
    // channel.
    for (int step = 0; step < 16; ++step) {
        const double share = (enough + tooLittle) / 2;
        if (contrastRatio(mixed(colour, extreme, share), background) >= minimum)
            enough = share;
        else
            tooLittle = share;
    }
    return mixed(colour, extreme, enough);
}

QColor designedLinkColour(const QPalette& palette)
{
    if (!isDarkPalette(palette))
        return QColor(0, 0, 255);
    return readableOn(palette.color(QPalette::Link), palette.color(QPalette::Window));
}

QColor hoveredLinkColour(const QPalette& palette)
{
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    if (!isDarkPalette(palette))
        return highlight;
    return readableOn(highlight, palette.color(QPalette::Window));
}

QColor focusFrameColour(const QPalette& palette, const QColor& background, double aim)
{
    return readableOn(palette.color(QPalette::Active, QPalette::Highlight), background, aim);
}

ListColours listColours(const QPalette& palette)
{
    if (!isDarkPalette(palette))
        return {QColor(Qt::white), QColor(Qt::black)};
    const QColor base = palette.color(QPalette::Base);
    return {base, readableOn(palette.color(QPalette::Text), base)};
}
