#pragma once
// "Playback Highlighting Options": how playback shows on the score (notes,
// beat cursor, lyrics ahead of time) and the three colours, kept as program
// settings.
#include <QColor>

#include <array>
#include <functional>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;

namespace CX {

class CAppSettings;
class CTickSpin;

class CActiveHighlightingDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1737;
    enum ESwatch { kNoteSwatch = 0, kCursorSwatch = 1, kLyricsSwatch = 2, kSwatchCount = 3 };

    CActiveHighlightingDlg(CAppSettings& settings, QWidget* parent = nullptr);

    // Opens the colour chooser on a swatch's colour; the dialog's own answer
    // unless set (tests answer in its place).
    void PickColor(int swatch);
    std::function<bool(QColor& color)> chooseColor;

    QColor Color(int swatch) const { return m_colors[size_t(swatch)]; }
    int Anticipation() const;
    CTickSpin* AnticipationSpin() const { return m_spin; }
    QCheckBox* NotesBox() const { return m_notes; }
    QCheckBox* CursorBox() const { return m_cursor; }
    QCheckBox* LyricsBox() const { return m_lyrics; }
    QWidget* Swatch(int swatch) const { return m_swatches[size_t(swatch)]; }

    void accept() override;

private:
    CAppSettings& m_settings;
    std::array<QColor, kSwatchCount> m_colors;
    std::array<QWidget*, kSwatchCount> m_swatches{};
    CTickSpin* m_spin = nullptr;
    QCheckBox* m_notes = nullptr;
    QCheckBox* m_cursor = nullptr;
    QCheckBox* m_lyrics = nullptr;
};

}  // namespace CX
