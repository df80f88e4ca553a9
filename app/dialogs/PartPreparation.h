#pragma once
// Derived parts of a song: sing-along, easy notes, fake-book lead sheet,
// custom part and chord chart. The part wizard collects the choices; the
// preparation builds the part in one named undo step ("Prepare " + name,
// or the song transaction "Prepare Chord Chart").
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace KE {
class CSong;
class CStaffArrangement;
class CTrack;
class CUndoManager;
}  // namespace KE

namespace CX {

class CCantrixView;

// What the part wizard hands to the preparation after Finish.
struct SPartPreparationChoices {
    enum EType { kSingAlong = 0, kEasyNotes = 1, kFakeBook = 2, kChordChart = 3, kCustom = 4, kLastUsed = 5 };
    int type = kSingAlong;
    bool includeLyrics = true;
    KE::CTrack* lyricTrack = nullptr;
    // 0 melody shown, accompaniment split off onto a hidden staff; 1 both
    // shown; 2 the melody staff as it is.
    int melodyOption = 0;
    KE::CTrack* melodyTrack = nullptr;
    // 0 transcribe chord names now; 1 keep those there are; 2 hide them.
    int chordNameOption = 0;
    std::string chordStyle;  // the style the chord step recognises with; empty: the defaults
    std::vector<KE::CTrack*> analysedTracks;
    int beat = 480;  // ticks; the chord step does not use it
    // Points.
    int fontNotes = 12;
    int fontLyrics = 12;
    int fontChordNames = 12;
    int fontChordChart = 10;
};

class CPartPreparation {
public:
    // The part name of a type (0..4), also the edit's name after "Prepare ".
    static QString PartName(int type);
    // The status-bar text shown while a type is prepared; empty for the chart.
    static QString BusyText(int type);

    // Runs the part wizard for the view: type 0..4 or kLastUsed; karaoke:
    // opened after a karaoke file. True on Finish, with the choices filled
    // (the wizard's type chosen included). The wizard's owner sets this; the
    // wizard stores its per-type settings itself after Finish.
    using CWizardRun =
        std::function<bool(CCantrixView& view, int type, bool karaoke, SPartPreparationChoices& choices)>;
    static CWizardRun& Wizard();

    // The commands: wizard, then the preparation. `type` is the command's.
    static void PreparePart(CCantrixView& view, int type, bool karaoke);
    // The preparation alone (types 0, 1, 2, 4) in its own view edit; false
    // when refused or aborted (the song then stays as it was).
    // `commandType` is the type the command asked for (1: easy notes command).
    static bool Prepare(CCantrixView& view, const SPartPreparationChoices& choices, int commandType);
    // The chord chart: chord names transcribed into the song, then the chart
    // opened. False when cancelled or refused.
    static bool PrepareChordChart(CCantrixView& view, const SPartPreparationChoices& choices);
    // Inside the chord chart's edit: a lyric staff of three or more verses
    // wants repeats, so a song without them asks whether to go on (false: No).
    // Branch instructions that left the repeat marks are compiled anew.
    static bool ConfirmVersesHaveRepeats(CCantrixView& view, KE::CSong& song, KE::CTrack* lyricTrack);

    // ---- steps shared with the piano reduction (inside an open edit) ----
    // A copy of `part` named `name` (not made unique), or `part` itself when
    // no copy can be made.
    static KE::CStaffArrangement* CreateDerivedPart(KE::CUndoManager* undo, KE::CSong& song,
                                                    KE::CStaffArrangement* part, const std::string& name);
    // Every staff of the part hidden except the conductor's.
    static void HideAllButConductor(KE::CUndoManager* undo, KE::CStaffArrangement& part);
};

}  // namespace CX
