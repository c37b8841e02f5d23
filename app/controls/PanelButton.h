#pragma once

#include <QLabel>

// A raised panel with a centred caption that acts as a button: a click with the left
// mouse button released over it emits clicked(). It never takes the keyboard focus; the
// keyboard and screen readers press it through click().
class PanelButton : public QLabel {
    Q_OBJECT
public:
    explicit PanelButton(QWidget* parent = nullptr);

    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};
