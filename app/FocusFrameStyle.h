#pragma once

#include <QProxyStyle>

// The platform's style, with a focus one sees. Fusion marks a focused check box or button
// with a tint of the highlight (about 1.2:1), where this draws a solid frame in the palette's
// highlight, made to reach 3:1 against the window, when the style shows its own (once the
// keyboard has moved the focus); and a focused edit or extension box, whose border Fusion
// only turns blue (2.3:1), gets a ring of that colour inside the border as well.
class FocusFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

// Gives the application that style over the one it has, once.
void useFocusFrameStyle();
