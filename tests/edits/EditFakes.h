#pragma once
// Stand-ins for the engraved layer as the structural edits use it: notes whose
// pieces belong to the note-on that plays them (a played note and its chain
// of pieces stay one), the note operations the edits ask of that layer, and
// lyrics. The notes and lyrics are stored classes, so a song holding them can
// be written to a song file.
#include <string>
#include <vector>

#include <map>

#include "scrivel/events/EventEngraving.h"
#include "scrivel/song/DrumKitLookup.h"
#include "scrivel/song/TrackTranscriber.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/NoteChainOperations.h"
#include "undo/UndoSnapshot.h"

namespace KE::test {

// The event's view of a piece (a second base, so that its class test does not
// meet the engraved base's test of the same name).
class EventPiece : public CEventEngraving {
public:
    bool IsEngraveNote() const override { return true; }
};

class EditNote : public CEngraveNote, public EventPiece {
    DECLARE_SERIAL(EditNote)
public:
    struct Snapshot : CUndoSnapshot {
        CTrackMeasureSlice* slice = nullptr;
        CEngraveNote *prevInSlice = nullptr, *nextInSlice = nullptr;
        EditNote *prevPiece = nullptr, *nextPiece = nullptr;
        CEventNoteOn* event = nullptr;
        int voice = 0, tie = 0, headOverride = 0;
        CLocation end;
    };

    EditNote() : CEngraveNote(nullptr) {}
    explicit EditNote(CUndoManager* undo) : CEngraveNote(undo) {}

    CTrackMeasureSlice* slice = nullptr;
    CEngraveNote* prevInSlice = nullptr;
    CEngraveNote* nextInSlice = nullptr;
    EditNote* prevPiece = nullptr;
    EditNote* nextPiece = nullptr;
    CEventNoteOn* event = nullptr;
    int voice = 0;
    int tie = 0;
    int headOverride = 0;
    CLocation end;

    void Serialize(CArchive& ar) override;

    // ---- CEngrave ----
    void Delete(CUndoManager* undo, int detach) override;
    void ScaleBy(CUndoManager*, int, int) override {}
    void FlushDirty(CTrackMeasure*) override {}

    // ---- CEngraveNote ----
    CTrackMeasureSlice* GetSlice() const override { return slice; }
    void SetSlice(CTrackMeasureSlice* s) override { slice = s; }
    CEngraveNote* GetPrevInSlice() const override { return prevInSlice; }
    void SetPrevInSlice(CEngraveNote* n) override { prevInSlice = n; }
    CEngraveNote* GetNextInSlice() const override { return nextInSlice; }
    void SetNextInSlice(CEngraveNote* n) override { nextInSlice = n; }
    EditNote* GetPrevPiece() const override { return prevPiece; }
    EditNote* GetNextPiece() const override { return nextPiece; }
    int GetVoice() const override { return voice; }
    CLocation GetEndLocation() const override { return end; }
    void SetEndLocationValue(const CLocation& e) override { end = e; }
    int IsTieContinuation() const override { return tie; }
    int HasNoteHeadOverride() const override { return headOverride; }
    CEventNoteOn* GetEvent() const override { return event; }
    BYTE GetPitch() const override;
    std::int32_t GetAttackTime() const override;
    CLocation GetPlayedEndLocation() const override { return CLocation(); }
    void SetVoice(CUndoManager* undo, int v) override;
    void SetTieContinuation(CUndoManager* undo, int value) override;
    void SetEndLocation(CUndoManager* undo, const CLocation& newEnd, int lengthen,
                        std::vector<CEngraveNote*>* list) override;
    void MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* to) override;
    CEngraveNote* NewPiece(CUndoManager* undo, CTrackMeasureSlice* to, const CLocation& e, int v) override;
    CEngraveNote* ConstructCopy(CUndoManager* undo, CTrackMeasureSlice* to, int copyFlag, std::int32_t tickOffset,
                                CEventNoteOn* copied) override;

    // ---- CEventEngraving ----
    CObject* GetPieceObject() override { return this; }
    CMidiEvent* GetPieceEvent() const override;
    void SetPieceEvent(CUndoManager* undo, CMidiEvent* e) override;
    void SetNextPiece(CUndoManager* undo, CEventEngraving* next) override;
    void ReleaseFromEvent(CUndoManager* undo) override;
    void DeleteFromSong(CUndoManager* undo) override;
    int GetStartMeasureIndex() const override;

    // ---- the chain of pieces ----
    EditNote* First();
    EditNote* Last();
    // Joins the event's chain in position order.
    void AttachToEvent(CUndoManager* undo, CEventNoteOn* on);
    // Leaves the event's chain; an event without pieces goes when asked.
    void DetachFromEvent(CUndoManager* undo, bool deleteEmptyEvent);

