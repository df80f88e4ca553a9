#pragma once
// CThemeStyle: the application's style with the colour theme's bars drawn
// over it. Bars take a gradient of the window colour, the menu bar is flat,
// and a tool button in a bar shows the button colour when hovered and a
// darker one when pressed or checked. Every colour comes from the widget's
// palette (CColorTheme puts the theme there), so a new theme needs no new
// style. A style sheet did this before; it polished every widget of the
// window through the style sheet engine, at megabytes and milliseconds per
// start.
#include <QProxyStyle>

namespace CX {

class CThemeStyle : public QProxyStyle {
public:
    // Over a fresh copy of the given style (the application's when null).
    explicit CThemeStyle(QStyle* base = nullptr);

    // Makes the application draw with a theme style, once; later calls keep it.
    static void Install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget = nullptr) const override;
};

}  // namespace CX
