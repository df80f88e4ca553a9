/*
 * Plugs chord functions into the engraving, symbol and conductor classes; RegisterChordLayer has
 * to run before these hooks can take effect.
 */
#include "scrivel/chords/ChordLayer.h"

#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordNameRespelling.h"
#include "scrivel/chords/ChordSymbolTransposition.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/ChordName.h"

namespace KE {

namespace {
// A fresh parser per call, since ParseWholeName writes its result into the object it runs on.
bool IsWholeChordName(const std::string& plain) { return CChordNameFormat().ParseWholeName(plain); }
}  // namespace

void RegisterChordLayer() {
    CEngraveChordName::RegisterAfterEngraving(&CChordNameRespelling::RefreshAfterEngraving);
    CChordName::SetWholeNameTest(&IsWholeChordName);
    CConductor::RegisterChordSymbolTransposition(&CChordSymbolTransposition::TransposeMeasures);
}

}  // namespace KE
