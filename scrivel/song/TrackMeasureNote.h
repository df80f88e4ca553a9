#pragma once
// CTrackMeasureNote: what the track measures use of an engraved note piece
// (the engraving layer's CEngraveNote). A played note is a chain of pieces:
// the first sits where the note starts, each later one is a tie continuation
// in a later slice. The slice keeps its pieces in a chain by falling pitch.
#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/song/EngraveManyToOneEvent.h"

namespace KE {

class CEventNoteOn;
class CTrackMeasureSlice;

class CTrackMeasureNote : public CEngraveManyToOneEvent {
public:
    using CEngraveManyToOneEvent::CEngraveManyToOneEvent;
    int IsNote() const override { return 1; }

    // ---- fields the song model reads and links (raw: callers undo-save first) ----
    virtual CTrackMeasureSlice* GetSlice() const = 0;
    virtual void SetSlice(CTrackMeasureSlice* slice) = 0;
    virtual CTrackMeasureNote* GetPrevInSlice() const = 0;
    virtual void SetPrevInSlice(CTrackMeasureNote* note) = 0;
    virtual CTrackMeasureNote* GetNextInSlice() const = 0;
    virtual void SetNextInSlice(CTrackMeasureNote* note) = 0;
    CTrackMeasureNote* GetPrevPiece() const override {
        return static_cast<CTrackMeasureNote*>(CEngraveManyToOneEvent::GetPrevPiece());
    }
    CTrackMeasureNote* GetNextPiece() const override {
        return static_cast<CTrackMeasureNote*>(CEngraveManyToOneEvent::GetNextPiece());
    }
    virtual int GetVoice() const = 0;
    // The written end of the whole played note, the same in every piece.
    virtual CLocation GetEndLocation() const = 0;
    virtual void SetEndLocationValue(const CLocation& end) = 0;
    // Tied from the previous piece.
    virtual int IsTieContinuation() const = 0;
    // The tie into this piece was made by the user.
    virtual int HasNoteHeadOverride() const = 0;

    // ---- the played note ----
    virtual CEventNoteOn* GetEvent() const = 0;
    virtual BYTE GetPitch() const = 0;
    // Played start tick of the event.
    virtual std::int32_t GetAttackTime() const = 0;
    // The end the transcription chose before capping (measure 0, slice 0
    // when unknown).
    virtual CLocation GetPlayedEndLocation() const = 0;

    // ---- undoable operations ----
    virtual void SetVoiceField(CUndoManager* undo, int voice) = 0;
    virtual void SetTieContinuation(CUndoManager* undo, int value) = 0;
    // Makes `end` the end of the whole chain: pieces are added in new measures
    // when lengthening is allowed, pieces at or after the end are deleted (and
    // taken out of `list`), every remaining piece gets the end.
    virtual void SetEndLocation(CUndoManager* undo, const CLocation& end, int lengthen,
                                std::vector<CTrackMeasureNote*>* list) = 0;
    // Moves the piece into another slice of the same measure.
    virtual void MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* slice) = 0;
    // A new piece of this note's played event in `slice`: registers itself in
    // the slice (no duplicate check), marks the measure dirty and links into
    // the event's chain in position order.
    virtual CTrackMeasureNote* NewPiece(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& end,
                                        int voice) = 0;
    // A copy of this piece in another slice for the given (copied) event.
    virtual CTrackMeasureNote* ConstructCopy(CUndoManager* undo, CTrackMeasureSlice* slice, int copyFlag,
                                             std::int32_t tickOffset, CEventNoteOn* event) = 0;

    // ---- derived from the links ----
    // The first piece of the played note (identifies the played note).
    CTrackMeasureNote* GetFirstPieceOfEvent() {
        CTrackMeasureNote* p = this;
        while (p->GetPrevPiece()) p = p->GetPrevPiece();
        return p;
    }
    CLocation GetStartLocation() const;
    // The start of the first later piece with another voice, else the end.
    CLocation GetVoiceRunEnd() const;
    // Whether a piece of this played note starts exactly at the location
    // (searching backwards and forwards from this piece).
    bool HasPieceStartingAt(const CLocation& location) const;
};

}  // namespace KE
