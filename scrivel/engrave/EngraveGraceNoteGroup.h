#pragma once
// CEngraveGraceNoteGroup: marks a run of slices as the grace notes of one
// main note. The grace notes are ordinary written notes in slices of their
// own. Kind 0: before the beat (the grace notes take their time from the
// note before, the main note is on the beat; the group hangs on the main
// note's slice and starts before it). Kind 1: on the beat (the grace notes
// start on the beat, the main note follows; the group hangs on the first
// grace note's slice). The group's range is its anchor slice's location plus
// a start and an end offset in ticks, the end included.
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"

namespace KE {

class CConductor;
class CSelectedOndrelList;
class CTrackMeasureSlice;

enum : int {
    kGraceBeforeBeat = 0,
    kGraceOnBeat = 1,
};
// Stem directions as stored.
enum : int {
    kGraceStemUp = 1,
    kGraceStemDown = 2,
    kGraceStemAuto = 3,
};
// Roles of the drawn chords of a group's locations.
enum : int {
    kGraceRoleMainNote = 2,
    kGraceRoleBeforeBeat = 3,
    kGraceRoleOnBeat = 4,
};

// Undo state: the engraved object's, the ornament fields (next, reserved
// word, offsets), then kind, beam level, stem direction and slash. Left out:
// the accidental refresh mark (run-time).
class CEngraveGraceNoteGroupSnapshot : public CEngraveUndoSnapshot {
public:
    CTrackMeasureOrnament* next = nullptr;
    int reserved = 3;
    LONG startOffset = 0, endOffset = 0;
    int kind = kGraceBeforeBeat;
    int beamLevel = 1;
    int stem = kGraceStemAuto;
    int slash = 1;
};

class CEngraveGraceNoteGroup : public CTrackMeasureOrnament {
    DECLARE_SERIAL(CEngraveGraceNoteGroup)
public:
    CEngraveGraceNoteGroup() = default;
    // Beam level 1; with a slice, the slice adds the group.
    CEngraveGraceNoteGroup(CUndoManager* undo, CTrackMeasureSlice* owner, const CLocation& start, const CLocation& end,
                           int kind, int stem, int slash);

    // The ornament record (next ornament, reserved word, the two offsets;
    // objects before 518 hold two locations), then kind, beam level, stem
    // direction and slash with their file-version gates.
    void Serialize(CArchive& ar) override;

    // ---- range ----
    CLocation GetStartLocation() const;
    CLocation GetEndLocation() const;
    void SetStartLocation(CUndoManager* undo, const CLocation& start);
    void SetEndLocation(CUndoManager* undo, const CLocation& end);
    LONG GetStartOffset() const { return m_nStartOffset; }
    LONG GetEndOffset() const { return m_nEndOffset; }
    CTrackMeasureSlice* GetAnchorSlice() const;

    // ---- fields ----
    int GetKind() const override { return m_nKind == kGraceOnBeat ? 13 : 12; }
    int GetGraceKind() const { return m_nKind; }
    int GetBeamLevel() const { return m_nBeamLevel; }
    int GetStemDirectionValue() const { return m_nStem; }
    int GetSlashValue() const { return m_nSlash; }
    int GetReservedWord() const { return m_nReserved; }
    // 12 before the beat, 13 on the beat.
    int GetOrnamentType() const { return GetKind(); }
    // Slices from the start to the end that hold a note, the one on the beat left out.
    int CountGraceNoteSlices() const;
    // 0 counts the slices; then 1, 2 for two to four, 3 for five or more.
    void SetBeamLevel(CUndoManager* undo, int count);
    void SetKindField(CUndoManager* undo, int kind);
    void SetStemDirectionValue(CUndoManager* undo, int direction);
    void SetSlashValue(CUndoManager* undo, int slash);
    // Whether the location is at or after the end; atStart tells whether it
    // is the start, lastGraceNote whether the next attack lies at or after the end.
    bool GetPositionInGroup(const CLocation& location, bool& atStart, bool& lastGraceNote) const;
    int GetChordRole(const CLocation& location) const;

