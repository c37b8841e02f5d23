#pragma once

#include <QLabel>

// A label that reports the mouse: moves over it, leaving it, and clicks (press and release
// of the left button over it).
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();
    void mouseMoved();
    void mouseLeft();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool pressed_ = false;
};
