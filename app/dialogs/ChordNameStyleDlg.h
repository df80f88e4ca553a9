#pragma once
// "Chord Name Styles": how minor, diminished 7th, half-diminished,
// augmented and major 7th chords are written. OK sets the choices on the
// song as one undoable edit; the program's defaults can be saved and
// restored.
#include <array>
#include <vector>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/chords/ChordNameDisplayOptions.h"

class QButtonGroup;
class QRadioButton;

namespace CX {

class CAppSettings;
class CCantrixView;

class CChordNameStyleDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1731;

    // A song with chord symbols starts from its own choices, any other from
    // the stored defaults (settings may be null: all 0).
    CChordNameStyleDlg(CCantrixView& view, CAppSettings* settings, QWidget* parent = nullptr);

    const KE::CChordNameDisplayOptions& Options() const { return m_options; }
    void ShowValues();
    void TakeValues();
    void OnSaveAsDefault();
    void OnRestoreDefault();
    void accept() override;

    // The buttons of a choice (0 minor .. 4 major 7th) in order.
    const std::vector<QRadioButton*>& Buttons(int choice) const { return m_buttons[size_t(choice)]; }

private:
    CCantrixView& m_view;
    CAppSettings* m_settings;
    KE::CChordNameDisplayOptions m_options;
    std::array<std::vector<QRadioButton*>, 5> m_buttons;
};

}  // namespace CX
