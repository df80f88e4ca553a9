#pragma once
// The track side of engraved ornaments: finding the ornament that covers a
// location or overlaps a range, removing ornaments over a range, and the
// pitches their figures use. A class, when given, must match exactly (a
// subclass does not count). Lookups never create a measure or slice.
#include "platform/core/Object.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CEngraveOrnament;
class CTrack;
class CTrackMeasure;
class CUndoManager;

// The first ornament of the measure whose range holds the position (and
// starts there, when asked); an ornament anchored at the next measure's
// start that reaches back into this one counts too.
CEngraveOrnament* FindOrnamentCovering(const CTrackMeasure& measure, const CSlice& at, bool startMustMatch,
                                       const CRuntimeClass* cls);
CEngraveOrnament* FindEngraveOrnamentAt(const CTrack& track, const CLocation& at, bool atMainNote,
                                        const CRuntimeClass* cls);
CEngraveOrnament* FindEngraveOrnamentInRange(const CTrack& track, const CLocation& from, const CLocation& to,
                                             bool includeTo, const CRuntimeClass* cls);
CEngraveOrnament* FindEngraveOrnamentStartingAt(const CTrack& track, const CLocation& at, const CRuntimeClass* cls);
CEngraveOrnament* FindEngraveOrnamentEndingAt(const CTrack& track, const CLocation& at, const CRuntimeClass* cls);

struct SRemoveOrnamentsOptions {
    bool emptyOnly = false;
    bool restore = false;
    bool deleteMainNote = false;
};
// Empty ornaments go whatever the range; the others overlapping it go unless
// emptyOnly, grace-note groups among them.
void RemoveEngraveOrnamentsInRange(CUndoManager* undo, CTrack& track, const CLocation& from, const CLocation& to,
                                   const SRemoveOrnamentsOptions& options);
// The lowest and highest pitch of the figures of the ornaments overlapping
// the range; false when none overlaps.
bool GetOrnamentPitchRange(const CTrack& track, const CLocation& from, const CLocation& to, int& lowest, int& highest);

}  // namespace KE
