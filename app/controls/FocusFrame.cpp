/*
 * Draws a focus frame inside a rectangle and chooses a colour for it that stands out from the
 * pixels it will cover. Give both functions the same rectangle and width, or the colour is judged
 * against pixels the frame does not touch.
 */
#include "app/controls/FocusFrame.h"

#include "app/controls/PaletteColours.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <algorithm>

void paintFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour, int width)
{
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(QRect(rect.left(), rect.top(), w, width), colour);
    // QRect's bottom() is the last row inside, hence the + 1: with top 0, height 20 and width 2
    // the strip starts at 18 and fills rows 18 and 19.
    painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, w, width), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), width, h), colour);
    painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, h), colour);
}

QColor focusFrameColourOver(const QImage& under, const QRect& rect, int width, const QPalette& palette)
{
    QSet<QRgb> covered;
    const QRect inner = rect.adjusted(width, width, -width, -width);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (under.valid(x, y) && !inner.contains(x, y))
                covered.insert(under.pixel(x, y) | 0xff000000u);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    // Nothing is covered when the image does not reach the band.
    if (covered.isEmpty())
        return highlight;
    const auto leastAgainst = [&covered](const QColor& colour) {
        double least = 21;
        for (const QRgb pixel : covered)
            least = std::min(least, contrastRatio(colour, QColor(pixel)));
        return least;
    };
    // Each covered colour in turn as the one to stand out from; the best of those holds.
    QColor best = highlight;
    double bestLeast = leastAgainst(highlight);
    for (const QRgb pixel : covered) {
        const QColor candidate = focusFrameColour(palette, QColor(pixel));
        const double least = leastAgainst(candidate);
        // A candidate counts by its worst contrast: 3.2 beats a highlight at 1.5, while a tie
        // keeps the highlight.
        if (least > bestLeast) {
            best = candidate;
            bestLeast = least;
        }
    }
    return best;
}
