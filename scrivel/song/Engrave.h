#pragma once
// The engraved layer as the track measures see it: the base of every engraved
// object and the few kinds the measures, slices and slice voices hold (notes,
// ornaments, slice-attached objects, beam groups, articulations, free texts
// and spanning objects), each with only the operations the song model calls.
// The engraving subsystem derives its concrete classes from these; the song
// model's tests use small fakes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/Slice.h"
#include "undo/UndoObj.h"

namespace KE {

class CTrackMeasure;
class CTrackMeasureSlice;
class CTrackMeasureSliceVoice;
class CEventNoteOn;

class CEngrave : public CObject, public CUndoObj {
public:
    CEngrave() = default;
    explicit CEngrave(CUndoManager* undo) : CUndoObj(undo) {}

    // Class tests a container uses to file an object.
    virtual int IsEngraveNote() const { return 0; }
    virtual int IsSliceAttached() const { return 0; }
    virtual int IsOrnament() const { return 0; }
    virtual int IsBeamGroup() const { return 0; }
    virtual int IsArticulation() const { return 0; }
    virtual int IsFreeText() const { return 0; }
    virtual int IsSpanningObject() const { return 0; }

    // Deletes the object through the manager, leaving its owner when asked.
    virtual void Delete(CUndoManager* undo, int detach) = 0;
    // Multiplies the object's positions and lengths by b/a.
    virtual void ScaleBy(CUndoManager* undo, int a, int b) = 0;
    // A pending-dirty mark (set by undo or redo) goes into the measure.
    virtual void FlushDirty(CTrackMeasure* measure) = 0;
};

// One engraved piece of a played note. A played note is a chain of pieces:
// the first sits where the note starts, each later one is a tie continuation.
class CEngraveNote : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsEngraveNote() const override { return 1; }

    // ---- fields the song model reads and links (raw: callers undo-save first) ----
    virtual CTrackMeasureSlice* GetSlice() const = 0;
    virtual void SetSlice(CTrackMeasureSlice* slice) = 0;
    virtual CEngraveNote* GetPrevInSlice() const = 0;
    virtual void SetPrevInSlice(CEngraveNote* note) = 0;
    virtual CEngraveNote* GetNextInSlice() const = 0;
    virtual void SetNextInSlice(CEngraveNote* note) = 0;
    virtual CEngraveNote* GetPrevPiece() const = 0;
    virtual CEngraveNote* GetNextPiece() const = 0;
    virtual int GetVoice() const = 0;
    // The end of the whole played note, the same in every piece.
    virtual CLocation GetEndLocation() const = 0;
    virtual void SetEndLocationValue(const CLocation& end) = 0;
    virtual int IsTieContinuation() const = 0;
    // The note head carries the tie mark of a tie command.
    virtual int HasNoteHeadOverride() const = 0;

    // ---- the played note ----
    virtual CEventNoteOn* GetEvent() const = 0;
    virtual BYTE GetPitch() const = 0;
    // Played start tick of the event.
    virtual std::int32_t GetAttackTime() const = 0;
    // The location kept with the note for the release of its event
    // (measure 0, slice 0 when unknown).
    virtual CLocation GetPlayedEndLocation() const = 0;

