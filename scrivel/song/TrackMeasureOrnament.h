#pragma once
// CTrackMeasureOrnament: what the track measures use of an engraved ornament
// that plays notes (trills, turns, grace-note groups). A slice keeps its
// ornaments in a chain through the ornaments themselves.
#include "scrivel/foundation/Location.h"
#include "scrivel/song/Engrave.h"

namespace KE {

class CTrack;

class CTrackMeasureOrnament : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsOrnament() const override { return 1; }

    virtual CTrackMeasureOrnament* GetNextOrnament() const = 0;
    virtual void SetNextOrnament(CTrackMeasureOrnament* next) = 0;
    // 1: the ornament's played notes must be made again.
    virtual void SetRegenerate(int value) = 0;
    virtual void GetSpan(CLocation& start, CLocation& end, int& endIncluded) const = 0;
    // The ornament's position code for a location (13: performed there).
    virtual int GetPositionCode(const CLocation& location) const = 0;
    virtual int IsGraceNoteGroup() const { return 0; }
    // Grace-note groups: attached at the grace notes' own position (clear: the
    // group hangs on its anchor note and is written before it).
    virtual int IsAttachedAtOwnPosition() const { return 0; }

    // What a region copy asks of the engraved ornaments; the defaults stand
    // for an ornament that plays nothing and is not copied.
    // Kinds 12 and 13 make no played notes of their own.
    virtual int GetKind() const { return 0; }
    // Made by another ornament's performance: made again rather than copied.
    virtual int IsGeneratedFromOrnament() const { return 0; }
    // A copy attached to the track at the location, its span moved by the
    // shift and ending at the latest at the source end moved by it.
    virtual void CopyIntoTrack(CUndoManager* undo, CTrack* track, const CLocation& at, const CLocation& sourceEnd,
                               LONG shift) {
        (void)undo, (void)track, (void)at, (void)sourceEnd, (void)shift;
    }
    // The voices of the span are assigned again and the played notes made
    // anew; false when they cannot be tied.
    virtual bool PerformNotes(CUndoManager* undo, CTrack* track) {
        (void)undo, (void)track;
        return true;
    }
};

}  // namespace KE
