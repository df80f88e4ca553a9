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
#include "scrivel/song/NoteChainOperations.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/TrackTranscriber.h"
#include "undo/UndoSnapshot.h"

namespace KE::test {

class EditNote : public CTrackMeasureNote {
    DECLARE_SERIAL(EditNote)
public:
    // The piece's fields (owner, event, piece links), then the stand-in's own.
    struct Snapshot : CEngraveManyToOneEventUndoSnapshot {
        CTrackMeasureNote *prevInSlice = nullptr, *nextInSlice = nullptr;
        int voice = 0, tie = 0, headOverride = 0;
        CLocation end;
    };

    EditNote() = default;
    explicit EditNote(CUndoManager* undo) : CTrackMeasureNote(undo) {}

    CTrackMeasureNote* prevInSlice = nullptr;
    CTrackMeasureNote* nextInSlice = nullptr;
    int voice = 0;
    int tie = 0;
    int headOverride = 0;
    CLocation end;

    void Serialize(CArchive& ar) override;

    // ---- CTrackMeasureNote ----
    CTrackMeasureSlice* GetSlice() const override;
    void SetSlice(CTrackMeasureSlice* s) override;
    CTrackMeasureNote* GetPrevInSlice() const override { return prevInSlice; }
    void SetPrevInSlice(CTrackMeasureNote* n) override { prevInSlice = n; }
    CTrackMeasureNote* GetNextInSlice() const override { return nextInSlice; }
    void SetNextInSlice(CTrackMeasureNote* n) override { nextInSlice = n; }
    int GetVoice() const override { return voice; }
    CLocation GetEndLocation() const override { return end; }
    void SetEndLocationValue(const CLocation& e) override { end = e; }
    int IsTieContinuation() const override { return tie; }
    int HasNoteHeadOverride() const override { return headOverride; }
    CEventNoteOn* GetEvent() const override;
    BYTE GetPitch() const override;
    std::int32_t GetAttackTime() const override;
    CLocation GetPlayedEndLocation() const override { return CLocation(); }
    void SetVoiceField(CUndoManager* undo, int v) override;
    void SetTieContinuation(CUndoManager* undo, int value) override;
    void SetEndLocation(CUndoManager* undo, const CLocation& newEnd, int lengthen,
                        std::vector<CTrackMeasureNote*>* list) override;
    void MoveToSlice(CUndoManager* undo, CTrackMeasureSlice* to) override;
    CTrackMeasureNote* NewPiece(CUndoManager* undo, CTrackMeasureSlice* to, const CLocation& e, int v) override;
    CTrackMeasureNote* ConstructCopy(CUndoManager* undo, CTrackMeasureSlice* to, int copyFlag, std::int32_t tickOffset,
                                     CEventNoteOn* copied) override;
    // Keeps the pieces in order of their start.
    void AttachToEvent(CUndoManager* undo, CEventOneToManyEngrave* event) override;

    // ---- CEventEngraving ----
    bool IsEngraveNote() const override { return true; }
    int GetStartMeasureIndex() const override;

    EditNote* Prev() const { return static_cast<EditNote*>(GetPrevPiece()); }
    EditNote* Next() const { return static_cast<EditNote*>(GetNextPiece()); }
    EditNote* First();
    EditNote* Last();

    CUndoSnapshot* CreateSnapshot() override { return new Snapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override {
        CTrackMeasureNote::SaveOrRestoreSnapshot(save, snapshot);
        SaveOrRestoreFields(*this, save, static_cast<Snapshot&>(*snapshot));
    }
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, Snapshot& s) {
        visit(prevInSlice, s.prevInSlice);
        visit(nextInSlice, s.nextInSlice);
        visit(voice, s.voice);
        visit(tie, s.tie);
        visit(headOverride, s.headOverride);
        visit(end, s.end);
    }
};

// The note operations of the engraved layer, done on EditNote.
class EditChainOperations : public CNoteChainOperations {
public:
    void JoinTiedPiece(CUndoManager* undo, CTrackMeasureNote* piece, CTrackMeasureNote* earlier, bool tieMark) override;
    void BreakTieBefore(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t attack,
                        std::int32_t release) override;
    void AbsorbNote(CUndoManager* undo, CTrackMeasureNote* note, CTrackMeasureNote* later) override;
    void DeleteNote(CUndoManager* undo, CTrackMeasureNote* piece) override;
    void SetReleaseTime(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t tick) override;
    CTrackMeasureNote* CreateNote(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& writtenEnd, int voice,
                                  int pitch, std::int32_t attack, int velocity, std::int32_t release,
                                  int releaseVelocity) override;
    void NormaliseTies(CUndoManager* undo, CTrackMeasureNote* piece) override;
};

// A lyric: its text, one line per verse.
class EditLyric : public CTrackMeasureSliceEngrave {
    DECLARE_SERIAL(EditLyric)
public:
    struct Snapshot : CEngraveUndoSnapshot {
        std::string text;
    };
    EditLyric() = default;
    explicit EditLyric(CUndoManager* undo) : CTrackMeasureSliceEngrave(undo) {}

    std::string text;

    void Serialize(CArchive& ar) override;
    int IsLyric() const override { return 1; }
    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* to) override;
    bool GetLine(int line, std::string& out) const override;
    std::string GetText() const override { return text; }
    void SetText(CUndoManager* undo, const std::string& t) override;

    // Made and attached to the slice (the lyric maker the slices call).
    static CTrackMeasureSliceEngrave* Make(CUndoManager* undo, CTrackMeasureSlice* slice);

    CUndoSnapshot* CreateSnapshot() override { return new Snapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override {
        CTrackMeasureSliceEngrave::SaveOrRestoreSnapshot(save, snapshot);
        SaveOrRestoreFields(*this, save, static_cast<Snapshot&>(*snapshot));
    }
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, Snapshot& s) {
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
