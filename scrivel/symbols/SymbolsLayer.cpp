/*
 * Connects the symbols to the score and engraving code at start. Registration makes the runtime
 * classes known, then installs two service objects and a callback in static places of the layers
 * that use them. From then on, deleting an engraved object reaches UnlinkDrawnTwins through that
 * callback, which breaks the link from the drawn side first and then from the engraved side.
 */
#include "scrivel/symbols/SymbolsLayer.h"

#include "scrivel/song/Engrave.h"
#include "scrivel/symbols/AdjustmentBarline.h"
#include "scrivel/symbols/Arpeggio.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BiabStyle.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/ChordName.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/CrossBeam.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/Ending.h"
#include "scrivel/symbols/Fingering.h"
#include "scrivel/symbols/FreeText.h"
#include "scrivel/symbols/InstrumentSoundChange.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/Marker.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/Mordent.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SliceSymbols.h"
#include "scrivel/symbols/Spelling.h"
#include "scrivel/symbols/SymbolScoreServices.h"
#include "scrivel/symbols/Tempo.h"
#include "scrivel/symbols/TextCell.h"
#include "scrivel/symbols/Tie.h"
#include "scrivel/symbols/Trill.h"
#include "scrivel/symbols/Tuplet.h"
#include "scrivel/symbols/Turn.h"
#include "scrivel/symbols/VerticalMeasureLayoutObject.h"

namespace KE {

// A new drawn class has to be added to these lists, or it stays unknown by name to the engraved
// objects that check the class of their twins.
void RegisterSymbolsLayer() {
    // Drawn classes are never read from a file: the archive takes only
    // serializable classes, so naming them here opens no way in.
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CArticulation),
        RUNTIME_CLASS(CBarline),
        RUNTIME_CLASS(CBiabStyle),
        RUNTIME_CLASS(CChord),
        RUNTIME_CLASS(CChordCell),
        RUNTIME_CLASS(CClef),
        RUNTIME_CLASS(CDynamicMark),
        RUNTIME_CLASS(CEnding),
        RUNTIME_CLASS(CFingering),
        RUNTIME_CLASS(CFreeText),
        RUNTIME_CLASS(CSymbol),
        RUNTIME_CLASS(CInstrumentSoundChange),
        RUNTIME_CLASS(CKeySig),
        RUNTIME_CLASS(CLyric),
        RUNTIME_CLASS(CMarker),
        RUNTIME_CLASS(CMeter),
        RUNTIME_CLASS(CNoteHead),
        RUNTIME_CLASS(CPageText),
        RUNTIME_CLASS(CRehearsalMark),
        RUNTIME_CLASS(CRest),
        RUNTIME_CLASS(CSpelling),
        RUNTIME_CLASS(CTempo),
        RUNTIME_CLASS(CTextCell),
        RUNTIME_CLASS(CTie),
        RUNTIME_CLASS(CTuplet),
        RUNTIME_CLASS(CArpeggio),
        RUNTIME_CLASS(CMordent),
        RUNTIME_CLASS(CTrill),
        RUNTIME_CLASS(CTurn),
        RUNTIME_CLASS(CChordName),
        RUNTIME_CLASS(CAdjustmentBarline),
        RUNTIME_CLASS(CVerticalMeasureLayoutObject),
    };
    for (const CRuntimeClass* cls : classes) CRuntimeClass::Register(cls);
    for (const CRuntimeClass* beam : {RUNTIME_CLASS(CBeam), RUNTIME_CLASS(CCrossBeam)}) CRuntimeClass::Register(beam);
    CSymbolScoreServices::RegisterDefault();
    // What is handed over is the address of a shared instance, which therefore has to live as long
    // as the registration is in use.
    CVerticalSliceSymbols::Register(&CSliceSymbols::Instance());
    // This is one static pointer, so a later assignment would replace the handler. Without it,
    // deleting an engraved object would not run the unlinking below, and drawn twins could go on
    // pointing at a freed object.
    CEngrave::s_pfnUnlinkDrawnTwins = UnlinkDrawnTwins;
}

void UnlinkDrawnTwins(CEngrave* engrave, COndrel* first) {
    if (!first) return;
    // Unlinking comes first; the engraved object's head is cleared afterwards only if it is still
    // this one, so a head already cleared or replaced is left as it is. After the unlink, first is
    // just compared and not dereferenced.
    if (first->GetEngrave()) first->UnlinkEngrave(true);
    // An engraved object whose link did not clear its own head forgets it here.
    if (engrave && engrave->GetLinkedOndrel() == first) engrave->SetLinkedOndrel(nullptr);
}

}  // namespace KE
