/*
 * Declares the factory for trills. It has no fields of its own and both methods are const, so what
 * a call needs arrives in its arguments and results go out through the return value and end.
 */
#pragma once
// CEngraveTrillFactory: performs and creates the trill ornament.
#include "scrivel/engrave/EngraveOrnamentFactory.h"

namespace KE {

class CEngraveTrillFactory : public CEngraveOrnamentFactory {
public:
    CEngraveOrnament* CreateOrnament(CUndoManager* undo, CTrack& track, CTrackMeasureSlice* anchor,
                                     const CLocation& start, const CLocation& end,
                                     const SOrnamentSettings& settings) const override;
    bool PerformNote(CUndoManager* undo, CTrack& track, const CLocation& at, LONG resolution, CLocation& end,
                     int type) const override;
};

}  // namespace KE
