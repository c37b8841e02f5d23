#include "app/FocusFrameStyle.h"

#include "app/PaletteColours.h"
#include "app/controls/FocusFrame.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

void FocusFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (!(option->state & State_KeyboardFocusChange))
        return;
    const QColor behind = option->palette.color(QPalette::Window);
    painter->save();
    paintFocusFrame(*painter, option->rect, focusFrameColour(option->palette, behind), 1);
    painter->restore();
}

void useFocusFrameStyle()
{
    if (!qobject_cast<FocusFrameStyle*>(QApplication::style()))
        QApplication::setStyle(new FocusFrameStyle(QApplication::style()->name())); // owned by the application
}
