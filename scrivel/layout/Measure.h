#pragma once
// CMeasure: one measure of one staff in a system, the container of what the
// staff shows in that measure: its vertical objects in eighteen kind lists
// (the staff row, kind 11, holds chord cells, clefs, keys and meters; the
// others hold the cells stacked above and below the staff), its beams, ties,
// tuplets and free texts. It answers the clef, key and pitch questions that
// note entry asks of a staff position.
#include <array>
#include <memory>
#include <vector>

#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/CellList.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CBlockRegion;
class CChord;
class CConductor;
class CConductorMeasure;
struct SBlankMeasureState;
class CLayoutDC;
class CStaff;
class CTrackMeasure;
class CVerticalMeasure;
class CVerticalSlice;

class CMeasure : public COndrel {
    DECLARE_DYNAMIC(CMeasure)

public:
    // What note entry asks for in a chord cell.
    struct SChordRequest {
        LONG voice = 0;  // 0 single, 1 upper, 2 lower
        bool create = false;
        bool asRest = false;
        // A created rest fills the whole measure.
        bool wholeMeasure = false;
    };

    CMeasure(LONG measureIndex, CStaff* staff, CTrackMeasure* trackMeasure);
    ~CMeasure() override;

    LONG GetMeasureIndex() const { return m_index; }
    CStaff* GetStaff() const { return m_staff; }
    // Re-pointing when a system adopts the measure.
    void Rebind(CStaff* staff, CTrackMeasure* trackMeasure);
    CTrackMeasure* GetTrackMeasureCached() const;
    // After the track measure went back to the state its track keeps it as
    // (CTrackMeasureArray::StandInBlankMeasures).
    void ForgetTrackMeasure() { m_trackMeasure = nullptr; }
    // The state the track keeps the measure as, when it is a measure of
    // nothing held so: readers take its clef and key from there, so that
    // laying out a resting staff does not make its measures again. Null when
    // the track holds the measure.
    const SBlankMeasureState* GetKeptState() const;
    CVerticalMeasure* GetVerticalMeasure() const;
    bool IsFirstOfStaff() const;
    // The vertical measure's meter, and its beat grouping (the conductor's,
    // which the vertical measure shows).
    CMeterDef GetMeter() const;
    CMeterDef GetAlternateMeter() const;

    // ---- kind lists, each in slice order ----
    // Before the first cell whose slice is not less than the cell's.
    void InsertCell(CCell* cell);
    // An internal error when the cell is not in its list.
    void RemoveCell(CCell* cell);
    const CCellList& GetCellsOfKind(LONG kind) const;
    CCell* GetLastInLayer(LONG kind) const;
    CCell* GetPreviousInLayer(const CCell* cell) const;
    CCell* GetNextInKind(const CCell* cell) const;
    // The cell of that kind at exactly the position (kind 1: kinds 1 to 17).
    CCell* FindVerticalObject(LONG firstKind, const CSlice& position, const CRuntimeClass* cls) const;
    // The staff-row cell at a position.
    CCell* FindCellAtPosition(LONG numerator, LONG denominator) const;
    // The staff-row cells before the measure start: its clef, key signature and meter.
    CCell* FindStartClef() const;
    CCell* FindKeySignature() const;
    CCell* FindMeter() const;

    // ---- other contents, owned ----
    void AddBeam(COndrel* beam) { extras().beams.push_back(beam); }
    void AddTie(COndrel* tie) { extras().ties.push_back(tie); }
    void AddTuplet(COndrel* tuplet) { extras().tuplets.push_back(tuplet); }
    void AddFreeText(COndrel* text) { extras().freeTexts.push_back(text); }
    void RemoveBeam(COndrel* beam);
    void RemoveTie(COndrel* tie);
    void RemoveTuplet(COndrel* tuplet);
    void RemoveFreeText(COndrel* text);
    const std::vector<COndrel*>& GetBeams() const { return m_extras ? m_extras->beams : NoObjects(); }
    const std::vector<COndrel*>& GetTies() const { return m_extras ? m_extras->ties : NoObjects(); }
    const std::vector<COndrel*>& GetTuplets() const { return m_extras ? m_extras->tuplets : NoObjects(); }
    const std::vector<COndrel*>& GetFreeTexts() const { return m_extras ? m_extras->freeTexts : NoObjects(); }
    // Adds where the beams, ties and tuplets reach above the top line to
    // `above` and below it to `below` (system x); on the system's first staff
    // that is not the conductor's the end barline's part on the staff as well.
    void AddBeamsAndTuplets(CLayoutDC* dc, CBlockRegion& above, CBlockRegion& below) const;
    // Forgets the beams, ties, tuplets and free texts collected at engraving.
    void ClearCollectedObjects();

