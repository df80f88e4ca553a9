#pragma once
// CEngraveOrnament: the stored record of an ornament laid over a stretch of a
// track's played notes (trill, turn, mordent, arpeggio, tremolo, grace-note
// group). It hangs on its anchor slice and keeps its range as two tick
// offsets from that slice; the notes that sound are ordinary notes of the
// track, which the ornament does not own. The engraving pass asks it which
// of those notes are shown and with which sign.
//
// Offsets are stored as 16-bit words; an offset that does not fit goes into
// the song file's wide-values pass as well, so nothing is truncated.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/NoteHead.h"  // kAccidentalNone

namespace KE {

class CEngraveNote;
class CTrackMeasureSlice;

// Ornament type codes.
enum : int {
    kOrnamentNone = 0,
    kOrnamentTrill = 2,
    kOrnamentTrillWavy = 3,
    kOrnamentTurnAtNote = 4,
    kOrnamentTurnAfterNote = 5,
    kOrnamentMordentUp = 6,
    kOrnamentMordentDown = 7,
    kOrnamentArpeggioUp = 8,
    kOrnamentArpeggioDown = 9,
    kOrnamentTremoloSingle = 10,
    kOrnamentTremoloPair = 11,
    kOrnamentGraceBefore = 12,
    kOrnamentGraceOnBeat = 13,
};

// Accidental codes shown beside a sign.
enum : int {
    kAccidentalSharp = 1,
    kAccidentalDoubleSharp = 2,
    kAccidentalNatural = 3,
    kAccidentalFlat = 4,
    kAccidentalDoubleFlat = 5,
};

// Undo state of an ornament: the engraved object's, then next ornament,
// reserved word and both offsets. Left out: the drawn sign and the
// accidental refresh mark.
class CEngraveOrnamentUndoSnapshot : public CEngraveUndoSnapshot {
public:
    CTrackMeasureOrnament* next = nullptr;
    std::int32_t reserved = 0;
    std::int32_t startOffset = 0;
    std::int32_t endOffset = 0;
};

class CEngraveOrnament : public CTrackMeasureOrnament, public CEngraveOrnamentLink {
    DECLARE_SERIAL(CEngraveOrnament)
public:
    // For reading.
    CEngraveOrnament();
    // Recorded as created, attached to the head of the anchor's list; the
    // measures from start to end are marked dirty.
    CEngraveOrnament(CUndoManager* undo, CTrackMeasureSlice* anchor, const CLocation& start, const CLocation& end);

    void Serialize(CArchive& ar) override;
    // Whether an offset needs more than the 16 bits of the record.
    bool NeedsWideValues() const;
    // The 32-bit offsets of the song file's wide-values pass.
    void SerializeWideValues(CArchive& ar);

    // ---- CEngrave ----
    void SetLinkedOndrel(COndrel* drawn) override { m_pLinked = drawn; }
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    void Delete(CUndoManager* undo, int removeFromOwner) override;
    void FlushPendingDirty(CTrackMeasure* measure) override;

    // ---- CTrackMeasureOrnament ----
    CTrackMeasureOrnament* GetNextOrnament() const override { return m_pNext; }
    void SetNextOrnament(CTrackMeasureOrnament* next) override { m_pNext = next; }
    void SetRegenerate(int value) override { m_bRegenerate = value; }
    void GetSpan(CLocation& start, CLocation& end, int& endIncluded) const override;
    // 11 at the start, where the figure is performed from.
    int GetPositionCode(const CLocation& location) const override;
    int GetKind() const override { return GetOrnamentType(); }
    int IsGeneratedFromOrnament() const override { return IsContinuationPiece() ? 1 : 0; }
    void CopyIntoTrack(CUndoManager* undo, CTrack* track, const CLocation& at, const CLocation& sourceEnd,
                       LONG shift) override {
        CopyToTrack(undo, track, at, sourceEnd, shift);
    }
    // Makes the continuation pieces again; false when the driver refuses.
    bool PerformNotes(CUndoManager* undo, CTrack* track) override;