    CUndoSnapshot* CreateSnapshot() override { return new Snapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override {
        SaveOrRestoreFields(*this, save, static_cast<Snapshot&>(*snapshot));
    }
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, Snapshot& s) {
        visit(slice, s.slice);
        visit(prevInSlice, s.prevInSlice);
        visit(nextInSlice, s.nextInSlice);
        visit(prevPiece, s.prevPiece);
        visit(nextPiece, s.nextPiece);
        visit(event, s.event);
        visit(voice, s.voice);
        visit(tie, s.tie);
        visit(headOverride, s.headOverride);
        visit(end, s.end);
    }
};

// The note operations of the engraved layer, done on EditNote.
class EditChainOperations : public CNoteChainOperations {
public:
    void JoinTiedPiece(CUndoManager* undo, CEngraveNote* piece, CEngraveNote* earlier, bool tieMark) override;
    void BreakTieBefore(CUndoManager* undo, CEngraveNote* piece, std::int32_t attack, std::int32_t release) override;
    void AbsorbNote(CUndoManager* undo, CEngraveNote* note, CEngraveNote* later) override;
    void DeleteNote(CUndoManager* undo, CEngraveNote* piece) override;
    void SetReleaseTime(CUndoManager* undo, CEngraveNote* piece, std::int32_t tick) override;
    CEngraveNote* CreateNote(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& writtenEnd, int voice,
                             int pitch, std::int32_t attack, int velocity, std::int32_t release,
                             int releaseVelocity) override;
    void NormaliseTies(CUndoManager* undo, CEngraveNote* piece) override;
};

// A lyric: its text, one line per verse.
class EditLyric : public CTrackMeasureSliceEngrave {
    DECLARE_SERIAL(EditLyric)
public:
    struct Snapshot : CUndoSnapshot {
        CTrackMeasureSlice* slice = nullptr;
        std::string text;
    };
    EditLyric() : CTrackMeasureSliceEngrave(nullptr) {}
    explicit EditLyric(CUndoManager* undo) : CTrackMeasureSliceEngrave(undo) {}

    CTrackMeasureSlice* slice = nullptr;
    std::string text;

    void Serialize(CArchive& ar) override;
    void Delete(CUndoManager* undo, int detach) override;
    void ScaleBy(CUndoManager*, int, int) override {}
    void FlushDirty(CTrackMeasure*) override {}
    int IsLyric() const override { return 1; }
    CTrackMeasureSliceEngrave* CopyToSlice(CUndoManager* undo, CTrackMeasureSlice* to) override;
    bool GetLine(int line, std::string& out) const override;
    std::string GetText() const override { return text; }
    void SetText(CUndoManager* undo, const std::string& t) override;

    // Made and attached to the slice (the lyric maker the slices call).
    static CTrackMeasureSliceEngrave* Make(CUndoManager* undo, CTrackMeasureSlice* slice);

    CUndoSnapshot* CreateSnapshot() override { return new Snapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override {
        SaveOrRestoreFields(*this, save, static_cast<Snapshot&>(*snapshot));
    }
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, Snapshot& s) {
        visit(slice, s.slice);
        visit(text, s.text);
    }
};

// Writes every played note that has no piece yet as a note of the single
// voice from its attack to its release.
class EditTranscriber : public CTrackTranscriber {
public:
    void TranscribeTrack(CUndoManager* undo, CTrack* track) override;
    void RetranscribeTrack(CUndoManager* undo, CTrack* track, const CLocation& start, const CLocation& end) override;
    int calls = 0;
};

// Every track has a device; the kit names the keys it knows.
class EditDrumKits : public CDrumKitLookup {
public:
    std::map<int, std::string> names;
    bool hasDevice = true;
    bool ResolveOutputDevice(CTrack*) override { return hasDevice; }
    bool FindDrumNoteName(CTrack*, int key, std::string& name) override {
        auto it = names.find(key);
        if (it == names.end()) return false;
        name = it->second;
        return true;
    }
};

// Puts the stand-ins in place for one test and takes them away after it.
class EditLayerScope {
public:
    EditLayerScope();
    ~EditLayerScope();
    EditLayerScope(const EditLayerScope&) = delete;
    EditLayerScope& operator=(const EditLayerScope&) = delete;

private:
    EditChainOperations m_ops;
    CNoteChainOperations* m_previousOps = nullptr;
    const CRuntimeClass* m_previousPieceClass = nullptr;
    CEventEngraving* (*m_previousFromObject)(CObject*) = nullptr;
    CTrackMeasureSliceEngrave* (*m_previousLyric)(CUndoManager*, CTrackMeasureSlice*) = nullptr;
};

}  // namespace KE::test
