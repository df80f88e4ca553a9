#pragma once
// The displayed measure numbers of a song: they start at the song's first
// measure number and rise by one per measure, except that a measure closed by
// a dotted or dashed barline shares its number with the measure after it.
// The song keeps the list; the engraving pass rebuilds it on every run.
#include <string>

namespace KE {

class CLocation;
class CSong;

constexpr int kErrMeasureNumberNegativeIndex = 31517;
constexpr int kErrMeasureNumbersNotBuilt = 31518;

class CMeasureNumbering {
public:
    static void Rebuild(CSong& song);
    // The displayed number; 0 (same 0) past the list. Engine error 31517 for
    // a negative index, 31518 before the list was built.
    static int GetMeasureNumber(CSong& song, int index, int* same);
    // These need a built list and an index inside it (std::out_of_range otherwise).
    static int SharesMeasureNumberWithPrevious(CSong& song, int index);
    // 1 when the measure starts a group of measures that share one number.
    static int IsMeasureNumberBoundary(CSong& song, int index);
    static void GetMeasureNumbering(CSong& song, int& first, int& last);
    // Displayed measure number, 1-based beat and tick in the beat; beats run on
    // through every measure of a group that shares one number.
    static void SplitLocation(CSong& song, const CLocation& location, int& measure, int& beat, int& tick);
    // "measure/beat/tick".
    static void FormatLocationText(CSong& song, std::string& out, const CLocation& location);
};

}  // namespace KE
