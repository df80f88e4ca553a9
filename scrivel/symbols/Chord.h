#pragma once
// CChord: the note heads of one voice that start at one time position of one
// staff measure, drawn with one stem, its ledger lines, flags or beam, and
// the marks attached to it. A rest is a chord without note heads. The
// engraving pass makes chords from the engraved notes and fills their layout
// fields; nothing of a chord is stored. Other code keeps a chord across
// rebuilds through CChordPtr.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/song/VoiceGroups.h"

namespace KE {

class CArticulation;
class CBeamNode;
class CChordCell;
class CEngraveOrnamentLink;
class CMeasure;
class CNoteHead;
class CScrivelDC;
class CStaff;
class CTuplet;
class CVerticalMeasure;
class CVerticalSlice;

// Voices of chords and note heads are the song's voice groups; kAnyVoice
// means undecided on a chord and any voice in searches.
enum : int { kAnyVoice = kVoiceAny };
// Stem directions of chords.
enum : LONG { kStemNone = 0, kStemUp = 1, kStemDown = 2 };
// Note-head kinds below the glyph codes.
enum : LONG { kHeadBreve = 1, kHeadWhole = 2, kHeadHalf = 3, kHeadFilled = 4 };

class CChord : public COndrel {
    DECLARE_DYNAMIC(CChord)

public:
    // A chord outside any cell (voice undecided).
    CChord();
    // Pushed at the head of the cell's chord list.
    CChord(CChordCell* cell, int voice);
    ~CChord() override;

    // ---- structure ----
    CChordCell* GetChordCell() const { return m_cell; }
    // Only the cell sets it (when it lets go of its chords).
    void SetChordCell(CChordCell* cell) { m_cell = cell; }
    CChord* GetNextInCell() const;
    // Top (highest pitch) first.
    const std::vector<CNoteHead*>& GetNoteHeads() const { return m_heads; }
    CNoteHead* GetFirstNoteHead() const { return m_heads.empty() ? nullptr : m_heads.front(); }
    CNoteHead* GetLastNoteHead() const { return m_heads.empty() ? nullptr : m_heads.back(); }
    LONG GetNoteHeadCount() const { return static_cast<LONG>(m_heads.size()); }
    CNoteHead* FindNoteHeadByPitch(int pitch) const;
    // The bottom head of an up stem, else the top head.
    CNoteHead* GetStemBaseNoteHead() const;
    CMeasure* GetMeasure() const;
    CStaff* GetStaff() const;
    CVerticalSlice* GetVerticalSlice() const;
    CVerticalMeasure* GetVerticalMeasure() const;
    LONG GetChordMeasureIndex() const;
    CSlice GetSlice() const;
    CLocation GetChordLocation() const;
    CSlice GetNotesStartSlice() const;
    CLocation GetNotesStartLocation() const;
    // The location moved by the span, normalised with the measure's meter.
    CLocation GetEndLocation() const;
    // Through the conductor's ticks; false without a conductor.
    bool GetEndLocationByTicks(CLocation& location) const;

    // ---- what it is ----
    bool IsSmall() const { return m_ornamentKind == 3 || m_ornamentKind == 4; }
    bool HasGraceSlash() const;
    bool HasUntiedNote() const;
    LONG GetBeamCount(bool wholeBeam) const;
    // Span + end offset - start offset.
    LONG GetWrittenLength() const { return m_span + m_endOffset - m_startOffset; }
    // -3 breve, -2 whole, -1 half, 0 quarter, 1 eighth ... from the head kind and
    // flags.
    LONG GetNoteValue() const;
    CTrack* GetTrack() const override;

