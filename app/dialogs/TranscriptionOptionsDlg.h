#pragma once
// The stored transcription settings: "Transcription Options" edits them, and
// the re-transcribe dialog shows the same choices (rhythm style, voices,
// overlaps, rests, ornaments) through CTranscriptionChoices.
#include <QWidget>

#include "app/shell/DialogWithHelp.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace KE {
class CTranscriptionOptions;
}

namespace CX {

class CAppSettings;

// The transcription choices shared by both dialogs.
class CTranscriptionChoices : public QWidget {
public:
    // Rests choice (0 quarter .. 3 keep all) from ticks and back.
    static int RestChoiceOfTicks(int ticks);
    static int TicksOfRestChoice(int choice);

    explicit CTranscriptionChoices(QWidget* parent = nullptr);

    // From the stored settings (the defaults when absent or no settings).
    void Load(CAppSettings* settings);
    // The choices into an options record; the style by its name.
    void Fill(KE::CTranscriptionOptions& options) const;
    // Writes the seven stored values.
    void Store(CAppSettings* settings) const;

    QString RhythmStyle() const;
    QComboBox* StyleCombo() const { return m_style; }
    QLabel* StyleDescription() const { return m_description; }
    QCheckBox* OverlapsBox() const { return m_overlaps; }
    QButtonGroup* Voices() const { return m_voices; }  // ids 0, 1
    QButtonGroup* Rests() const { return m_rests; }    // ids 0..3
    QCheckBox* GraceBox() const { return m_grace; }
    QCheckBox* TrillsBox() const { return m_trills; }
    QCheckBox* TremolosBox() const { return m_tremolos; }

private:
    void showDescription();

    QComboBox* m_style = nullptr;
    QLabel* m_description = nullptr;
    QCheckBox* m_overlaps = nullptr;
    QButtonGroup* m_voices = nullptr;
    QButtonGroup* m_rests = nullptr;
    QCheckBox* m_grace = nullptr;
    QCheckBox* m_trills = nullptr;
    QCheckBox* m_tremolos = nullptr;
};

class CTranscriptionOptionsDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1803;

    // Settings null: the program's.
    explicit CTranscriptionOptionsDlg(CAppSettings* settings = nullptr, QWidget* parent = nullptr);

    CTranscriptionChoices* Choices() const { return m_choices; }
    // The five recommendation switches, in the order of their settings:
    // split hands, LH/RH reversal, keyboard at top, guitar, solo staff.
    QCheckBox* Recommendation(int index) const { return m_recommend[index]; }
    QLineEdit* LyricLengthEdit() const { return m_lyricLength; }

    // Writes the settings; a lyric length that is not a number keeps the dialog.
    void accept() override;

private:
    CAppSettings* m_settings;
    CTranscriptionChoices* m_choices = nullptr;
    QCheckBox* m_recommend[5] = {};
    QLineEdit* m_lyricLength = nullptr;
};

}  // namespace CX
