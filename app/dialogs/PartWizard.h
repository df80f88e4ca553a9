#pragma once
// The "Prepare Part Wizard": five pages that collect how a derived part is
// prepared (type, lyrics, melody, chord names, font sizes). It changes
// nothing in the song; the preparation reads Settings() after Finish and
// stores them with SaveTypeSettings. Each type keeps its own stored values.
#include <QString>
#include <QWizard>

#include <array>
#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class CSettingsStore;

namespace KE {
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;
class CChordStyleChooser;
class CTickSpin;

// What the wizard collects, as the preparation reads it.
struct SPartWizardSettings {
    enum EType { kSingAlong = 0, kEasyNotes = 1, kFakeBook = 2, kChordChart = 3, kCustom = 4, kLastUsed = 5 };
    int type = kSingAlong;  // -1 when none is chosen
    bool includeLyrics = true;
    KE::CTrack* lyricTrack = nullptr;
    // 0 melody only (accompaniment on a hidden staff), 1 both shown, 2 unsplit.
    int melodyOption = 0;
    KE::CTrack* melodyTrack = nullptr;
    // 0 transcribe now, 1 already transcribed, 2 skip and hide chord names.
    int chordNameOption = 0;
    // The style the chord step recognises with (a name of the chord-style list).
    QString chordStyle;
    std::vector<KE::CTrack*> analysedTracks;
    // Beat length in ticks; the chord step does not use it.
    int beat = 480;
    int fontNotes = 12, fontLyrics = 14, fontChordNames = 12, fontChordChart = 10;
};

class CPartWizard : public QWizard {
public:
    enum EPage { kTypePage = 2054, kMelodyPage = 2055, kLyricPage = 2056, kChordPage = 2057, kFontPage = 2058 };
    static constexpr int kHelpTopic = 2480;
    static constexpr int kMinFont = 6;
    static constexpr int kMaxFont = 40;
    static constexpr const char* kKaraokePrompt =
        "You have opened a Karaoke file with lyrics.  If you would like just the lyrics and melody notes to be "
        "displayed on the screen, choose the Sing-Along option below.  If you would like to view the accompaniment "
        "staves also, then click the 'Cancel' button.";
    static constexpr const char* kChosenPrompt =
        "You have already chosen the type of part to be prepared.  Hit the 'Next' button to go to step 2, "
        "unless you would like to prepare a different type of part instead.";

    // type 0..4, or kLastUsed for the stored PreparePart\PartType. The view
    // gives the style list's folder and opens the chord-style dialog; null
    // in tests that need neither.
    CPartWizard(KE::CSong& song, CCantrixView* view, int type, CSettingsStore& store, QWidget* parent = nullptr);
    ~CPartWizard() override;

    // The text above the type choices (karaoke, chosen type or none).
    void SetPrompt(const QString& text);

    // The per-type section name and its stored values (defaults when absent).
    static const char* SectionOf(int type);
    static SPartWizardSettings StoredSettings(const CSettingsStore& store, int type);
    // Reads the chosen type's stored values into the pages (Next of page 1).
    void LoadTypeSettings();
    // Writes the type's values and PreparePart\PartType (after Finish).
    void SaveTypeSettings();
    static void SaveTypeSettings(CSettingsStore& store, const SPartWizardSettings& settings);

    // The values read from the pages so far.
    const SPartWizardSettings& Settings() const { return m_settings; }

    // Beats offered on the chord page for the song's first meter, and the
    // index chosen among them.
    static std::vector<int> BeatList(int numerator, int denominator, int& chosen);

    // How the chord-style dialog is opened from page 4 ("Review or Edit
    // Chord Style"); answers the style it ended on, empty when cancelled.
    std::function<QString(const QString& current)> editChordStyle;

    // ---- widgets, for tests ----
    QButtonGroup* TypeGroup() const { return m_types; }
    QLabel* Prompt() const { return m_prompt; }
    QCheckBox* IncludeLyrics() const { return m_includeLyrics; }
    QComboBox* LyricCombo() const { return m_lyricCombo; }
    QLabel* NoLyricsNote() const { return m_noLyrics; }
    QButtonGroup* MelodyGroup() const { return m_melody; }
    QComboBox* MelodyCombo() const { return m_melodyCombo; }
    QLabel* ChordChartMelodyNote() const { return m_chartNote; }
    QButtonGroup* ChordGroup() const { return m_chordOption; }
    QListWidget* AnalysedList() const { return m_analysed; }
    CTickSpin* BeatSpin() const { return m_beat; }
    QComboBox* StyleCombo() const;
    QPushButton* AllStavesButton() const { return m_allStaves; }
    QPushButton* ViewedStavesButton() const { return m_viewedStaves; }
    std::array<QLineEdit*, 4> FontEdits() const { return m_fonts; }
    QLabel* ScoreFontsLabel() const { return m_scoreFontsLabel; }
    QLabel* ChartFontLabel() const { return m_chartFontLabel; }

    // QWizard checks a page only on Next: Back checks it too (the Back
    // button is rewired to this).
    void back();
    int nextId() const override;
    bool validateCurrentPage() override;
    // The buttons stay where they are from page to page.

protected:
    void showEvent(QShowEvent* event) override;

private:
    void skipChordsWhenNamed();
    class CPage;
    void buildTypePage();
    void buildLyricPage();
    void buildMelodyPage();
    void buildChordPage();
    void buildFontPage();
    // Page values into m_settings; false keeps the page.
    bool readPage(int id);
    void showSettings();
    void updateLyricControls();
    void updateMelodyControls();
    void updateChordControls();
    void updateFontControls();
    void listAllStaves();
    void listViewedStaves();
    void fillTrackCombo(QComboBox* combo, bool soundingOnly);
    void selectTrack(QComboBox* combo, KE::CTrack* track);

    KE::CSong& m_song;
    CCantrixView* m_view;
    CSettingsStore& m_store;
    bool m_sizeFixed = false;
    SPartWizardSettings m_settings;
    std::vector<int> m_beats;

    QLabel* m_prompt = nullptr;
    QButtonGroup* m_types = nullptr;
    QCheckBox* m_includeLyrics = nullptr;
    QComboBox* m_lyricCombo = nullptr;
    QLabel* m_noLyrics = nullptr;
    QLabel* m_lyricNote = nullptr;
    QLabel* m_lyricLabel = nullptr;
    QButtonGroup* m_melody = nullptr;
    QComboBox* m_melodyCombo = nullptr;
    QLabel* m_melodyLabel = nullptr;
    QLabel* m_chartNote = nullptr;
    QWidget* m_melodyGroupBox = nullptr;
    QButtonGroup* m_chordOption = nullptr;
    QListWidget* m_analysed = nullptr;
    CTickSpin* m_beat = nullptr;
    CChordStyleChooser* m_chooser = nullptr;
    QPushButton* m_reviewStyle = nullptr;
    QPushButton* m_allStaves = nullptr;
    QPushButton* m_viewedStaves = nullptr;
    std::array<QLineEdit*, 4> m_fonts{};
    QLabel* m_scoreFontsLabel = nullptr;
    QLabel* m_chartFontLabel = nullptr;
    std::array<QWidget*, 4> m_fontRows{};
};

}  // namespace CX
