#pragma once

#include <QColor>
#include <QString>
#include <array>

#include "platform/core/Colorref.h"

class QPalette;
class QWidget;

namespace CX {

// The window's look made from two colours the user picks: a background
// colour for bars, menus and panes, and a button colour. Both become the
// main window's palette, which the application's theme style draws bars from.
class CColorTheme {
public:
    struct SPreset {
        const char* name;
        QRgb background;
        QRgb button;
    };
    static constexpr int kPresetCount = 10;
    // "Custom Color" first, then the named presets, in the chooser's order.
    static const std::array<SPreset, kPresetCount>& Presets();
    // The preset whose two colours both match; 0 ("Custom Color") for none.
    static int MatchPreset(const QColor& background, const QColor& button);

    static QColor FromColorRef(COLORREF c);
    static COLORREF ToColorRef(const QColor& c);

    CColorTheme() = default;
    CColorTheme(const QColor& background, const QColor& button) : m_background(background), m_button(button) {}

    void SetColors(const QColor& background, const QColor& button);
    const QColor& Background() const { return m_background; }
    const QColor& Button() const { return m_button; }

    // The given palette with the theme's colours in it.
    QPalette MakePalette(const QPalette& base) const;
    // Gives the window and everything in it the theme.
    void Apply(QWidget* window) const;

private:
    QColor m_background{140, 203, 233};
    QColor m_button{192, 219, 251};
};

}  // namespace CX
