/*
 * Paints focus marks over, or in place of, what the base style draws, in colours worked out from
 * the palette. A focused line edit or combo box is painted by the base style first and then gets a
 * ring inside its border; the separate focus rectangle is replaced outright. A QApplication must
 * exist before useFocusFrameStyle is called.
 */
#include "app/FocusFrameStyle.h"

#include "app/controls/PaletteColours.h"
#include "app/controls/FocusFrame.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOption>

namespace {

// Inside the border of a focused edit, over its base.
void paintFieldFocus(const QStyleOption* option, QPainter* painter, const QColor& colour)
{
    painter->save();
    paintFocusFrame(*painter, option->rect.adjusted(1, 1, -1, -1), colour, 1);
    painter->restore();
}

} // namespace

void FocusFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    if (element == PE_PanelLineEdit) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // An edit without a frame has line width 0, so there is no border to put a ring inside.
        if (frame && frame->lineWidth > 0 && (option->state & State_HasFocus))
            paintFieldFocus(option, painter, focusFrameColour(option->palette, option->palette.color(QPalette::Base)));
        return;
    }
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Nothing at all is painted here until the keyboard has moved the focus, not even the base
    // style's rectangle.
    if (!(option->state & State_KeyboardFocusChange))
        return;
    const QColor behind = option->palette.color(QPalette::Window);
    painter->save();
    paintFocusFrame(*painter, option->rect, focusFrameColour(option->palette, behind), 1);
    painter->restore();
}

void FocusFrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                         const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ComboBox || !(option->state & State_HasFocus))
        return;
    // The ring also crosses the arrow button, whose face and bevel the style shades: it is
    // made to stand out from the box as painted without the focus.
    const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (!box)
        return;
    // A copy, because the caller's option is const. Its rectangle moves to the image's origin: a
    // 120x24 box at (30, 5) is painted at (0, 0).
    QStyleOptionComboBox unfocused = *box;
    unfocused.state &= ~State_HasFocus;
    unfocused.rect = QRect(QPoint(0, 0), option->rect.size());
    QImage under(option->rect.size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and the style need not cover them all.
    under.fill(option->palette.color(QPalette::Window));
    {
        // The block ends this painter before the image's colours are read.
        QPainter underPainter(&under);
        QProxyStyle::drawComplexControl(control, &unfocused, &underPainter, widget);
    }
    // The same inset as in paintFieldFocus, so that the colour is measured where the ring will
    // lie; change both together.
    const QRect ring = unfocused.rect.adjusted(1, 1, -1, -1);
    paintFieldFocus(option, painter, focusFrameColourOver(under, ring, 1, option->palette));
}

void useFocusFrameStyle()
{
    // Passed by name, not by pointer: setStyle deletes the application's previous style, so
    // wrapping that object would leave a dangling base.
    if (!qobject_cast<FocusFrameStyle*>(QApplication::style()))
        QApplication::setStyle(new FocusFrameStyle(QApplication::style()->name())); // owned by the application
}