    // ---- CEngraveOrnamentLink ----
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { m_pLinked = twin; }
    void DeleteFromSong(CUndoManager* undo, bool) override { Remove(undo, false, true, false); }
    CTrack* GetLinkTrack() const override { return GetTrack(); }
    bool GetSliceLocation(CLocation& location) const override;
    void InvalidateSlice() override { CEngrave::InvalidateSlice(); }
    void GetRange(CLocation& start, CLocation& end) const override;
    bool SplitAtTie(CUndoManager* undo, const CLocation& at) override { return SplitAt(undo, at); }
    void SetNotePitch(CUndoManager* undo, const CLocation&, int oldPitch, int newPitch) override {
        Transpose(undo, oldPitch, newPitch);
    }

    // ---- the ornament's own virtual operations ----
    virtual CEngraveOrnament* CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor,
                                          const CLocation& endLimit, LONG shift);
    bool IsContinuationPiece() const;
    bool HasContinuationPieces() const;
    virtual void Remove(CUndoManager* undo, bool restore, bool deletePieces, bool deleteMainNote);
    virtual bool IsEndInclusive() const { return false; }
    CLocation GetStartLocation() const;
    CLocation GetEndLocation() const;
    void GetRange(CLocation& start, CLocation& end, bool& inclusive) const;
    void SetRange(CUndoManager* undo, const CLocation& start, const CLocation& end);
    void SetStartLocation(CUndoManager* undo, const CLocation& location);
    void SetEndLocation(CUndoManager* undo, const CLocation& location);
    // Whether a note at the location is shown; continuation: shown again at a
    // later measure's start.
    virtual bool IsDisplayedAt(const CLocation& location, const CEngraveNote* note, int& continuation) const;
    bool OwnsNote(const CEngraveNote* note) const;
    virtual bool IsEmpty() const;
    virtual bool DeleteWithNote(CUndoManager* undo, const CEngraveNote* note);
    virtual void SetOrnamentType(CUndoManager* undo, int type) {}
    virtual int GetOrnamentType() const { return kOrnamentNone; }
    bool RemoveIfEmpty(CUndoManager* undo, bool fullRemoval);
    virtual void RemoveRestoringNotes(CUndoManager* undo) { Remove(undo, true, true, false); }
    bool DeleteIfCrossesBarline(CUndoManager* undo);
    virtual bool SplitAt(CUndoManager* undo, const CLocation& location) { return false; }
    virtual bool IsMainNoteFirst() const { return true; }
    virtual bool IsMainNoteAt(const CLocation& location, int pitch) const;
    // (no lower, no upper, upper code, lower code); false: no accidentals.
    virtual bool GetAccidentals(bool& noLower, bool& noUpper, int& upper, int& lower) const { return false; }
    virtual void SetAccidentals(CUndoManager* undo, int upper, int lower, bool apply) {}
    // The accidentals shown beside the sign, from the neighbours the figure
    // plays and the main note as written (letter 'A'..'G', staff position).
    virtual void RefreshAccidentals(CUndoManager* undo, char writtenLetter, int staffPosition);
    virtual int GetMainPitch() const { return 0; }
    virtual CEngraveNote* GetMainNote() const { return GetNthNote(true); }
    virtual void Transpose(CUndoManager* undo, int oldPitch, int newPitch);
    int NeedsAccidentalRefresh() const { return m_bRefreshAccidentals; }
    void ClearAccidentalRefresh() { m_bRefreshAccidentals = 0; }
    virtual bool DeleteFigureNote(CUndoManager* undo, CEngraveNote* note, const CEngraveNote* mainNote);
    virtual bool PlacesNewNotesInLowerVoice() const { return false; }
    // Whether a pitch belongs to the figure (interval from the start's note).
    bool AcceptsPitch(int pitch) const override;

