/*
 * Converts between diatonic steps and staff positions for each clef. Positions count downwards
 * from the top line at 0, and steps count seven to the octave, so one constant per clef links the
 * two.
 */
#include "scrivel/foundation/Clef.h"

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {
struct ClefGeometry {
    LONG code;
    LONG k;         // staff position of step 0
    LONG topPitch;  // pitch of the top line
};
const ClefGeometry kClefs[] = {
    {kClefTreble, 45, 77}, {kClefBass, 33, 57},      {kClefAlto, 39, 67},
    {kClefTenor, 37, 64},  {kClefTreble8va, 52, 89}, {kClefTreble8vb, 38, 65},
};

// Null for the clefs without geometry (none, percussion); internal error for unknown codes.
const ClefGeometry* FindClef(LONG clef) {
    if (clef == kClefNone || clef == kClefPercussion) return nullptr;
    for (const ClefGeometry& c : kClefs)
        if (c.code == clef) return &c;
    KE_INTERNAL_ERROR();
}
}  // namespace

LONG GetStaffPositionForClef(LONG step, LONG clef) {
    const ClefGeometry* g = FindClef(clef);
    // Middle C is step 35, which in the treble clef gives 45 - 35 = 10, the first ledger line
    // below the staff.
    return g ? g->k - step : 0;
}

LONG GetStaffPositionForClefByte(BYTE step, LONG clef) { return GetStaffPositionForClef(LONG(step), clef); }

LONG GetClefTopLinePitch(LONG clef) {
    const ClefGeometry* g = FindClef(clef);
    return g ? g->topPitch : 0;
}

void GetPitchAtStaffPosition(LONG position, LONG clef, char& letter, LONG& octave, LONG& semitone) {
    const ClefGeometry* g = FindClef(clef);
    if (!g) {
        letter = 'C';
        octave = 4;
        return;
    }
    static const char kLetters[] = "CDEFGAB";
    static const LONG kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    // Position 0 in the treble clef is step 45: octave 45 / 7 - 1 = 5 and index 3, the F that
    // topPitch gives as 77.
    const LONG step = g->k - position;
    octave = step / 7 - 1;
    const LONG index = ((step + 700) % 7 + 7) % 7;
    letter = kLetters[index];
    semitone = kSemitones[index];
}

}  // namespace KE
