#pragma once

#include <QLabel>

// A raised panel with a centred caption that acts as a button: a click with the left
// mouse button released over it emits clicked(). It never takes the keyboard focus.
class PanelButton : public QLabel {
    Q_OBJECT
public:
    explicit PanelButton(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};
