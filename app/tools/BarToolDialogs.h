#pragma once
// The dialogs the barline, rebar, clef, key, meter, layout, bracket and
// dynamic tools ask through. The program's dialogs fill the slots; tests
// install a set of scripted ones. An unset slot counts as Cancel.
#include <QString>

#include <functional>
#include <string>

#include "scrivel/foundation/MeterDef.h"

namespace KE {
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CBarToolDialogs {
public:
    // An ending: the pass numbers (bit 0 first pass), its length in measures
    // and whether its line stays open at the end.
    struct SEnding {
        long measure = 0;
        int numbers = 0;
        int length = 1;
        bool open = false;
    };
    // The key dialog: preset by the tool, read back after OK. Measures count
    // from 0; track null means every staff.
    struct SKeySignature {
        KE::CSong* song = nullptr;
        KE::CTrack* track = nullptr;
        int count = 0;
        int kind = 16;  // 1 sharps, 4 flats, 16 none
        bool concertPitches = true;
        bool naturals = false;
        bool allStaves = false;
        long first = 0, last = 0;
    };
    // The meter dialog: measures count from 0.
    struct SMeter {
        KE::CSong* song = nullptr;
        long from = 0, to = 0;
        KE::CMeterDef meter, grouping;
        bool split = false;
        bool upbeat = false;
        int showMode = 0;
    };
    // A range of measures by their shown numbers (from 1).
    struct SMeasureRange {
        long from = 1, to = 1;
    };

    std::function<bool(SEnding& ending)> ending;
    // The clef dialog, preset with a clef code.
    std::function<bool(long& clef)> clef;
    // A clef over a range of measures of a staff.
    std::function<bool(KE::CTrack*& track, long& fromMeasure, long& toMeasure, long& clef)> clefInRange;
    std::function<bool(SKeySignature& key)> keySignature;
    std::function<bool(SMeter& meter)> meter;
    // Two note values in ticks: every value is scaled from one to the other.
    std::function<bool(long& from, long& to)> scaleMeter;
    std::function<bool(int& count, SMeasureRange& range)> barsPerLine;
    // Which layout kinds go back to their default (bit 0 page breaks ...).
    std::function<bool(SMeasureRange& range, int& mask)> layoutDefault;
    std::function<bool(std::string& full, std::string& abbreviated)> bracketNames;
    std::function<bool(int& type, int& position)> dynamicMark;
    // The meter an adjustment barline starts.
    std::function<bool(KE::CMeterDef& meter, KE::CMeterDef& grouping)> adjustmentMeter;
    // The playback device's delay calibration (modeless).
    std::function<void()> deviceDelay;
    // Opens a song file as a new document of the program.
    std::function<bool(const QString& path)> openDocument;

    // The set in use: the installed one, else the program's.
    static CBarToolDialogs& Current();
    static void Install(CBarToolDialogs* dialogs);
};

}  // namespace CX
