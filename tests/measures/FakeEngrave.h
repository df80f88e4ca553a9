/*
 * Supplies concrete notes, ornaments and free texts that a test can hang into real track measures
 * and slices, with plain public fields it can set and read directly. The measure code drives them
 * through the virtual methods of their base classes, and the slice or measure that owns an object
 * keeps its list through the link accessors. A note is a chain of pieces sharing one end, and each
 * operation on it has to keep both the chain and the slice lists in step. Changes that undo must
 * take back call PrepareModify before the field is written.
 */
#pragma once
// Small stand-ins for the engraved layer: notes that keep their chain of
// pieces, grace-note groups with a span, and free texts. They do what the
// engraved layer's operations promise the track measures, and no more.
#include <vector>

#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureFreeText.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "undo/UndoSnapshot.h"

namespace KE::test {

// What every stand-in does alike: a deleted one leaves its owner when asked.
template <class Base>
class FakeEngrave : public Base {
public:
    using Base::Base;

protected:
    // The object leaves its owner's list before it is given up to undo. With detach zero, or
    // without an owner, the list is left alone. The this-> is required because the base is a
    // template parameter, so a plain call would not be looked up there.
    template <class Owner>
    void DeleteFrom(Owner* owner, CUndoManager* undo, int detach) {
        if (detach && owner) owner->RemoveEngraveObject(undo, this);
        this->DeleteUndoable(undo);
    }
};

class FakeNote : public FakeEngrave<CTrackMeasureNote> {
public:
    // The piece's fields (owner, event, piece links), then the stand-in's own.
    struct Snapshot : CEngraveManyToOneEventUndoSnapshot {
        // Each slot here pairs with a visit in VisitSnapshotFields. pitch, attack and playedEnd
        // have none, so a test that changes them inside an edit should not expect undo to bring
        // them back.
        CTrackMeasureSlice* slice = nullptr;
        CTrackMeasureNote *prevInSlice = nullptr, *nextInSlice = nullptr;
        FakeNote *prevPiece = nullptr, *nextPiece = nullptr;
        int voice = 0, tie = 0, headOverride = 0;
        CLocation end;
    };

    explicit FakeNote(CUndoManager* undo) : FakeEngrave(undo) {}

    CTrackMeasureSlice* slice = nullptr;
    CTrackMeasureNote* prevInSlice = nullptr;
    CTrackMeasureNote* nextInSlice = nullptr;
    FakeNote* prevPiece = nullptr;
    FakeNote* nextPiece = nullptr;
    int voice = 0;
    // End of the whole played note, not of this piece: SetEndLocation writes the same value into
    // each piece of the chain. The end is exclusive, so a note ending at 960 no longer sounds at
    // 960.
    CLocation end;
    // Set to 1 on pieces that continue a note. NewPiece leaves it at 0, so its caller has to set
    // it.
    int tie = 0;
    int headOverride = 0;
    BYTE pitch = 60;
    std::int32_t attack = 0;
    CLocation playedEnd;
    CEventNoteOn* event = nullptr;

    CTrackMeasureSlice* GetSlice() const override { return slice; }
    void SetSlice(CTrackMeasureSlice* s) override { slice = s; }
    CTrackMeasureNote* GetPrevInSlice() const override { return prevInSlice; }
    void SetPrevInSlice(CTrackMeasureNote* n) override { prevInSlice = n; }
    CTrackMeasureNote* GetNextInSlice() const override { return nextInSlice; }
    void SetNextInSlice(CTrackMeasureNote* n) override { nextInSlice = n; }
    CTrackMeasureNote* GetPrevPiece() const override { return prevPiece; }
    CTrackMeasureNote* GetNextPiece() const override { return nextPiece; }
    int GetVoice() const override { return voice; }
    CLocation GetEndLocation() const override { return end; }
    // Writes this one piece and records nothing for undo, unlike SetEndLocation, which treats the
    // whole chain.
    void SetEndLocationValue(const CLocation& e) override { end = e; }
    int IsTieContinuation() const override { return tie; }
    int HasNoteHeadOverride() const override { return headOverride; }
    CEventNoteOn* GetEvent() const override { return event; }
    BYTE GetPitch() const override { return pitch; }
    std::int32_t GetAttackTime() const override { return attack; }
    CLocation GetPlayedEndLocation() const override { return playedEnd; }

