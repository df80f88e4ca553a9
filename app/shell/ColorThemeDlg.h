#pragma once

#include <QColor>
#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

namespace CX {

// Picks the theme's two colours, directly or from the named presets, and
// shows every change at once on the window.
class CColorThemeDlg : public QDialog {
public:
    // `apply` shows a pair of colours on the window; `store` keeps them.
    using ApplyFn = std::function<void(const QColor& background, const QColor& button)>;

    CColorThemeDlg(const QColor& background, const QColor& button, ApplyFn apply, ApplyFn store,
                   QWidget* parent = nullptr);

    QColor Background() const { return m_background; }
    QColor Button() const { return m_button; }
    QComboBox* PresetCombo() const { return m_presets; }
    QPushButton* BackgroundButton() const { return m_backgroundButton; }
    QPushButton* ButtonColorButton() const { return m_buttonButton; }

    // A colour control reports a new colour (0 background, 1 button).
    void OnColorChanged(int which, const QColor& color);
    void OnPresetChosen(int index);

    void accept() override;
    void reject() override;

private:
    void ShowColors();
    void SelectMatchingPreset();
    void PickColor(int which);

    QColor m_background;
    QColor m_button;
    const QColor m_startBackground;
    const QColor m_startButton;
    ApplyFn m_apply;
    ApplyFn m_store;
    QComboBox* m_presets = nullptr;
    QPushButton* m_backgroundButton = nullptr;
    QPushButton* m_buttonButton = nullptr;
};

}  // namespace CX