    // ---- non-virtual ----
    CTrackMeasureSlice* GetAnchorSlice() const;
    CLocation GetAnchorLocation() const;
    LONG OffsetOfLocation(const CLocation& location, const CConductor* conductor = nullptr) const;
    CLocation LocationAtOffset(LONG offset, const CConductor* conductor = nullptr) const;
    LONG GetLengthInTicks() const;
    CLocation GetMidpointLocation() const;
    bool GetMainNoteLocation(CLocation& out) const;
    CTrackMeasureSlice* GetSecondSlice() const;
    CEngraveNote* GetNthNote(bool first) const;
    bool GetNthNotePitch(bool first, int& pitch) const;
    // Brings the played neighbours into line with the accidentals shown.
    void ApplyNeighbourAccidentals(CUndoManager* undo);
    void TransposeNotes(CUndoManager* undo, int delta);
    void MarkMeasuresDirty();
    int CollectContinuationPieces(std::vector<CEngraveOrnament*>& list) const;
    std::int32_t GetStartOffset() const { return m_nStartOffset; }
    std::int32_t GetEndOffset() const { return m_nEndOffset; }
    int GetReservedWord() const { return m_nReserved; }
    // The slices of the range: from the first at or after the start, before
    // the end (at the end too when asked).
    std::vector<CTrackMeasureSlice*> SlicesOfRange(bool includeEnd) const;

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override { return new CEngraveOrnamentUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveOrnamentUndoSnapshot& s) {
        CEngrave::VisitSnapshotFields(visit, s);
        visit(m_pNext, s.next);
        visit(m_nReserved, s.reserved);
        visit(m_nStartOffset, s.startOffset);
        visit(m_nEndOffset, s.endOffset);
    }

protected:
    // The ornament's conductor; internal error without one.
    CConductor* RequireConductor() const;
    // Subclasses whose figure lies around the start's note: the interval it
    // takes, in semitones from that note (inclusive).
    virtual bool GetAcceptedInterval(int& low, int& high) const { return false; }
    // The tick of a location in the ornament's conductor.
    LONG TickOf(const CLocation& location) const;
    // Shown at the start, and again at the start of each later measure.
    bool IsAtStartOrMeasureStart(const CLocation& location, int& continuation) const;
    // The location in the target track's conductor of this song's location moved by the shift.
    CLocation MapToTrack(const CLocation& location, const CTrack& target, LONG shift) const;
    // What the copies of the kinds share: the target slice at the anchor
    // (found or created) and the copied range, its end no later than the limit.
    bool PrepareCopy(CUndoManager* undo, CTrack* track, const CLocation& anchor, const CLocation& endLimit, LONG shift,
                     CTrackMeasureSlice*& slice, CLocation& start, CLocation& end) const;
    // The slice at the location, created (with the notes sounding there) when missing.
    static CTrackMeasureSlice* SliceAt(CUndoManager* undo, CTrack& track, const CLocation& location);
    // What the kinds that split share: only a point inside the range makes
    // two ornaments, each made by `makeHalf` on the slice at its start
    // (found or created); then this one is deleted.
    using MakeHalf = std::function<void(CTrackMeasureSlice* slice, const CLocation& from, const CLocation& to)>;
    bool SplitInTwo(CUndoManager* undo, const CLocation& location, const MakeHalf& makeHalf);

    std::int32_t m_nStartOffset = 0;
    std::int32_t m_nEndOffset = 0;

private:
    CTrackMeasureOrnament* m_pNext = nullptr;
    std::int32_t m_nReserved = 3;
    COndrel* m_pLinked = nullptr;
    int m_bRefreshAccidentals = 1;
    int m_bRegenerate = 0;
};

// The class for a type code: the five kinds for 2 to 11, the base otherwise.
const CRuntimeClass* GetOrnamentClassForType(int type);

}  // namespace KE
