#pragma once
// "Fake Book Lead Sheet": the choices for a lead sheet of a song: the melody
// staff, the lyrics staff, a chord style, the staves analysed for chord
// names and the note value chord names align on. It ends with
// kReviewStyleResult when the user asks to review the chord style first.
#include <QString>

#include <vector>

#include "app/shell/DialogWithHelp.h"

class QComboBox;
class QListWidget;
class QSpinBox;

namespace KE {
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CMusicPicture;

class CFakeBookDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 474;
    static constexpr int kReviewStyleResult = 1820;

    // `lyrics` (may be null) is selected in the lyrics combo.
    CFakeBookDlg(KE::CSong& song, KE::CTrack* lyrics, QWidget* parent = nullptr);

    // The alignment values the song's first meter offers, and the chosen one.
    const std::vector<long>& AlignmentValues() const { return m_values; }
    long Alignment() const { return m_alignment; }
    KE::CTrack* LyricsTrack() const { return m_lyrics; }
    KE::CTrack* MelodyTrack() const { return m_melody; }
    const std::vector<KE::CTrack*>& AnalysisTracks() const { return m_analysis; }
    QString ChordStyleName() const { return m_style; }

    void FillStaves(bool all);
    QComboBox* StyleCombo() const { return m_styleCombo; }
    QComboBox* MelodyCombo() const { return m_melodyCombo; }
    QComboBox* LyricsCombo() const { return m_lyricsCombo; }
    QListWidget* StaffList() const { return m_list; }
    QSpinBox* Spin() const { return m_spin; }

    void accept() override;
    void OnReviewStyle();

private:
    KE::CSong& m_song;
    KE::CTrack* m_lyrics;
    KE::CTrack* m_melody = nullptr;
    std::vector<KE::CTrack*> m_analysis;
    QListWidget* m_list = nullptr;
    QComboBox* m_styleCombo = nullptr;
    CMusicPicture* m_picture = nullptr;
    QSpinBox* m_spin = nullptr;
    QComboBox* m_melodyCombo = nullptr;
    QComboBox* m_lyricsCombo = nullptr;
    QString m_style;
    std::vector<long> m_values;
    long m_alignment = 480;
};

}  // namespace CX
