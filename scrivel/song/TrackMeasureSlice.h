#pragma once
// One time position inside a track measure at which something is written:
// the engraved notes that start there (pieces of played notes, highest pitch
// first), the voice records of the position, the ornaments that hang there and
// the other engraved objects attached to it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/ListTieReConnect.h"
#include "scrivel/song/TrackPosition.h"
#include "undo/UndoableObList.h"

namespace KE {

class CTrackMeasureNote;
class CTrackMeasureOrnament;
class CTrackMeasureSliceEngrave;
class CTrackMeasureSliceVoice;
class CTrackMeasureZone;
class CMidiEvent;

// Error of a second note of one pitch and voice in one slice (two blanks after "overlapping").
constexpr int kErrNoteOverlap = 10700;
extern const char* const kNoteOverlapMessage;

// The slice value without its tick offset: slices that differ only in the
// offset share one written position.
inline CSlice SliceWithoutOffset(const CSlice& s) {
    CSlice r = s;
    r.m_offset = 0;
    return r;
}

// Field-by-field equality without the validity check of operator==, so any
// stored value, special ones included, may be compared.
inline bool IsSameSliceValue(const CSlice& a, const CSlice& b) {
    return a.m_num == b.m_num && a.m_den == b.m_den && a.m_offset == b.m_offset;
}

// Undo state of a slice: the position's, then value, links, voice records,
// attached list, notes and first ornament. Left out: the note-end marks,
// working state that the voice alignment rebuilds each time, and the list of
// members written to a file, rebuilt on each save.
class CTrackMeasureSliceUndoSnapshot : public CTrackPositionUndoSnapshot {
public:
    CSlice value;
    class CTrackMeasureSlice* next = nullptr;
    class CTrackMeasureSlice* prev = nullptr;
    CTrackMeasureSliceVoice* upper = nullptr;
    CTrackMeasureSliceVoice* lower = nullptr;
    CUndoableObList* attached = nullptr;
    CTrackMeasureNote* firstNote = nullptr;
    CTrackMeasureNote* lastNote = nullptr;
    CTrackMeasureOrnament* firstOrnament = nullptr;
};

// What CTrackMeasureSlice::CopyContentsFrom copies.
struct SSliceContentFilter {
    int wholeContent = 1;    // ClearRegion: delete whole slices of the conductor
    int chordNamesOnly = 0;  // on the conductor track: only chord names
};

class CTrackMeasureSlice : public CTrackPosition {
    DECLARE_SERIAL(CTrackMeasureSlice)
public:
    CTrackMeasureSlice();
    // With a parent measure the slice inserts itself into the measure's list.
    CTrackMeasureSlice(CUndoManager* undo, const CSlice& value, CTrackMeasure* parent);
    ~CTrackMeasureSlice() override;

    // Base pass: the slice's fields; pass 609: its accompaniment style mark.
    void Serialize(CArchive& ar) override;
    // After a song file's objects are all read: voice records, note owners
    // and the ornament chain agree with the slice. Engine error 17230 otherwise.
    void CheckLoadedContents() const;

    // ---- CTrackPosition ----
    CTrackMeasure* GetTrackMeasure() const override;
    void AddChild(CUndoManager* undo, CTrackPosition* child) override;
    void AddEngraveObject(CUndoManager* undo, CEngrave* object) override;
    void ReleaseChildren(CUndoManager* undo) override;
    void RemoveChild(CUndoManager* undo, CTrackPosition* child) override;
    int RemoveEngraveObject(CUndoManager* undo, CEngrave* object) override;
    // Also the voice records, notes, slice-attached objects and ornaments.
    void FlushDirty(CTrackMeasure* measure) override;
    // Numerator times b, denominator times a, normalised; voice records, notes
    // and attached objects scale with it.
    virtual void ScaleBy(CUndoManager* undo, int a, int b);

    // ---- fields ----
    const CSlice& GetValue() const { return m_value; }
    CLocation GetLocation() const;
    CTrackMeasureSlice* GetNext() const { return m_pNext; }
    CTrackMeasureSlice* GetPrev() const { return m_pPrev; }
    void SetNext(CTrackMeasureSlice* slice) { m_pNext = slice; }
    void SetPrev(CTrackMeasureSlice* slice) { m_pPrev = slice; }
    CTrackMeasureNote* GetFirstNote() const { return m_pFirstNote; }
    CTrackMeasureNote* GetLastNote() const { return m_pLastNote; }
    CTrackMeasureOrnament* GetFirstOrnament() const { return m_pFirstOrnament; }
    CTrackMeasureSliceVoice* GetUpperRecord() const { return m_pUpper; }
    CTrackMeasureSliceVoice* GetLowerRecord() const { return m_pLower; }
    std::vector<CTrackMeasureNote*> GetNotes() const;

    // ---- voice records ----
    CTrackMeasureSliceVoice* GetVoiceRecord(int kind, CUndoManager* undo, CreateMissing create);
    CTrackMeasureSliceVoice* GetVoiceRecordOfSide(bool upperSide) const;

