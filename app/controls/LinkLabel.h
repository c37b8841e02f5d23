#pragma once

#include <QLabel>

// A label that reports the mouse: moves over it, leaving it, and clicks (press and release
// of the left button over it). It can be reached with Tab; Enter or Space then count as a
// click, and a dotted frame marks it while it has the focus.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // The address the link opens, for screen readers; the label shows what it is given.
    void setAddress(const QString& address) { address_ = address; }
    const QString& address() const { return address_; }
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();
    void mouseMoved();
    void mouseLeft();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed_ = false;
    QString address_;
};
