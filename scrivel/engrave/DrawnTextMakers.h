#pragma once
// CDrawnTextMakers: how the engraved text kinds make the drawn objects that
// show them. The drawing side registers one maker per kind at start
// (RegisterDrawnTextTwins), so the engraved text classes call no drawing code
// and a program that never draws links none.
namespace KE {

class CEngravingFilter;
class CScore;
class CTrack;
class CTrackMeasureSlice;
class CTrackMeasureSliceEngrave;
class CUndoManager;

enum class EDrawnText {
    Marker,
    Lyric,
    Tempo,
    Spelling,
    RehearsalMark,
    ChordName,
    DynamicMark,
    Fingering,
    BiabStyle,
    InstrumentSoundChange,
    Count
};

class CDrawnTextMakers {
public:
    // The arguments of CTrackMeasureSliceEngrave::CreateOndrel, then the
    // engraved object itself (of the kind's own class).
    using Maker = void (*)(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                           CTrackMeasureSlice* slice, const CEngravingFilter& filter,
                           CTrackMeasureSliceEngrave& engraved);

    static void Register(EDrawnText kind, Maker maker);
    // Internal error when no maker of the kind is registered.
    static void Make(EDrawnText kind, CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                     CTrackMeasureSlice* slice, const CEngravingFilter& filter, CTrackMeasureSliceEngrave& engraved);
};

}  // namespace KE
