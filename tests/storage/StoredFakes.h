#pragma once
// Stored stand-ins for the engraved layer: each keeps its owner and one value
// of its own in the song file, and does what the measures ask of it.
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"

namespace KE::test {

// Owner reference and one value, as every stand-in stores them.
template <class Owner>
void SerializeOwnerAndValue(CArchive& ar, Owner*& owner, int& value) {
    if (ar.IsStoring()) {
        ar.WriteObject(owner);
        ar << std::int32_t(value);
    } else {
        owner = DYNAMIC_DOWNCAST(Owner, ar.ReadObjectAs<CTrackPosition>());
        value = ar.ReadLong();
    }
}

class StoredNote : public CEngraveNote {
    DECLARE_SERIAL(StoredNote)
public:
    StoredNote() : CEngraveNote(nullptr) {}
    CTrackMeasureSlice* slice = nullptr;
    CEngraveNote* prevInSlice = nullptr;
    CEngraveNote* nextInSlice = nullptr;
    int pitch = 60;
    int voice = 0;

    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, slice, pitch); }

    CTrackMeasureSlice* GetSlice() const override { return slice; }
    void SetSlice(CTrackMeasureSlice* s) override { slice = s; }
    CEngraveNote* GetPrevInSlice() const override { return prevInSlice; }
    void SetPrevInSlice(CEngraveNote* n) override { prevInSlice = n; }
    CEngraveNote* GetNextInSlice() const override { return nextInSlice; }
    void SetNextInSlice(CEngraveNote* n) override { nextInSlice = n; }
    CEngraveNote* GetPrevPiece() const override { return nullptr; }
    CEngraveNote* GetNextPiece() const override { return nullptr; }
    int GetVoice() const override { return voice; }
    CLocation GetEndLocation() const override { return CLocation(); }
    void SetEndLocationValue(const CLocation&) override {}
    int IsTieContinuation() const override { return 0; }
    int HasNoteHeadOverride() const override { return 0; }
    CEventNoteOn* GetEvent() const override { return nullptr; }
    BYTE GetPitch() const override { return BYTE(pitch); }
    std::int32_t GetAttackTime() const override { return 0; }
    CLocation GetPlayedEndLocation() const override { return CLocation(); }
    void SetVoice(CUndoManager*, int v) override { voice = v; }
    void SetTieContinuation(CUndoManager*, int) override {}
    void SetEndLocation(CUndoManager*, const CLocation&, int, std::vector<CEngraveNote*>*) override {}
    void MoveToSlice(CUndoManager*, CTrackMeasureSlice*) override {}
    CEngraveNote* NewPiece(CUndoManager*, CTrackMeasureSlice*, const CLocation&, int) override { return nullptr; }
    CEngraveNote* ConstructCopy(CUndoManager*, CTrackMeasureSlice*, int, std::int32_t, CEventNoteOn*) override {
        return nullptr;
    }
    void Delete(CUndoManager* undo, int detach) override {
        if (detach && slice) slice->RemoveEngraveObject(undo, this);
        DeleteUndoable(undo);
    }
    void ScaleBy(CUndoManager*, int, int) override {}
    void FlushDirty(CTrackMeasure*) override {}
};

// An ornament keeps the link to the next one in its own record.
class StoredOrnament : public CEngraveOrnament {
    DECLARE_SERIAL(StoredOrnament)
public:
    StoredOrnament() : CEngraveOrnament(nullptr) {}
    CTrackMeasureSlice* slice = nullptr;
    CEngraveOrnament* next = nullptr;
    int kind = 0;

    void Serialize(CArchive& ar) override {
        SerializeOwnerAndValue(ar, slice, kind);
        if (ar.IsStoring())
            ar.WriteObject(next);
        else
            next = dynamic_cast<CEngraveOrnament*>(ar.ReadObject(nullptr));
    }
    CEngraveOrnament* GetNextOrnament() const override { return next; }
    void SetNextOrnament(CEngraveOrnament* n) override { next = n; }
    void SetRegenerate(int) override {}
    void GetSpan(CLocation& s, CLocation& e, int& inc) const override {
        s = e = CLocation();
        inc = 1;
    }
    int GetPositionCode(const CLocation&) const override { return 0; }
    void Delete(CUndoManager* undo, int detach) override {
        if (detach && slice) slice->RemoveEngraveObject(undo, this);
        DeleteUndoable(undo);
    }
    void ScaleBy(CUndoManager*, int, int) override {}
    void FlushDirty(CTrackMeasure*) override {}
};

