#pragma once
// CEngraveOrnamentFactory: turns a written note or chord into the played
// figure of an ornament (performing it) and makes the engraved ornament that
// shows such a figure. One stateless factory per kind; refusals are the
// engine's last error with a false or null result.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CEngraveOrnament;
class CTrack;
class CTrackMeasureSlice;
class CUndoManager;

// What a factory's creation takes beyond the range.
struct SOrnamentSettings {
    int type = 0;
    // Passed as 0 by every caller: the trill's accidentals do not change its notes.
    int trillApply = 0;
    int upper = 16;
    int lower = 16;
};

class CEngraveOrnamentFactory {
public:
    virtual ~CEngraveOrnamentFactory() = default;

    // Constructs and sets up the kind's ornament on the anchor slice; null on a refusal.
    virtual CEngraveOrnament* CreateOrnament(CUndoManager* undo, CTrack& track, CTrackMeasureSlice* anchor,
                                             const CLocation& start, const CLocation& end,
                                             const SOrnamentSettings& settings) const = 0;
    // Replaces the written note or chord at the location by the played
    // figure; `end` receives the figure's end.
    virtual bool PerformNote(CUndoManager* undo, CTrack& track, const CLocation& at, LONG resolution, CLocation& end,
                             int type) const = 0;

    // The resolution halved while it is 30 or more and above the limit
    // (the limit no more than GetMaxResolution).
    static LONG ClampResolution(LONG resolution, LONG limit);
    // An eighth note.
    static LONG GetMaxResolution() { return 240; }

protected:
    // Records the refusal as the engine's last error; returns false.
    static bool Refuse(int code, const char* message);
    // Gives a new turn or mordent its type and the accidentals of its
    // neighbours, applied to the notes it plays; returns it.
    static CEngraveOrnament* SetUpNeighbourOrnament(CUndoManager* undo, CEngraveOrnament* ornament,
                                                    const SOrnamentSettings& settings);
};

// The trill, turn, mordent, arpeggio and tremolo factories for 2..11; null otherwise.
const CEngraveOrnamentFactory* GetOrnamentFactoryForType(int type);

}  // namespace KE