    // ---- edits ----
    // Kept (false) when start and end share a measure, or, before the beat,
    // when the end is the start of the next measure; deleted otherwise.
    bool DeleteIfCrossesBarline(CUndoManager* undo);
    // Moves the grace notes (and main note) by the ticks; the start and end
    // offsets follow when asked. A failed move raises its recorded error.
    // With a selection, it then holds the moved heads of those selected
    // before (for grace notes on the beat, the main note's stays out).
    void ShiftGraceNotes(CUndoManager* undo, LONG ticks, bool shiftStart, bool shiftEnd,
                         CSelectedOndrelList* selection = nullptr);
    // "Convert Grace Note Type": the notes move by the group's length and the
    // note before takes back or gives up the time.
    void SetKind(CUndoManager* undo, int kind, CSelectedOndrelList* selection = nullptr);
    // After edits of the notes around it: deleted when its notes are gone.
    bool RemoveIfEmpty(CUndoManager* undo, bool fullRemoval);
    // A copy in the track at the location, its range moved by the shift.
    CEngraveGraceNoteGroup* CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& at, LONG shift);

    // ---- CTrackMeasureOrnament ----
    CTrackMeasureOrnament* GetNextOrnament() const override { return m_pNext; }
    void SetNextOrnament(CTrackMeasureOrnament* next) override { m_pNext = next; }
    void SetRegenerate(int) override {}
    void GetSpan(CLocation& start, CLocation& end, int& endIncluded) const override;
    int GetPositionCode(const CLocation&) const override { return 0; }
    int IsGraceNoteGroup() const override { return 1; }
    int IsAttachedAtOwnPosition() const override { return m_nKind == kGraceOnBeat; }
    void CopyIntoTrack(CUndoManager* undo, CTrack* track, const CLocation& at, const CLocation& sourceEnd,
                       LONG shift) override;

    // ---- CEngrave: no drawn twin of its own ----
    void SetLinkedOndrel(COndrel*) override {}
    COndrel* GetLinkedOndrel() const override { return nullptr; }

    // What the drawn chords of the group's slices ask of it.
    CEngraveOrnamentLink& GetLink() { return m_link; }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveGraceNoteGroupSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveGraceNoteGroupSnapshot& s) {
        CEngrave::VisitSnapshotFields(visit, s);
        visit(m_pNext, s.next);
        visit(m_nReserved, s.reserved);
        visit(m_nStartOffset, s.startOffset);
        visit(m_nEndOffset, s.endOffset);
        visit(m_nKind, s.kind);
        visit(m_nBeamLevel, s.beamLevel);
        visit(m_nStem, s.stem);
        visit(m_nSlash, s.slash);
    }

private:
    class CLink : public CEngraveOrnamentLink {
    public:
        explicit CLink(CEngraveGraceNoteGroup& group) : m_group(group) {}
        bool IsGraceNoteGroup() const override { return true; }
        std::string GetOrnamentTypeName() const override { return "Grace Note"; }
        bool HasSlash() const override { return m_group.m_nSlash != 0; }
        void SetSlash(CUndoManager* undo, bool on) override { m_group.SetSlashValue(undo, on ? 1 : 0); }
        // 0 automatic.
        LONG GetStemDirection() const override { return m_group.m_nStem == kGraceStemAuto ? 0 : m_group.m_nStem; }
        void SetStemDirection(CUndoManager* undo, LONG direction) override {
            m_group.SetStemDirectionValue(undo, direction == 0 ? kGraceStemAuto : int(direction));
        }
        LONG GetGraceChordCount() const override { return m_group.CountGraceNoteSlices(); }
        CLocation GetTargetLocation() const override { return m_group.GetEndLocation(); }
        void GetRange(CLocation& start, CLocation& end) const override {
            start = m_group.GetStartLocation();
            end = m_group.GetEndLocation();
        }
        bool AcceptsPitch(int) const override { return true; }
        COndrel* GetDrawnTwin() const override { return nullptr; }
        void SetDrawnTwin(COndrel*) override {}
        void DeleteFromSong(CUndoManager* undo, bool) override { m_group.Delete(undo, 1); }
        CTrack* GetLinkTrack() const override { return m_group.GetTrack(); }
        bool GetSliceLocation(CLocation& location) const override;
        void InvalidateSlice() override { m_group.InvalidateSlice(); }

    private:
        CEngraveGraceNoteGroup& m_group;
    };

    CConductor& Conductor() const;
    CLocation AnchorLocation() const;

    CTrackMeasureOrnament* m_pNext = nullptr;
    int m_nReserved = 3;
    LONG m_nStartOffset = 0;
    LONG m_nEndOffset = 0;
    int m_nKind = kGraceBeforeBeat;
    int m_nBeamLevel = 1;
    int m_nStem = kGraceStemAuto;
    int m_nSlash = 1;
    CLink m_link{*this};
};

}  // namespace KE
