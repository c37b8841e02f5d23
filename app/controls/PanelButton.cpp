/*
 * Makes a framed label act as a button, emitting clicked() when a left press is followed by a left
 * release inside it.
 */
#include "app/controls/PanelButton.h"

#include <QMouseEvent>
#include <utility>

PanelButton::PanelButton(QWidget* parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::NoFocus);
}

void PanelButton::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void PanelButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of whichever button ends the press, so a later one cannot click by itself.
    const bool wasPressed = std::exchange(pressed_, false);
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
