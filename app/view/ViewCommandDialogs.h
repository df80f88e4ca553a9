#pragma once
// The dialogs the score view's staff, split, measure and font commands open.
// The dialogs themselves come later; until then each is a function the
// program or a test supplies, and an unset one counts as cancelled.
#include <QPoint>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace KE {
class CStaffArrangement;
class CTrack;
class CDrumKitLookup;
class CImportFixUp;
class CTranscriptionOptions;
}  // namespace KE

namespace CX {

// What the font size and spacing dialog shows and returns.
struct SFontSizeAndSpacing {
    int fontSize = 0;   // tenths of a point
    int stretch = 100;  // percent of the standard spacing, 25..300
    int staffGap = 0;   // stored units (sixteenths of a quarter staff space)
    int systemGap = 0;
    std::vector<KE::CStaffArrangement*> parts;  // parts to apply to; empty: the current part
    bool fontSetup = false;                     // closed with "Font Setup..."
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
    // The staves with pitch names in their note heads, and the names' style (from 1).
    std::function<bool(std::vector<KE::CTrack*>& tracks, int& style)> easyNotes;
    // A song file to take the part's format from; empty: cancelled.
    std::function<QString()> templateFile;
    // The drum kits of the MIDI set-up; unset: the current configuration's.
    std::function<KE::CDrumKitLookup*()> drumKits;
    // The staff menu at a device point (opened with S + click).
    std::function<void(QPoint at)> staffMenu;

    // The program's dialogs fill each new view's set; tests leave it unset.
    using CFiller = std::function<void(CViewCommandDialogs&)>;
    static CFiller& ProgramFiller() {
        static CFiller filler;
        return filler;
    }
};

}  // namespace CX
