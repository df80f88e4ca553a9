/*
 * Turns a pair of colours, background and button, into a Qt palette and puts it on a window. The
 * pair can be matched against a table of presets or converted to and from packed COLORREF values.
 * Apply builds a fresh palette through MakePalette each time it runs, so after SetColors nothing
 * changes on screen until Apply is called again.
 */
#include "app/shell/ColorTheme.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "app/shell/ThemeStyle.h"

namespace CX {

// Row order matters: MatchPreset returns a row number and keeps row 0 for "no match".
const std::array<CColorTheme::SPreset, CColorTheme::kPresetCount>& CColorTheme::Presets() {
    static const std::array<SPreset, kPresetCount> presets = {{
        {"Custom Color", qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {"Blue Clouds", qRgb(148, 203, 228), qRgb(246, 247, 248)},
        {"Blue Skies", qRgb(140, 203, 233), qRgb(192, 219, 251)},
        {"Frosty Blue", qRgb(53, 156, 214), qRgb(192, 219, 251)},
        {"Water and Earth", qRgb(74, 168, 229), qRgb(232, 217, 191)},
        {"Sea and Clouds", qRgb(148, 228, 203), qRgb(246, 247, 248)},
        {"Meadow Green", qRgb(173, 217, 172), qRgb(226, 245, 225)},
        {"Forest and Sky", qRgb(151, 214, 173), qRgb(204, 228, 235)},
        {"Earth and Sky", qRgb(228, 203, 148), qRgb(246, 247, 248)},
        {"Steel Gray", qRgb(193, 195, 195), qRgb(245, 248, 248)},
    }};
    return presets;
}

// Both colours must match exactly: (148, 203, 228) with (246, 247, 248) gives 1, but one step off
// in either gives 0.
int CColorTheme::MatchPreset(const QColor& background, const QColor& button) {
    const auto& presets = Presets();
    for (int i = 1; i < kPresetCount; ++i)
        if (background.rgb() == presets[size_t(i)].background && button.rgb() == presets[size_t(i)].button) return i;
    return 0;
}

// Red sits in the low byte: 0x00E9CB8C gives red 140, green 203, blue 233.
QColor CColorTheme::FromColorRef(COLORREF c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

COLORREF CColorTheme::ToColorRef(const QColor& c) {
    return COLORREF(c.red()) | (COLORREF(c.green()) << 8) | (COLORREF(c.blue()) << 16);
}

void CColorTheme::SetColors(const QColor& background, const QColor& button) {
    m_background = background;
    m_button = button;
}

QPalette CColorTheme::MakePalette(const QPalette& base) const {
    QPalette pal = base;
    // Text stays readable on a dark choice.
    const QColor text = m_background.lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black);
    // Judged apart from the background, so a dark bar can carry white text while its pale buttons
    // carry black.
    const QColor buttonText = m_button.lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, m_background);
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::Button, m_button);
        pal.setColor(group, QPalette::ButtonText, buttonText);
        pal.setColor(group, QPalette::Light, m_button.lighter(130));
        pal.setColor(group, QPalette::Midlight, m_button.lighter(110));
        pal.setColor(group, QPalette::Mid, m_background.darker(130));
        pal.setColor(group, QPalette::Dark, m_background.darker(160));
    }
    // The other disabled roles, text among them, keep the base palette's colours.
    pal.setColor(QPalette::Disabled, QPalette::Window, m_background);
    pal.setColor(QPalette::Disabled, QPalette::Button, m_button);
    return pal;
}

void CColorTheme::Apply(QWidget* window) const {
    if (!window) return;
    CThemeStyle::Install();
    // Starts from the application's palette, not the window's own, so one theme does not build on
    // the last.
    window->setPalette(MakePalette(QApplication::palette()));
    window->update();
}

}  // namespace CX
