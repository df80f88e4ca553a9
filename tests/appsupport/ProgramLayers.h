#pragma once
// The engine layers the program registers at start, registered once per
// test program: transcription and engraving make objects of every layer.
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace CX {

inline void RegisterProgramLayers() {
    static const bool layers = [] {
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        return true;
    }();
    (void)layers;
}

}  // namespace CX