    void SetVoiceField(CUndoManager* undo, int v) override {
        // The snapshot has to be taken before the write, or undo would restore the new voice.
        PrepareModify(undo);
        voice = v;
    }
    void SetTieContinuation(CUndoManager* undo, int value) override {
        // An unchanged value returns before PrepareModify, so nothing is recorded for it.
        if (tie == value) return;
        PrepareModify(undo);
        tie = value;
    }
    // Sets the end for the whole played note, whichever piece it is called on. Pieces starting at
    // or after the new end are deleted, and those left all get the new end. With pieces at 0 and
    // 960, a new end of 960 deletes the second one.
    void SetEndLocation(CUndoManager* undo, const CLocation& newEnd, int, std::vector<CTrackMeasureNote*>*) override {
        FakeNote* first = static_cast<FakeNote*>(GetFirstPieceOfEvent());
        CLocation e = newEnd;
        const CLocation start = GetStartLocation();
        // An end at or before this piece's start becomes start plus 15 ticks: a start of 480 with
        // an end of 480 gives 495. This also keeps the piece the call was made on out of the
        // deletion below.
        if (e <= start) e = CLocation(start.m_measure, start.m_slice.PlusTicks(15));
        for (FakeNote* p = first; p;) {
            // The next link is read before Delete, which takes p out of the chain. The first piece
            // is exempt, so the note itself survives.
            FakeNote* next = p->nextPiece;
            if (p != first && p->GetStartLocation() >= e) p->Delete(undo, 1);
            p = next;
        }
        for (FakeNote* p = first; p; p = p->nextPiece) {
            p->PrepareModify(undo);
            p->end = e;
        }
    }
    void MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* to) override {
        // The old slice must let go first, while the slice field still names it. The field is not
        // tested for null, so the note has to be in a slice already.
        slice->RemoveEngraveObject(undo, this);
        // The duplicate check is off, so a note of the same pitch and voice already there does not
        // stop the move.
        to->AddNote(undo, this, /*duplicateCheck=*/false);
    }
    // Makes a further piece of the same played note in another slice, sharing its event, and links
    // it into the chain by position. It may be called on any piece, since the search starts from
    // the first.
    CTrackMeasureNote* NewPiece(CUndoManager* undo, CTrackMeasureSlice* to, const CLocation& e, int v) override {
        auto* piece = new FakeNote(undo);
        piece->pitch = pitch;
        piece->voice = v;
        piece->end = e;
        piece->attack = attack;
        piece->playedEnd = playedEnd;
        piece->event = event;
        to->AddNote(undo, piece, /*duplicateCheck=*/false);
        to->GetTrackMeasure()->MarkDirty();
        // Link into the chain in position order.
        const CLocation at = to->GetLocation();
        // With pieces at 0 and 960 and a new one at 480, the walk stops at 0 and before becomes
        // the piece at 960. A new piece is never put ahead of the first, so the target slice must
        // lie after the first piece's.
        FakeNote* after = static_cast<FakeNote*>(GetFirstPieceOfEvent());
        while (after->nextPiece && after->nextPiece->GetStartLocation() < at) after = after->nextPiece;
        FakeNote* before = after->nextPiece;
        // The neighbours existed before the edit, so each is recorded before its link changes.
        after->PrepareModify(undo);
        after->nextPiece = piece;
        piece->prevPiece = after;
        piece->nextPiece = before;
        if (before) {
            before->PrepareModify(undo);
            before->prevPiece = piece;
        }
        return piece;
    }
    // Copies one piece as a separate note with the event the caller supplies. It gets no piece
    // links, tie or head override, attack and playedEnd keep their defaults, and the end is taken
    // over unshifted.
    CTrackMeasureNote* ConstructCopy(CUndoManager* undo, CTrackMeasureSlice* to, int, std::int32_t,
                                     CEventNoteOn* copied) override {
        auto* copy = new FakeNote(undo);
        copy->event = copied;
        copy->pitch = pitch;
        copy->voice = voice;
        copy->end = end;
        to->AddNote(undo, copy, /*duplicateCheck=*/false);
        return copy;
    }
    // Takes one piece out of its slice and joins its neighbours: with pieces at 0, 480 and 960,
    // deleting the middle one links 0 to 960. The other pieces stay, and when the first is deleted
    // the next one becomes first.
    void Delete(CUndoManager* undo, int detach) override {
        if (detach && slice) slice->RemoveEngraveObject(undo, this);
        if (prevPiece) {
            prevPiece->PrepareModify(undo);
            prevPiece->nextPiece = nextPiece;
        }
        if (nextPiece) {
            nextPiece->PrepareModify(undo);
            nextPiece->prevPiece = prevPiece;
        }
        DeleteUndoable(undo);
    }

