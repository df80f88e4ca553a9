#pragma once
// CTrackMeasureOrnament: what the track measures use of an engraved ornament
// that plays notes (trills, turns, grace-note groups). A slice keeps its
// ornaments in a chain through the ornaments themselves.
#include "scrivel/foundation/Location.h"
#include "scrivel/song/Engrave.h"

namespace KE {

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
};

}  // namespace KE
