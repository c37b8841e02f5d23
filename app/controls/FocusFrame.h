#pragma once

#include <QColor>
#include <QRect>

class QImage;
class QPainter;
class QPalette;

// The frame a control with the keyboard focus shows: `width` pixels (logical) just inside
// `rect`, in one solid colour so that every pixel of it stands out from what it covers.
void paintFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour, int width = 2);

// The colour of such a frame over a face a style shades (gradients, bevel lines): the
// palette's highlight, made to stand out from every colour `under` shows where the frame
// lies, as well as any one colour can.
QColor focusFrameColourOver(const QImage& under, const QRect& rect, int width, const QPalette& palette);