class StoredTextCell : public CTrackMeasureSliceEngrave {
    DECLARE_SERIAL(StoredTextCell)
public:
    StoredTextCell() : CTrackMeasureSliceEngrave(nullptr) {}
    CTrackMeasureSlice* slice = nullptr;
    int value = 0;

    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, slice, value); }
    CTrackMeasureSliceEngrave* CopyToSlice(CUndoManager*, CTrackMeasureSlice*) override { return nullptr; }
    void Delete(CUndoManager* undo, int detach) override {
        if (detach && slice) slice->RemoveEngraveObject(undo, this);
        DeleteUndoable(undo);
    }
    void ScaleBy(CUndoManager*, int, int) override {}
    void FlushDirty(CTrackMeasure*) override {}
};

// The accompaniment style mark: written in the late pass.
class StoredStyleMark : public StoredTextCell {
    DECLARE_SERIAL(StoredStyleMark)
public:
    int IsLatePassObject() const override { return 1; }
};

class StoredBeamGroup : public CEngraveBeamGroup {
    DECLARE_SERIAL(StoredBeamGroup)
public:
    StoredBeamGroup() : CEngraveBeamGroup(nullptr) {}
    CTrackMeasureSliceVoice* voice = nullptr;
    int value = 0;
    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, voice, value); }
    CEngraveBeamGroup* CopyForVoice(CUndoManager*, CTrackMeasureSliceVoice*) override { return nullptr; }
    void Delete(CUndoManager* undo, int) override { DeleteUndoable(undo); }
    void ScaleBy(CUndoManager*, int, int) override {}
    void FlushDirty(CTrackMeasure*) override {}
};

class StoredArticulation : public CEngraveArticulation {
    DECLARE_SERIAL(StoredArticulation)
public:
    StoredArticulation() : CEngraveArticulation(nullptr) {}
    CTrackMeasureSliceVoice* voice = nullptr;
    int value = 0;
    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, voice, value); }
    CEngraveArticulation* CopyForVoice(CUndoManager*, CTrackMeasureSliceVoice*) override { return nullptr; }
    void Delete(CUndoManager* undo, int) override { DeleteUndoable(undo); }
    void ScaleBy(CUndoManager*, int, int) override {}
    void FlushDirty(CTrackMeasure*) override {}
};

class StoredFreeText : public CEngraveFreeText {
    DECLARE_SERIAL(StoredFreeText)
public:
    StoredFreeText() : CEngraveFreeText(nullptr) {}
    CTrackMeasure* measure = nullptr;
    CEngraveFreeText* next = nullptr;
    CEngraveFreeText* prev = nullptr;
    int value = 0;
    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, measure, value); }
    CEngraveFreeText* GetNextInMeasure() const override { return next; }
    void SetNextInMeasure(CEngraveFreeText* n) override { next = n; }
    CEngraveFreeText* GetPrevInMeasure() const override { return prev; }
    void SetPrevInMeasure(CEngraveFreeText* p) override { prev = p; }
    CSlice GetSliceValue() const override { return g_sliceZero; }
    void Delete(CUndoManager* undo, int detach) override {
        if (detach && measure) measure->RemoveEngraveObject(undo, this);
        DeleteUndoable(undo);
    }
    void ScaleBy(CUndoManager*, int, int) override {}
    void FlushDirty(CTrackMeasure*) override {}
};

class StoredSlur : public CEngraveSpanningObject {
    DECLARE_SERIAL(StoredSlur)
public:
    StoredSlur() : CEngraveSpanningObject(nullptr) {}
    CTrackMeasure* measure = nullptr;
    CEngraveSpanningObject* next = nullptr;
    CEngraveSpanningObject* prev = nullptr;
    int value = 0;
    void Serialize(CArchive& ar) override { SerializeOwnerAndValue(ar, measure, value); }
    CEngraveSpanningObject* GetNextInMeasure() const override { return next; }
    void SetNextInMeasure(CEngraveSpanningObject* n) override { next = n; }
    CEngraveSpanningObject* GetPrevInMeasure() const override { return prev; }
    void SetPrevInMeasure(CEngraveSpanningObject* p) override { prev = p; }
    CSlice GetStartSlice() const override { return g_sliceZero; }
    int GetVerticalValue() const override { return value; }
    void Delete(CUndoManager* undo, int detach) override {
        if (detach && measure) measure->RemoveEngraveObject(undo, this);
        DeleteUndoable(undo);
    }
    void ScaleBy(CUndoManager*, int, int) override {}
    void FlushDirty(CTrackMeasure*) override {}
};

}  // namespace KE::test