    // ---- changes ----
    // After every head of at least that pitch; a null head is an internal error.
    void AddNoteHead(CNoteHead* head, int pitch);
    void RemoveNoteHead(CNoteHead* head);
    CArticulation* GetArticulation() const { return m_attached ? m_attached->articulation : nullptr; }
    // Deletes the previous one.
    void SetArticulation(CArticulation* articulation);
    // Forgets the articulation without deleting it (it is being deleted).
    void DropArticulation() {
        if (m_attached) m_attached->articulation = nullptr;
    }
    COndrel* GetOrnament() const { return m_attached ? m_attached->ornament : nullptr; }
    void SetOrnament(COndrel* ornament, bool keepOld);
    CTuplet* GetTuplet() const { return m_attached ? m_attached->tuplet : nullptr; }
    CChord* GetNextInTuplet() const { return m_attached ? m_attached->nextInTuplet : nullptr; }
    // Only the tuplet links its chords.
    void SetTuplet(CTuplet* tuplet, CChord* next) {
        if (!tuplet && !next && !m_attached) return;
        attached().tuplet = tuplet, m_attached->nextInTuplet = next;
    }
    void SetSpan(LONG ticks) { m_span = ticks; }
    void SetWrittenLength(LONG ticks) { m_span = m_startOffset + ticks - m_endOffset; }
    // kStemNone, kStemUp or kStemDown, as the last engraving left it.
    LONG GetStemDirection() const { return m_stemDirection; }
    // A grace chord's group keeps the direction too (undoable).
    void SetStemDirection(LONG direction);
    LONG GetGraceStemDirection() const;
    void SetGraceSlash(bool on);
    // "Change Pitch" of every head by semitones; false after a refusal (rolled
    // back).
    bool ChangePitch(int semitones);
    // The heads' names from the top down ("D", "F#" ...), joined by line feeds.
    std::string GetPitchNamesText() const;

    // ---- beaming ----
    // The node of the beam that holds the chord, or null. Only nodes set it.
    CBeamNode* GetBeamNode() const { return m_attached ? m_attached->beamNode : nullptr; }
    void SetBeamNode(CBeamNode* node) {
        if (node || m_attached) attached().beamNode = node;
    }
    // Whether this chord and the other, which follows it, may share a beam.
    bool CanBeamWith(const CChord* other) const;
    // The next (previous) chord of the track and voice in the score, when it
    // may share a beam with this one; else null.
    CChord* FindNextBeamableChord() const;
    CChord* FindPreviousBeamableChord() const;
    // Records the user's beaming between this chord and the next as the beam
    // group of this chord's voice, inside the open edit: 0 join, 1 break into
    // flags, 2 equal lines between them, 3 change those lines (repeated, one
    // line fewer each time). Nothing when they may not share a beam.
    void SetBeamGroupWith(CChord* next, int kind);
    // Drops the user's beaming that starts at this chord (back to default beams).
    void DeleteBeamGroup();

    // ---- articulation marks of the chord's record (inside the caller's edit)
    // ----
    void AddArticulationMark(LONG kind, bool flip);
    void RemoveArticulationMark(LONG kind);
    void ReplaceArticulationMarks(LONG kind, bool flip);

    // ---- tie collapsing ----
    // The combined tied length, or 0 when the ties cannot collapse.
    LONG GetCollapsedTieLength(bool ignoreVoices) const;
    bool CanCollapseTies() const { return GetCollapsedTieLength(false) > 0; }
    // Stores the combined length; engine errors 18227 and 18228 on refusal
    // (false).
    bool CollapseTies();
    void ClearCollapsedTies();
    LONG GetDurationWithOrnaments() const;

    // ---- grace chords ----
    CChord* FindGraceTarget() const;
    // For a chord of a grace-note group (ornament kind 3): the chord the group
    // leads to, with its location and the group's location range.
    CChord* GetGraceTarget(CLocation& target, CLocation& groupStart, CLocation& groupEnd) const;
    // The absolute x where the chord stops sounding, its tied continuations
    // included, at most the end of its staff's last measure; an end on a
    // barline is the end of the measure before it (turns and trills end there).
    LONG GetTiedEndX() const;

