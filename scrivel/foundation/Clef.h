#pragma once
// Clef codes and the staff geometry they imply. Staff position 0 is the top
// line; positions count down one per line or space, so the bottom line is 8.
// A diatonic step is letter index + 7 x (pitch / 12): middle C is step 35.
#include "platform/core/Types.h"

namespace KE {

constexpr LONG kClefNone = 0;
constexpr LONG kClefAuto = 1;  // a track's stored transcription clef: choose automatically
constexpr LONG kClefPercussion = 96;
constexpr LONG kClefBass = 354;
constexpr LONG kClefTenor = 355;
constexpr LONG kClefAlto = 867;
constexpr LONG kClefTreble = 1377;
constexpr LONG kClefTreble8va = 1380;  // read an octave higher
constexpr LONG kClefTreble8vb = 1381;  // read an octave lower

inline LONG ClefCodeFromType(LONG type) { return LONG(std::uint32_t(type) << 5); }
// K - step; 0 for no clef and the percussion clef; internal error for other codes.
LONG GetStaffPositionForClef(LONG step, LONG clef);
LONG GetStaffPositionForClefByte(BYTE step, LONG clef);
LONG GetClefTopLinePitch(LONG clef);
// MusicXML display step and octave (middle C is C4) at a staff position.
void GetPitchAtStaffPosition(LONG position, LONG clef, char& letter, LONG& octave, LONG& semitone);

}  // namespace KE
