/*
 * Turns mouse and key events on a label into signals, passing them on to QLabel as well, except
 * for a key that counts as a click. A click needs a left press remembered in pressed_ and a left
 * release inside the label.
 */
#include "app/controls/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// Only the keyboard gives it the focus, so a mouse user never sees the focus frame.
LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    // Without tracking, moves would be reported only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    Q_EMIT mouseMoved();
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Decided before pressed_ is cleared below, and emitted only after QLabel has handled the
    // release.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        Q_EMIT clicked();
}

void LinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    Q_EMIT mouseLeft();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The keypad's Enter carries KeypadModifier; with Ctrl, Alt or Shift the key goes to
        // QLabel.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            Q_EMIT clicked();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle, hence one
    // less each way.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