    CUndoSnapshot* CreateSnapshot() override { return new Snapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override {
        // The cast holds because CreateSnapshot makes this same Snapshot type.
        SaveOrRestoreFields(*this, save, static_cast<Snapshot&>(*snapshot));
    }
    // One list serves both saving and restoring, so the two cannot drift apart. A new field that
    // undo must cover needs a slot in Snapshot and a visit here.
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, Snapshot& s) {
        // This template hides the base's one of the same name, so the base fields are reached by
        // naming the class.
        CTrackMeasureNote::VisitSnapshotFields(visit, s);
        visit(slice, s.slice);
        visit(prevInSlice, s.prevInSlice);
        visit(nextInSlice, s.nextInSlice);
        visit(prevPiece, s.prevPiece);
        visit(nextPiece, s.nextPiece);
        visit(voice, s.voice);
        visit(tie, s.tie);
        visit(headOverride, s.headOverride);
        visit(end, s.end);
    }
};

// A grace-note group (or, with grace clear, a plain ornament) over a span.
class FakeOrnament : public FakeEngrave<CTrackMeasureOrnament> {
public:
    explicit FakeOrnament(CUndoManager* undo) : FakeEngrave(undo) {}
    // Whoever creates the ornament must set this, as Delete uses it to leave the slice's chain.
    CTrackMeasureSlice* slice = nullptr;
    CTrackMeasureOrnament* next = nullptr;
    // The span is independent of the slice the ornament is attached to and may begin in the
    // measure before, such as 1800 in measure 0 to the start of measure 1.
    CLocation start, end;
    int included = 1;
    int grace = 1;
    // Cleared by a test for a group that hangs on its anchor note instead of standing at its own
    // position.
    int ownPosition = 1;
    int regenerate = 0;
    int positionCode = 0;

    CTrackMeasureOrnament* GetNextOrnament() const override { return next; }
    void SetNextOrnament(CTrackMeasureOrnament* n) override { next = n; }
    void SetRegenerate(int value) override { regenerate = value; }
    void GetSpan(CLocation& s, CLocation& e, int& inc) const override {
        s = start;
        e = end;
        inc = included;
    }
    int GetPositionCode(const CLocation&) const override { return positionCode; }
    int IsGraceNoteGroup() const override { return grace; }
    int IsAttachedAtOwnPosition() const override { return ownPosition; }
    void Delete(CUndoManager* undo, int detach) override { DeleteFrom(slice, undo, detach); }
};

// A text belongs to a measure rather than a slice, so the creator sets measure and at itself, and
// Delete detaches it from the measure's doubly linked list.
class FakeFreeText : public FakeEngrave<CTrackMeasureFreeText> {
public:
    explicit FakeFreeText(CUndoManager* undo) : FakeEngrave(undo) {}
    CTrackMeasure* measure = nullptr;
    CTrackMeasureFreeText* next = nullptr;
    CTrackMeasureFreeText* prev = nullptr;
    CSlice at;

    CTrackMeasureFreeText* GetNextInMeasure() const override { return next; }
    void SetNextInMeasure(CTrackMeasureFreeText* n) override { next = n; }
    CTrackMeasureFreeText* GetPrevInMeasure() const override { return prev; }
    void SetPrevInMeasure(CTrackMeasureFreeText* p) override { prev = p; }
    CSlice GetSliceValue() const override { return at; }
    void Delete(CUndoManager* undo, int detach) override { DeleteFrom(measure, undo, detach); }
};

}  // namespace KE::test
