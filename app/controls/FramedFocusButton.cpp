#include "app/controls/FramedFocusButton.h"

#include "app/controls/PaletteColours.h"
#include "app/controls/FocusFrame.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
constexpr int frameInset = 3;
constexpr int frameWidth = 2;
} // namespace

void FramedFocusButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    paintFocusFrame(painter, frameRect(), frameColour(), frameWidth);
}

// Styles shade a button's face (Fusion's is a gradient, and lighter than the palette's
// button colour on a dark palette), so the frame is made to stand out from the face as the
// style paints it where the frame lies, at its least favourable point.
QColor FramedFocusButton::frameColour() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_HasFocus;
    QImage face(size(), QImage::Format_RGB32);
    face.fill(palette().color(QPalette::Window));
    {
        QPainter facePainter(&face);
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &facePainter, this);
    }
    return focusFrameColourOver(face, frameRect(), frameWidth, palette());
}

QRect FramedFocusButton::frameRect() const
{
    return rect().adjusted(frameInset, frameInset, -frameInset, -frameInset);
}
