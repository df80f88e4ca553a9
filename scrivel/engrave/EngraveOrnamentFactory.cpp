/*
 * Maps ornament types to shared factories and supplies the small steps those factories have in
 * common. The five factories are function-local statics, built on the first lookup and owned here,
 * so a caller must not delete the pointer it gets. Types outside 2 to 11, grace notes (12, 13)
 * included, give null, which a caller has to check for.
 */
#include "scrivel/engrave/EngraveOrnamentFactory.h"

#include <algorithm>

#include "scrivel/engrave/EngraveArpeggioFactory.h"
#include "scrivel/engrave/EngraveMordentFactory.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/EngraveTremeloFactory.h"
#include "scrivel/engrave/EngraveTrillFactory.h"
#include "scrivel/engrave/EngraveTurnFactory.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

// Halving stops below 30 even if the limit is not met: 480 with limit 100 gives 240, 120, 60, but
// with limit 10 it ends at 15.
LONG CEngraveOrnamentFactory::ClampResolution(LONG resolution, LONG limit) {
    limit = std::min(limit, GetMaxResolution());
    while (resolution >= 30 && resolution > limit) resolution /= 2;
    return resolution;
}

bool CEngraveOrnamentFactory::Refuse(int code, const char* message) {
    SetLastEngineError(code, message, nullptr);
    return false;
}

CEngraveOrnament* CEngraveOrnamentFactory::SetUpNeighbourOrnament(CUndoManager* undo, CEngraveOrnament* ornament,
                                                                  const SOrnamentSettings& settings) {
    ornament->SetOrnamentType(undo, settings.type);
    ornament->SetAccidentals(undo, settings.upper, settings.lower, true);
    return ornament;
}

const CEngraveOrnamentFactory* GetOrnamentFactoryForType(int type) {
    static const CEngraveTrillFactory trill;
    static const CEngraveTurnFactory turn;
    static const CEngraveMordentFactory mordent;
    static const CEngraveArpeggioFactory arpeggio;
    static const CEngraveTremeloFactory tremolo;
    switch (type) {
    case 2:
    case 3:
        return &trill;
    case 4:
    case 5:
        return &turn;
    case 6:
    case 7:
        return &mordent;
    case 8:
    case 9:
        return &arpeggio;
    case 10:
    case 11:
        return &tremolo;
    default:
        return nullptr;
    }
}

}  // namespace KE
