/*
 * Holds the choices of two dialogs as plain members beside the widgets that edit them. The
 * constructor sets the presets, accept moves the widget states into the members, and the opener
 * then reads the getters. Before OK the getters therefore return presets, not what the user has
 * picked so far. Songs, parts and tracks are borrowed and must outlive the dialog's use of them.
 */
#pragma once
// Two one-page part dialogs that only collect choices: the sing-along (or
// karaoke) part's lyrics and melody staves and point size, and "Prepare Easy
// Notes" with its staves and the beat chord names are aligned on.
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace KE {
class CSong;
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CTickSpin;

// Serves both templates below; the id passed to the constructor picks the wording.
class CSingAlongDlg : public CDialogWithHelp {
public:
    static constexpr int kSingAlongTemplate = 429;
    static constexpr int kKaraokeTemplate = 1739;
    // Both limits are handed to the field check in accept.
    static constexpr int kMinPointSize = 6;
    static constexpr int kMaxPointSize = 36;

    // The lyrics track must be given; `kept` is held for the opener.
    CSingAlongDlg(int templateId, int kept, KE::CStaffArrangement& part, KE::CTrack* lyricTrack,
                  QWidget* parent = nullptr);

    // Until OK this is the track passed to the constructor, and MelodyTrack() is the one the part
    // found for it.
    KE::CTrack* LyricTrack() const { return m_lyricTrack; }
    KE::CTrack* MelodyTrack() const { return m_melodyTrack; }
    bool NumberEveryFifthMeasure() const { return m_numbering; }
    int PointSize() const { return m_pointSize; }
    int Kept() const { return m_kept; }

    QComboBox* LyricCombo() const { return m_lyrics; }
    QComboBox* MelodyCombo() const { return m_melody; }
    QLineEdit* PointSizeEdit() const { return m_size; }
    QCheckBox* NumberingCheck() const { return m_numberingCheck; }

    void accept() override;

private:
    KE::CTrack* m_lyricTrack;
    KE::CTrack* m_melodyTrack = nullptr;
    bool m_numbering = false;
    int m_pointSize = 12;
    // Not used by the dialog itself; it only comes back through Kept().
    int m_kept;
    // The widgets are created with the dialog as parent, so Qt deletes them with it.
    QComboBox* m_lyrics;
    QComboBox* m_melody;
    QLineEdit* m_size;
    QCheckBox* m_numberingCheck;
};

// Works without a part or a lyric track; only the preselection is poorer then.
class CSimpleNoteDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2049;

    CSimpleNoteDlg(KE::CSong& song, KE::CStaffArrangement* part, KE::CTrack* lyricTrack, QWidget* parent = nullptr);

    KE::CTrack* LyricTrack() const { return m_lyricTrack; }
    KE::CTrack* MelodyTrack() const { return m_melodyTrack; }
    // Filled by accept, so empty until OK, and possibly after it.
    const std::vector<KE::CTrack*>& AnalysedTracks() const { return m_analysed; }
    bool DisplayLyrics() const { return m_displayLyrics; }
    bool DisplayChordNames() const { return m_displayChords; }
    int Alignment() const { return m_alignment; }
    const std::vector<int>& Alignments() const { return m_alignments; }

    QListWidget* StavesList() const { return m_staves; }
    CTickSpin* BeatSpin() const { return m_spin; }
    QComboBox* LyricCombo() const { return m_lyrics; }
    QComboBox* MelodyCombo() const { return m_melody; }
    QPushButton* AllStavesButton() const { return m_all; }
    QPushButton* ViewedStavesButton() const { return m_viewed; }

    // Each of these two replaces all rows of the staves list, including the user's selection.
    void ListAllStaves();
    void ListViewedStaves();
    void accept() override;

private:
    KE::CSong& m_song;
    // May be null, so it is tested before each use.
    KE::CStaffArrangement* m_part;
    KE::CTrack* m_lyricTrack;
    KE::CTrack* m_melodyTrack = nullptr;
    std::vector<KE::CTrack*> m_analysed;
    std::vector<int> m_alignments;
    // Replaced in the constructor by the preset entry of m_alignments.
    int m_alignment = 480;
    bool m_displayLyrics = true;
    bool m_displayChords = true;
    QListWidget* m_staves;
    CTickSpin* m_spin;
    QComboBox* m_melody;
    QComboBox* m_lyrics;
    QCheckBox* m_lyricsCheck;
    QCheckBox* m_chordsCheck;
    QPushButton* m_all;
    QPushButton* m_viewed;
};

}  // namespace CX
