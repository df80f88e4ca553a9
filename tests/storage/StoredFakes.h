/*
 * Gives the storage tests concrete engraved objects that can pass through an archive and come back
 * as the same class. The serial declaration and the default constructor let the archive create an
 * empty object, which its Serialize then fills. All records begin with the owner reference and one
 * 32-bit value, handled by a shared helper, so the owner pointer has to be in place before a save.
 * Links between siblings are in the record just for ornaments; whoever reads a slur has to link it
 * into its measure again.
 */
#pragma once
// Stored stand-ins for the engraved layer: each keeps its owner and one value
// of its own in the song file; the measures' fakes do the rest.
#include "platform/core/Archive.h"
#include "scrivel/song/TrackMeasureArticulation.h"
#include "scrivel/song/TrackMeasureBeamGroup.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureSpanningObject.h"
#include "tests/measures/FakeEngrave.h"

namespace KE::test {

// Owner reference and one value, as every stand-in stores them.
template <class Owner>
void SerializeOwnerAndValue(CArchive& ar, Owner*& owner, int& value) {
    // Both branches must keep the same order and width: the owner reference first, then four bytes
    // for the value. A change to one side alone shifts everything read after it.
    if (ar.IsStoring()) {
        ar.WriteObject(owner);
        ar << std::int32_t(value);
    } else {
        // The owner is read through the common base of measures, slices and voice records and then
        // narrowed, so an owner of another class becomes null.
        owner = DYNAMIC_DOWNCAST(Owner, ar.ReadObjectAs<CTrackPosition>());
        value = ar.ReadLong();
    }
}

// A stored note keeps its slice and pitch; links and voice come from the slice.
class StoredNote : public FakeNote {
    DECLARE_SERIAL(StoredNote)
public:
    StoredNote() : FakeNote(nullptr) {}

    void Serialize(CArchive& ar) override {
        // The helper needs an int reference while pitch is a byte, so the pitch travels through a
        // local. On loading, the initial value is overwritten and the result narrowed back.
        int value = pitch;
        SerializeOwnerAndValue(ar, slice, value);
        pitch = BYTE(value);
    }
};

// An ornament keeps the link to the next one in its own record.
class StoredOrnament : public FakeOrnament {
    DECLARE_SERIAL(StoredOrnament)
public:
    StoredOrnament() : FakeOrnament(nullptr) { grace = ownPosition = 0; }
    int kind = 0;

    void Serialize(CArchive& ar) override {
        SerializeOwnerAndValue(ar, slice, kind);
        // The link comes last in both directions. Writing the head also writes the ornament behind
        // it, so a chain 2, 1 stores the record of 1 inside that of 2.
        if (ar.IsStoring())
            ar.WriteObject(next);
        else
            next = dynamic_cast<CTrackMeasureOrnament*>(ar.ReadObject(nullptr));
    }
};

class StoredTextCell : public FakeEngrave<CTrackMeasureSliceEngrave> {
    DECLARE_SERIAL(StoredTextCell)
public:
    StoredTextCell() : FakeEngrave(nullptr) {}
    CTrackMeasureSlice* slice = nullptr;
    int value = 0;

    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, slice, value); }
    CTrackMeasureSliceEngrave* Clone(CUndoManager*, CTrackMeasureSlice*) override { return nullptr; }
    void Delete(CUndoManager* undo, int detach) override { DeleteFrom(slice, undo, detach); }
};

// The accompaniment style mark: written in the late pass.
class StoredStyleMark : public StoredTextCell {
    DECLARE_SERIAL(StoredStyleMark)
public:
    // This answer is all that sets the mark apart from a plain text cell; its record has the same
    // layout under another class name.
    int IsAccompanimentStyle() const override { return 1; }
};

class StoredBeamGroup : public FakeEngrave<CTrackMeasureBeamGroup> {
    DECLARE_SERIAL(StoredBeamGroup)
public:
    StoredBeamGroup() : FakeEngrave(nullptr) {}
    CTrackMeasureSliceVoice* voice = nullptr;
    int value = 0;
    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, voice, value); }
    CTrackMeasureBeamGroup* CopyForVoice(CUndoManager*, CTrackMeasureSliceVoice*) override { return nullptr; }
    void Delete(CUndoManager* undo, int) override { DeleteUndoable(undo); }
};

class StoredArticulation : public FakeEngrave<CTrackMeasureArticulation> {
    DECLARE_SERIAL(StoredArticulation)
public:
    StoredArticulation() : FakeEngrave(nullptr) {}
    CTrackMeasureSliceVoice* voice = nullptr;
    int value = 0;
    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, voice, value); }
    CTrackMeasureArticulation* CopyForVoice(CUndoManager*, CTrackMeasureSliceVoice*) override { return nullptr; }
    void Delete(CUndoManager* undo, int) override { DeleteUndoable(undo); }
};

class StoredFreeText : public FakeFreeText {
    DECLARE_SERIAL(StoredFreeText)
public:
    // The position is not part of the record, so a loaded text stands at slice zero whatever it
    // had before saving.
    StoredFreeText() : FakeFreeText(nullptr) { at = g_sliceZero; }
    int value = 0;
    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, measure, value); }
};

class StoredSlur : public FakeEngrave<CTrackMeasureSpanningObject> {
    DECLARE_SERIAL(StoredSlur)
public:
    StoredSlur() : FakeEngrave(nullptr) {}
    CTrackMeasure* measure = nullptr;
    CTrackMeasureSpanningObject* next = nullptr;
    CTrackMeasureSpanningObject* prev = nullptr;
    int value = 0;
    // Neither next nor prev is written. After loading, both are null until the list is rebuilt
    // through the setters below.
    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, measure, value); }
    CTrackMeasureSpanningObject* GetNextInMeasure() const override { return next; }
    void SetNextInMeasure(CTrackMeasureSpanningObject* n) override { next = n; }
    CTrackMeasureSpanningObject* GetPrevInMeasure() const override { return prev; }
    void SetPrevInMeasure(CTrackMeasureSpanningObject* p) override { prev = p; }
    CSlice GetStartSlice() const override { return g_sliceZero; }
    int GetVerticalValue() const override { return value; }
    void Delete(CUndoManager* undo, int detach) override { DeleteFrom(measure, undo, detach); }
};

}  // namespace KE::test