    // ---- undoable operations ----
    virtual void SetVoice(CUndoManager* undo, int voice) = 0;
    virtual void SetTieContinuation(CUndoManager* undo, int value) = 0;
    // Makes `end` the end of the whole chain: pieces are added in new measures
    // when lengthening is allowed, pieces at or after the end are deleted (and
    // taken out of `list`), every remaining piece gets the end.
    virtual void SetEndLocation(CUndoManager* undo, const CLocation& end, int lengthen,
                                std::vector<CEngraveNote*>* list) = 0;
    // Moves the piece into another slice of the same measure.
    virtual void MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* slice) = 0;
    // A new piece of this note's played event in `slice`: registers itself in
    // the slice (no duplicate check), marks the measure dirty and links into
    // the event's chain in position order.
    virtual CEngraveNote* NewPiece(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& end,
                                   int voice) = 0;
    // A copy of this piece in another slice for the given (copied) event.
    virtual CEngraveNote* ConstructCopy(CUndoManager* undo, CTrackMeasureSlice* slice, int copyFlag,
                                        std::int32_t tickOffset, CEventNoteOn* event) = 0;

    // ---- derived from the links ----
    // The first piece of the played note (identifies the played note).
    CEngraveNote* GetFirstPieceOfEvent() {
        CEngraveNote* p = this;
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

// An attached slice object that plays notes (trills, turns, grace-note groups).
class CEngraveOrnament : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsOrnament() const override { return 1; }

    virtual CEngraveOrnament* GetNextOrnament() const = 0;
    virtual void SetNextOrnament(CEngraveOrnament* next) = 0;
    // 1: the ornament's played notes must be made again.
    virtual void SetRegenerate(int value) = 0;
    virtual void GetSpan(CLocation& start, CLocation& end, int& endIncluded) const = 0;
    // The ornament's position code for a location (13: performed there).
    virtual int GetPositionCode(const CLocation& location) const = 0;
    virtual int IsGraceNoteGroup() const { return 0; }
    // Grace-note groups: attached at the grace notes' own position (clear: the
    // group hangs on its anchor note and is written before it).
    virtual int IsAttachedAtOwnPosition() const { return 0; }
};

// Text cells, chord names, lyrics, dynamics and the other objects attached to a slice.
class CTrackMeasureSliceEngrave : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsSliceAttached() const override { return 1; }

    virtual int IsLyric() const { return 0; }
    virtual int IsChordName() const { return 0; }
    // Stored in the late pass (accompaniment style marks).
    virtual int IsLatePassObject() const { return 0; }
    // A copy attached to the destination slice.
    virtual CTrackMeasureSliceEngrave* CopyToSlice(CUndoManager* undo, CTrackMeasureSlice* slice) = 0;
    // Text cells: one line of the text (a lyric's verses are its lines); the whole text.
    virtual bool GetLine(int line, std::string& text) const {
        (void)line;
        text.clear();
        return false;
    }
    virtual std::string GetText() const { return {}; }
    virtual void SetText(CUndoManager* undo, const std::string& text) { (void)undo, (void)text; }

    // The engraved layer's maker of a new lyric attached to a slice; null
    // until that layer registers it.
    static CTrackMeasureSliceEngrave* (*s_pfnNewLyric)(CUndoManager* undo, CTrackMeasureSlice* slice);
};

// A voice record's beam group and articulation.
class CEngraveBeamGroup : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsBeamGroup() const override { return 1; }
    virtual CEngraveBeamGroup* CopyForVoice(CUndoManager* undo, CTrackMeasureSliceVoice* owner) = 0;
};

class CEngraveArticulation : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsArticulation() const override { return 1; }
    virtual CEngraveArticulation* CopyForVoice(CUndoManager* undo, CTrackMeasureSliceVoice* owner) = 0;
};

// Free text and spanning objects (slurs, hairpins, octave lines, pedals,
// shapes) starting in a measure; the measure's lists link through the objects.
class CEngraveFreeText : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsFreeText() const override { return 1; }
    virtual CEngraveFreeText* GetNextInMeasure() const = 0;
    virtual void SetNextInMeasure(CEngraveFreeText* next) = 0;
    virtual CEngraveFreeText* GetPrevInMeasure() const = 0;
    virtual void SetPrevInMeasure(CEngraveFreeText* prev) = 0;
    virtual CSlice GetSliceValue() const = 0;
};

class CEngraveSpanningObject : public CEngrave {
public:
    using CEngrave::CEngrave;
    int IsSpanningObject() const override { return 1; }
    virtual CEngraveSpanningObject* GetNextInMeasure() const = 0;
    virtual void SetNextInMeasure(CEngraveSpanningObject* next) = 0;
    virtual CEngraveSpanningObject* GetPrevInMeasure() const = 0;
    virtual void SetPrevInMeasure(CEngraveSpanningObject* prev) = 0;
    virtual CSlice GetStartSlice() const = 0;
    virtual int GetVerticalValue() const = 0;
};

}  // namespace KE
