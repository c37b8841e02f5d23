#include "app/controls/FocusFrame.h"

#include <QPainter>

void paintFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour, int width)
{
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(QRect(rect.left(), rect.top(), w, width), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, w, width), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), width, h), colour);
    painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, h), colour);
}