    // ---- drawn-chord helpers ----
    // The object itself when it is a chord (a rest only when allowed), a note
    // head's chord, else null.
    static CChord* GetChordOf(COndrel* object, bool allowRest);
    // Deletes the chord with the engraved ornament it plays, or removes the
    // object from the song.
    static void DeleteWithOrnament(COndrel* object, CUndoManager* undo);

    // ---- geometry (logical units unless the name says device) ----
    // The x of the head column's centre in device units relative to the chord.
    LONG GetHeadCentreDeviceX(CScrivelDC& dc) const;
    virtual LONG GetStemX(COndrelDC* dc) const;
    virtual LONG GetStemDeviceX(COndrelDC* dc) const;
    virtual void GetVerticalExtent(COndrelDC* dc, bool staff, bool articulation, bool fingering, LONG& top,
                                   LONG& bottom, LONG& spaceAbove, LONG& spaceBelow) const;
    virtual bool IsRest() const { return false; }
    // The second chord of the two-chord tremolo this chord begins (the next
    // chord of its voice in the measure), or null.
    CChord* GetTremoloPartner() const;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Chord"; }
    COndrel* GetParent() const override;
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    bool GetOwnLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void GetRedrawBounds(CRect& bounds, COndrelDC* dc) const override;
    bool HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                 CPoint parentOrigin) override;
    bool ForEachChild(CListDescendentInfo& walk) override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void OnRemoved() override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;
    bool GetLocation(CLocation& location) const override;

    // ---- layout fields, set by the engraving pass ----
    // The small ones are 16 bits wide: a score of many staves holds hundreds
    // of thousands of rests.
    int m_voice = kAnyVoice;
    std::int16_t m_stemDirection = kStemNone;
    std::int16_t m_headKind = kHeadFilled;
    std::int16_t m_dots = 0;
    // Flags or beams of the stem; 0 a plain stem; below -1 no stem.
    std::int16_t m_flags = 0;
    // Non-zero for chords of an engraved ornament; 3 and 4 grace notes.
    std::int16_t m_ornamentKind = 0;
    std::int16_t m_tremoloStrokes = 0;
    bool m_twoChordTremolo = false;
    bool m_secondTremoloChord = false;
    // Logical x of the head column relative to the time column.
    LONG m_shift = 0;
    // Logical y (from the staff's top line) of an unbeamed stem's end.
    LONG m_stemEnd = 0;
    LONG m_span = -1;
    LONG m_endOffset = 0;
    LONG m_startOffset = 0;
    LONG m_performanceKind = 1;
    LONG m_clef = kClefTreble;
    CEngraveOrnamentLink* m_ornamentGroup = nullptr;

protected:
    // The ledger lines of the heads (steps of lines, wide flags).
    struct CLedger {
        LONG step;
        bool wide;
    };
    std::vector<CLedger> CollectLedgerLines() const;
    CUndoManager* UndoManager() const;

private:
    // What a rest and most chords lack, made as the first of it comes: a
    // score of many staves holds hundreds of thousands of measure rests.
    struct SAttached {
        CTuplet* tuplet = nullptr;
        CChord* nextInTuplet = nullptr;
        CBeamNode* beamNode = nullptr;
        CArticulation* articulation = nullptr;
        COndrel* ornament = nullptr;
    };
    SAttached& attached() {
        if (!m_attached) m_attached = std::make_unique<SAttached>();
        return *m_attached;
    }

    CChordCell* m_cell = nullptr;
    std::vector<CNoteHead*> m_heads;
    std::unique_ptr<SAttached> m_attached;
};

// A handle to a chord or rest: track, measure, slice and voice.
class CChordPtr : public COndrelPtr {
public:
    explicit CChordPtr(CChord* chord);
    CChordPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice, int voice);
    CChordPtr(const CChordPtr& other) = default;

    COndrelPtr* Clone() const override { return new CChordPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CSlice m_slice;
    int m_voice = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
