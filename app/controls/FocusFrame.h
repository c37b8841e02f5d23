#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// The frame a control with the keyboard focus shows: `width` pixels (logical) just inside
// `rect`, in one solid colour so that every pixel of it stands out from what it covers.
void paintFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour, int width = 2);
