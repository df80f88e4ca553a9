#pragma once
// The score's finders of drawn symbols by song position, through which the
// handles resolve: each returns null while the measure is not laid out or
// nothing stands there. (The score lies below the symbols, so they are
// functions over CScore rather than its members.)
#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CArticulation;
class CBarline;
class CChord;
class CChordCell;
class CClef;
class CEnding;
class CEngraveFreeTextLink;
class CEngravePageTextLink;
class CFingering;
class CFreeText;
class CKeySig;
class CLyric;
class CMeasure;
class CMeter;
class CNoteHead;
class COndrel;
class CPageText;
class CScore;
class CTextCell;
class CTie;
class CTrack;
class CVerticalMeasure;

// The staff measure of the track at the measure index, or null.
CMeasure* FindStaffMeasure(CScore& score, CTrack* track, LONG measure);
CVerticalMeasure* FindVerticalMeasure(CScore& score, LONG measure);
// The chord cell of the staff measure at the slice (an object of another class
// there is an internal error).
CChordCell* FindChordCellAt(CMeasure& measure, const CSlice& slice);

CChord* FindChordAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int voice);
CChord* FindSoundingChordAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int preferredVoice);
CChord* FindNearestChord(CScore& score, CTrack* track, const CLocation& location, int preferredVoice);
// Pitch 0 in the low byte matches any pitch; voice 3 any voice.
CNoteHead* FindNoteHeadAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int pitch, int voice);
CNoteHead* FindNoteHeadAtStep(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG step, int voice);
CNoteHead* FindNoteHeadByEngravedLocation(CScore& score, CTrack* track, const CLocation& location, int pitch,
                                          int voice);
CTie* FindTieAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int voice, int pitch);
CArticulation* FindArticulationAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int voice);
CClef* FindClef(CScore& score, CTrack* track, LONG measure, const CSlice& slice);
CKeySig* FindKeySig(CScore& score, CTrack* track, LONG measure);
CMeter* FindMeter(CScore& score, CTrack* track, LONG measure);
CBarline* FindBarline(CScore& score, LONG measure, const CSlice& slice);
CEnding* FindEnding(CScore& score, LONG firstMeasure);
// The cell of that kind (1: kinds 1..17), slice and class; another class there
// is an internal error.
COndrel* FindCellAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG kind,
                    const CRuntimeClass* cls);
CTextCell* FindTextCellAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG kind,
                          const CRuntimeClass* cls);
CLyric* FindLyricAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice);
CFingering* FindFingering(CScore& score, CTrack* track, LONG measure, const CSlice& slice);
// The free text of the track's staff measure that shows the engraved text.
CFreeText* FindFreeText(CScore& score, CTrack* track, LONG measure, const CEngraveFreeTextLink* engraved);
// The page text of the page that shows the engraved page text.
CPageText* FindPageText(CScore& score, LONG page, const CEngravePageTextLink* engraved);

}  // namespace KE
