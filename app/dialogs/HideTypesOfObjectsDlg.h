#pragma once
// "Hide Types of Objects": hides lyrics, chord names, rehearsal marks and
// sound-change symbols in the current part or in every part, in one undo
// step "Hide Types of Objects".
#include "app/shell/CommandId.h"
#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QRadioButton;

namespace CX {

class CCantrixView;

class CHideTypesOfObjectsDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2011;
    // The end code when "Transcribe chord names" is checked: the view transcribes them next.
    static constexpr int kTranscribeChordNamesResult = CommandId::StaffTranscribeChordNames;

    explicit CHideTypesOfObjectsDlg(CCantrixView& view, QWidget* parent = nullptr);

    QCheckBox* LyricsBox() const { return m_lyrics; }
    QCheckBox* ChordNamesBox() const { return m_chordNames; }
    QCheckBox* RehearsalMarksBox() const { return m_rehearsalMarks; }
    QCheckBox* SoundChangesBox() const { return m_soundChanges; }
    QRadioButton* AllPartsRadio() const { return m_allParts; }
    QRadioButton* ThisPartRadio() const { return m_thisPart; }
    // Offered only while the song has no chord names.
    QCheckBox* TranscribeBox() const { return m_transcribe; }

    void accept() override;

private:
    CCantrixView& m_view;
    QCheckBox* m_lyrics = nullptr;
    QCheckBox* m_chordNames = nullptr;
    QCheckBox* m_rehearsalMarks = nullptr;
    QCheckBox* m_soundChanges = nullptr;
    QRadioButton* m_allParts = nullptr;
    QRadioButton* m_thisPart = nullptr;
    QCheckBox* m_transcribe = nullptr;
};

}  // namespace CX
