#pragma once

#include <QPushButton>

// A push button that shows the keyboard focus however it got it, with a frame in the
// palette's highlight inside its face: styles such as Fusion mark a button's focus only
// after a Tab, and then faintly, so the about box's Close button looked the same with the
// focus as without.
class FramedFocusButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor frameColour() const;
    QRect frameRect() const;
};
