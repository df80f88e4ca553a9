#include "scrivel/engrave/EngraveLayer.h"

#include "scrivel/engrave/EngraveArticulation.h"
#include "scrivel/engrave/EngraveBeamGroup.h"
#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFingering.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveMarker.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveNoteHead.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/engrave/EngraveRehearsalMark.h"
#include "scrivel/engrave/EngraveSpelling.h"
#include "scrivel/engrave/EngraveTempo.h"
#include "scrivel/engrave/EngraveTie.h"
#include "scrivel/engrave/EngraveUpbeat.h"
#include "scrivel/events/EventEngraving.h"

namespace KE {

namespace {

CEventEngraving* PieceOf(CObject* object) { return dynamic_cast<CEventEngraving*>(object); }

CTrackMeasureSliceEngrave* NewLyric(CUndoManager* undo, CTrackMeasureSlice* slice) {
    return new CEngraveLyric(undo, slice);
}

}  // namespace

void RegisterEngraveLayer() {
    // Naming each class links its registration into the program.
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CEngraveArticulation),   RUNTIME_CLASS(CEngraveBeamGroup),
        RUNTIME_CLASS(CEngraveBiabStyle),      RUNTIME_CLASS(CEngraveChordName),
        RUNTIME_CLASS(CEngraveDynamicMark),    RUNTIME_CLASS(CEngraveFingering),
        RUNTIME_CLASS(CEngraveFreeText),       RUNTIME_CLASS(CEngraveInstrumentSoundChange),
        RUNTIME_CLASS(CEngraveLyric),          RUNTIME_CLASS(CEngraveMarker),
        RUNTIME_CLASS(CEngraveNote),           RUNTIME_CLASS(CEngraveNoteHead),
        RUNTIME_CLASS(CEngravePageText),       RUNTIME_CLASS(CEngravePageTextList),
        RUNTIME_CLASS(CEngraveRehearsalMark),  RUNTIME_CLASS(CEngraveSpelling),
        RUNTIME_CLASS(CEngraveTempo),          RUNTIME_CLASS(CEngraveTextCell),
        RUNTIME_CLASS(CEngraveTie),            RUNTIME_CLASS(CEngraveUpbeat),
    };
    for (const CRuntimeClass* cls : classes) CRuntimeClass::Register(cls);
    CEventEngraving::s_pPieceClass = RUNTIME_CLASS(CEngraveManyToOneEvent);
    CEventEngraving::s_pSoundChangeClass = RUNTIME_CLASS(CEngraveInstrumentSoundChange);
    CEventEngraving::s_pfnFromObject = PieceOf;
    CTrackMeasureSliceEngrave::s_pfnNewLyric = NewLyric;
}

}  // namespace KE