    // ---- clef, key and pitch ----
    LONG GetClef() const;
    LONG GetClefAt(const CSlice& position) const;
    LONG GetEndClef() const;
    // The written key, or the sounding key when the score shows concert pitch.
    CKeySigDef GetKeySignature(bool concertPitch) const;
    // The key as the part shows it: sounding when it shows concert pitch.
    CKeySigDef GetKeyForDisplay() const;
    // Whether the part the measure is laid out for shows concert pitch.
    bool ShowsConcertPitch() const;
    // Whether the measure must show a clef or key signature at its start.
    bool NeedsClef(bool firstInScore, bool firstInSystem, const CMeasure* previous) const;
    bool NeedsKeySignature(bool firstInScore, bool firstInSystem, const CMeasure* previous) const;
    // Pitch of a staff position (0 the top line, counting down) under a clef
    // and key; `accidental` gets the key's accidental kind there, else 16.
    static LONG PitchOfStaffPosition(LONG clef, LONG keyCount, LONG keyKind, LONG position, LONG& accidental);
    // The pitch at a staff position and a position in the measure: the clef in
    // force there and the key, less the octave shift, unless a note head
    // written earlier in the measure at that staff position (under the same
    // clef and octave shift) gives its pitch; with `otherOctaves` a head an
    // octave or two away counts as well. The track's transposition is added
    // when concert pitch is shown; a one-line drum staff has its drum key.
    LONG GetPitchAtPosition(const CSlice& position, LONG staffPosition, bool otherOctaves) const;
    // The pitch at a staff position with the accidental written there in
    // place of the key's (none: natural), less the octave shift.
    LONG GetPitchWithAccidental(const CSlice& position, LONG staffPosition, LONG accidental) const;
    // The letter index (0 the top line's letter, counting down the staff) of
    // the pitch as the shown key spells it under the clef at the position.
    LONG GetLetterIndex(LONG pitch, const CSlice& position) const;
    // Semitones from the sounding to the written pitch of the octave line
    // over the position (-12 for 8va); 0 without one or without the symbols.
    LONG GetOctaveShift(const CSlice& position) const;

    // ---- notes ----
    // The chord or rest of the voice in the chord cell at the position, asked
    // of the time column there; the column, the cell and the chord are made
    // when asked. Null when there is none; a voice that holds a chord when a
    // rest is to be made is an internal error.
    CChord* FindOrCreateChord(const CSlice& position, const SChordRequest& request);
    // Deletes the chord cells and makes one rest over the whole measure in
    // the single voice at its start.
    CChord* FillWithMeasureRest();

    // ---- geometry ----
    LONG GetLeftX() const;
    LONG GetRightX() const;
    LONG GetWidth() const;
    // The nearest slice to x (measure coordinates) among the one at or after it and the one before.
    CVerticalSlice* FindSliceNearX(LONG x, bool realOnly) const;
    // x (measure coordinates) of a song tick, kept inside the measure.
    LONG LocateTick(LONG tick) const;
    // x of the part of [first, last] in the measure; false when none of it is.
    bool GetXOfTickRange(LONG firstTick, LONG lastTick, LONG& left, LONG& right) const;
    // x of the staff-row object nearest to the position (the position's own x without one).
    LONG FindObjectNearSlice(CLayoutDC* dc, const CSlice& position) const;
    // The bounds moved down by the staff's top extent and one staff height longer.
    CRect GetStaffBand(CLayoutDC* dc) const;
    // The staff row holds a chord cell (a rest counts too).
    bool HasNotes() const;
    // A chord cell of the staff row holds a note head: a measure of rests
    // only has none.
    bool HasNoteHeads() const;
    // Something the staff shows even where it rests: a staff-row object other
    // than chords and the measure-start signs (a clef change), or a free text.
    bool HasForcedContent() const;
    bool IsEmpty() const { return !HasForcedContent() && !HasNoteHeads(); }
    // Holds no cell and no object at all.
    bool IsBare() const;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Measure"; }
    COndrel* GetParent() const override;
    CTrack* GetTrack() const override;
    bool GetLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool ContainsDescendents() const override { return false; }
    bool ForEachChild(CListDescendentInfo& walk) override;
    // Deletes its cells (out of their time columns too), beams, ties, tuplets and free texts.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override {}

private:
    // Most staff measures of a score of many staves hold one staff-row cell
    // (a measure rest), or the few signs at a system's start, and nothing
    // else: the staff row keeps a cell in the measure itself, and the other
    // rows and the collected objects are made as their first object comes.
    // A kind's list stays put for the measure's life.
    struct SKindList {
        LONG kind = 0;
        CCellList cells;
    };
    struct SExtras {
        // The rows other than the staff row, in kind order.
        std::vector<std::unique_ptr<SKindList>> kinds;
        std::vector<COndrel*> beams, ties, tuplets, freeTexts;
    };
    static const std::vector<COndrel*>& NoObjects();
    SExtras& extras() {
        if (!m_extras) m_extras = std::make_unique<SExtras>();
        return *m_extras;
    }
    // The kind's list, made when it has none and `create`; else an empty one.
    CCellList& kindList(LONG kind, bool create);
    // The song's conductor, and its measure of the index.
    CConductor* conductor() const;
    CConductorMeasure* conductorMeasure() const;
    // Where the measure starts in the song.
    LONG startTick() const;

    LONG m_index;
    CStaff* m_staff;
    mutable CTrackMeasure* m_trackMeasure;
    CCellList m_staffRow;
    std::unique_ptr<SExtras> m_extras;
};

// A handle to a staff measure: its track and measure index.
class CMeasurePtr : public COndrelPtr {
public:
    explicit CMeasurePtr(CMeasure* measure);
    CMeasurePtr(CScore* score, CTrack* track, LONG measure);
    CMeasurePtr(const CMeasurePtr& other) = default;

    COndrelPtr* Clone() const override { return new CMeasurePtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