    // ---- notes ----
    // Links the note by descending pitch; with the check a second note of one
    // pitch and voice raises error 10700.
    void AddNote(CUndoManager* undo, CTrackMeasureNote* note, bool duplicateCheck);
    CTrackMeasureNote* FindNote(int pitch, int voice) const;
    bool HasNoteOfVoice(int voice, bool skipContinued) const;
    bool HasAttackOfVoice(int voice, bool skipTied) const;
    bool HasAttackInVoices(bool single, bool upper, bool lower, bool skipTied) const;
    int CountNotes(int* firstPieces) const;
    bool IsEmpty() const;
    void SplitVoicesAtNote(CUndoManager* undo, bool upper, CTrackMeasureNote* note);
    CTrackMeasureNote* FindSoundingNote(int pitch, int voice) const;
    bool HasSoundingNote(int voice) const;
    CTrackMeasureSlice* FindLaterAttack(int pitch, int voice) const;
    CTrackMeasureSlice* FindLaterVoiceNote(int voice) const;
    CLocation GetLatestNoteEnd() const;
    CSlice GetAveragePlayedPosition() const;

    // ---- zones and rests ----
    CTrackMeasureZone* GetZone(int voiceGroup) const;
    bool IsInSplitZone() const;
    int GetSplitPitch() const;
    int GetRestMark(int voice) const;
    void SetRestMark(int voice, int value);

    // ---- attached objects and ornaments ----
    std::vector<CTrackMeasureSliceEngrave*> GetAttachedObjects() const;
    CTrackMeasureSliceEngrave* FindEngraveObjectOfClass(const CRuntimeClass* cls) const;
    CTrackMeasureOrnament* FindGraceNoteGroup() const;
    CTrackMeasureOrnament* FindOrnamentOfClass(const CRuntimeClass* cls) const;
    void RemoveOrnament(CUndoManager* undo, CTrackMeasureOrnament* ornament);
    CTrackMeasureSliceEngrave* FindOrAddEngraveLyric(CUndoManager* undo, CreateMissing create);
    void MoveLyricTo(CUndoManager* undo, CTrackMeasureSlice* other);

    // Copies another slice's content into this one; `events` maps played
    // events of the source to their copies, so one tie chain stays one note.
    void CopyContentsFrom(CUndoManager* undo, CTrackMeasureSlice* source, const SSliceContentFilter* filter,
                          int copyFlag, std::int32_t tickOffset, std::map<CMidiEvent*, CMidiEvent*>& events, int voice,
                          bool skipTied, int verse);

    // Every note here that continues an earlier piece becomes a played note
    // of its own starting here; the cut pairs and the ties go to the lists given.
    void DisconnectTies(CUndoManager* undo, CSplitNoteRecord* record, CListTieReConnect* ties);

    // ---- rebuilding (continuation pieces of notes sounding through) ----
    void CarrySoundingNotes(CUndoManager* undo);
    void CarryFromPreviousMeasure(CUndoManager* undo, CTrackMeasure* previous);
    BYTE GetNoteEndMarks() const { return m_noteEndMarks; }
    void SetNoteEndMarks(BYTE marks) { m_noteEndMarks = marks; }

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CTrackMeasureSliceUndoSnapshot& s) {
        CTrackPosition::VisitSnapshotFields(visit, s);
        visit(m_value, s.value);
        visit(m_pNext, s.next);
        visit(m_pPrev, s.prev);
        visit(m_pUpper, s.upper);
        visit(m_pLower, s.lower);
        visit(m_pAttached, s.attached);
        visit(m_pFirstNote, s.firstNote);
        visit(m_pLastNote, s.lastNote);
        visit(m_pFirstOrnament, s.firstOrnament);
    }
    // A list of attached objects still held goes with the slice (its members
    // do not: they are deleted by whoever deletes the slice's contents).
    void OnDelete(CUndoManager* undo) override;

private:
    friend class CTrackMeasure;
    void unlinkNote(CUndoManager* undo, CTrackMeasureNote* note);
    // The voice a note sounding into this slice takes here.
    int carriedVoice(int noteVoice, int pitch) const;

    CSlice m_value = CSlice(0, kSliceDenominator);
    CTrackMeasureSlice* m_pNext = nullptr;
    CTrackMeasureSlice* m_pPrev = nullptr;
    CTrackMeasureSliceVoice* m_pUpper = nullptr;  // kind 0 (single) or 1 (upper)
    CTrackMeasureSliceVoice* m_pLower = nullptr;  // kind 2
    CTrackMeasureOrnament* m_pFirstOrnament = nullptr;
    CUndoableObList* m_pAttached = nullptr;
    CTrackMeasureNote* m_pFirstNote = nullptr;
    CTrackMeasureNote* m_pLastNote = nullptr;
    BYTE m_noteEndMarks = 0;
    // What the base pass writes as the attached list when the list holds
    // members of the late pass; kept until the next save, so that no other
    // object written by the same archive can take its address.
    CUndoableObList* m_pStoredList = nullptr;

    void storeSliceFields(CArchive& ar);
    void loadSliceFields(CArchive& ar);
    void serializeLatePass(CArchive& ar);
    void releaseStoredList();
};

}  // namespace KE
