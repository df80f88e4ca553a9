#pragma once
// The dialogs the score view's staff, split, measure and font commands open.
// The dialogs themselves come later; until then each is a function the
// program or a test supplies, and an unset one counts as cancelled.
#include <QPoint>
#include <QString>

class QWidget;

#include <functional>
#include <string>
#include <vector>

namespace KE {
class CSong;
class CStaffArrangement;
class CTrack;
class CDrumKitLookup;
class CImportFixUp;
class CTranscriptionOptions;
class CLocation;
}  // namespace KE

namespace CX {

class CCantrixView;

// What the resting-staves options dialog shows and returns.
struct SRestingStavesOptions {
    bool hide = false;            // the song leaves resting staves out
    int autoShowNewMeasures = 0;  // "AutoShowEmptyStavesForNewMeasures"
    int option2 = 0;              // "HideEmptyStavesOpt2"
    bool relayout = false;        // out: the song must be laid out again
};

// What the font size and spacing dialog shows and returns.
struct SFontSizeAndSpacing {
    int fontSize = 0;   // tenths of a point
    int stretch = 100;  // percent of the standard spacing, 25..300
    int staffGap = 0;   // stored units (sixteenths of a quarter staff space)
    int systemGap = 0;
    std::vector<KE::CStaffArrangement*> parts;  // parts to apply to; empty: the current part
    bool fontSetup = false;                     // closed with "Font Setup..."
    bool scaleOthers = true;                    // the part's other font sizes follow the default's
};

// What the pitch-names-in-note-heads dialog shows and returns.
struct SEasyNotes {
    std::vector<KE::CTrack*> tracks;  // staves with pitch names in their note heads
    int style = 1;                    // the names' style (from 1)
    // "Show accidentals in parentheses that are not normally displayed".
    bool parenthesizedAccidentals = true;
};

struct CViewCommandDialogs {
    // Chooses staves among the shown ones; `several` allows more than one.
    std::function<bool(const QString& title, bool several, KE::CTrack* preselected, std::vector<KE::CTrack*>& chosen)>
        selectTracks;
    // The staves to merge (preselected filled in) and the new staff's names.
    std::function<bool(std::vector<KE::CTrack*>& chosen, std::string& name, std::string& shortName)> mergeTracks;
    // First and last measure index.
    std::function<bool(int& first, int& last)> deleteMeasures;
    // The tracks to transcribe again and the options of the run.
    std::function<bool(std::vector<KE::CTrack*>& tracks, KE::CTranscriptionOptions& options)> retranscribe;
    // First and last shown measure, as measure numbers.
    std::function<bool(int& first, int& last)> viewMeasureRange;
    std::function<bool(SFontSizeAndSpacing& values)> fontSizeAndSpacing;
    std::function<void()> fontStyles;
    std::function<void(bool actualPitches)> transposeWizard;
    // The staves to show; the others are hidden.
    std::function<bool(std::vector<KE::CTrack*>& shown)> showAndHideStaves;
    // Drops the fix-ups the user does not want.
    std::function<bool(std::vector<KE::CImportFixUp>& list)> importFixUps;
    // The parts that take the current part's format.
    std::function<bool(std::vector<KE::CStaffArrangement*>& parts)> copyFormatting;
    // The staves whose lyrics are hidden (the others show theirs).
    std::function<bool(std::vector<KE::CTrack*>& tracks)> hideLyrics;
    // The staves with pitch names in their note heads and how they show.
    std::function<bool(SEasyNotes& values)> easyNotes;
    // A song file to take the part's format from; empty: cancelled.
    std::function<QString()> templateFile;
    // The drum kits of the MIDI set-up; unset: the current configuration's.
    std::function<KE::CDrumKitLookup*()> drumKits;
    // The staff menu at a device point (opened with S + click).
    std::function<void(QPoint at)> staffMenu;

    // ---- dialogs that make their own edit on the view's song ----
    // Hidden object types; answers the dialog's end code (StaffTranscribeChordNames:
    // transcribe chord names next).
    std::function<int(CCantrixView& view)> hideTypesOfObjects;
    std::function<void(CCantrixView& view)> instrumentNameOptions;
    std::function<void(CCantrixView& view)> measureNumbers;
    std::function<void(CCantrixView& view)> songInfo;
    std::function<void(CCantrixView& view)> repeatInstructions;
    std::function<void(CCantrixView& view)> chordNameStyles;
    // The part list (mode 1: opened from the staff set-up).
    std::function<void(CCantrixView& view, int mode)> partsDialog;
    // The song's parts as the menu bar's part selector lists them; unset:
    // the part list's order.
    std::function<std::vector<KE::CStaffArrangement*>(KE::CSong& song)> listedParts;
    // A new part; false when cancelled. The part made is the song's current one.
    std::function<bool(CCantrixView& view)> addPart;
    // The sing-along part's preparation (mode 1: after lyrics were imported).
    std::function<void(CCantrixView& view, int mode)> singAlongPart;
    // A derived part by the part wizard: type 1 easy notes, 2 fake book,
    // 3 chord chart, 5 the wizard's last type.
    std::function<void(CCantrixView& view, int type)> preparePart;
    // Two or more staves merged into a two-hand piano part.
    std::function<void(CCantrixView& view)> pianoReduction;
    // Modeless: the chord transcription window over measures first..last.
    std::function<void(CCantrixView& view, int first, int last)> chordTranscription;
    // Modeless: makes the metronome set-up window (shown and placed by the
    // view); unset: the program's own stand-in answers the command.
    std::function<QWidget*(CCantrixView& view)> metronome;

    // ---- dialogs whose answers the view applies ----
    // The staff set-up of every staff of the part, opened on the first
    // track: 1 OK, 48931 "Display or Define Part...", else cancelled.
    std::function<int(CCantrixView& view, KE::CTrack* first)> multiStaffSetup;
    std::function<bool(SRestingStavesOptions& options)> restingStavesOptions;

    // ---- navigation and zoom (preset with the view's values) ----
    std::function<bool(int& percent)> zoomPercent;
    // The least pixels between two ruler marks (0: none).
    std::function<bool(int& pixels)> stretchRuler;
    // A page index (from 0), whatever the pages' printed numbers.
    std::function<bool(int& pageIndex)> goToPage;
    // A measure index (from 0), whatever the measures' shown numbers.
    std::function<bool(int& measure)> goToMeasure;
    // Where the chosen rehearsal mark stands.
    std::function<bool(KE::CLocation& location)> goToRehearsalMark;

    // The program's dialogs fill each new view's set; tests leave it unset.
    using CFiller = std::function<void(CViewCommandDialogs&)>;
    static CFiller& ProgramFiller() {
        static CFiller filler;
        return filler;
    }
};

}  // namespace CX
