#pragma once
// CVerticalSlice: one time column of a vertical measure: a position in the
// measure at which something stands on some staff, the chain of vertical
// objects (cells, barlines, space objects) that stand there on every staff,
// and the column's x, extents and widths that spacing gives it.
#include <vector>

#include "scrivel/foundation/Slice.h"
#include "scrivel/score/Ondrel.h"

namespace KE {

class CBarline;
class CCell;
class CChord;
class CChordCell;
class CMeasure;
class CRest;
class CVerticalMeasure;
class CVerticalObject;

// Which objects make a slice match a search: an object of any kind asked
// for. With a track, cells count only when they are on its staff; barlines
// cross every staff and count whatever the track.
struct CSliceObjectFilter {
    // A chord cell holding a chord that is not a rest.
    bool notes = false;
    // A chord cell holding a rest.
    bool rests = false;
    // Any other cell: clefs, keys, meters, texts, lyrics, dynamics ...
    bool otherCells = false;
    bool barlines = false;
    CTrack* track = nullptr;
};

// A note head as note entry reads it: its staff position (0 the top line,
// counting down) and its pitch.
struct CNoteHeadPlace {
    LONG staffPosition = 0;
    LONG pitch = 0;
};

// What only the drawn symbols know of the objects of slices and staff
// measures: which of them are chord cells, chords, rests and barlines, how
// the first three are made, the note heads of a cell and the octave lines
// over a measure. The symbols register theirs at start; without one nothing
// is found (no octave line shifts), and asking to make something is an
// internal error.
class CVerticalSliceSymbols {
public:
    virtual ~CVerticalSliceSymbols() = default;

    static void Register(CVerticalSliceSymbols* symbols);
    static CVerticalSliceSymbols* Get();

    // Null when the object is not of that class.
    virtual CChordCell* AsChordCell(CVerticalObject* object) = 0;
    virtual CBarline* AsBarline(CVerticalObject* object) = 0;
    virtual CRest* AsRest(CChord* chord) = 0;
    // The chord of the voice in the cell (voice 3: the first), or null.
    virtual CChord* FindChord(CChordCell& cell, LONG voice) = 0;
    // Whether the cell holds a rest (rests) or a chord that is not one.
    virtual bool HoldsChord(CChordCell& cell, bool rests) = 0;
    // The note heads of the cell's chords, chord by chord in the cell's order.
    virtual std::vector<CNoteHeadPlace> GetNoteHeads(CChordCell& cell) = 0;
    // A new chord cell of the staff measure at the position; it enters the
    // slice there and the measure's staff row.
    virtual CChordCell* CreateChordCell(CMeasure& measure, const CSlice& position) = 0;
    virtual CChord* CreateChord(CChordCell& cell, LONG voice) = 0;
    // A whole-measure rest fills the measure whatever its position.
    virtual CRest* CreateRest(CChordCell& cell, LONG voice, bool wholeMeasure) = 0;
    // Semitones from the sounding to the written pitch (-12 for 8va) of the
    // octave line over the position in the staff measure, 0 without one.
    virtual LONG GetOctaveShift(const CMeasure& measure, const CSlice& position) = 0;
};

class CVerticalSlice : public COndrel {
    DECLARE_DYNAMIC(CVerticalSlice)

public:
    CVerticalSlice(CVerticalMeasure* measure, const CSlice& position);
    ~CVerticalSlice() override;

    const CSlice& GetPosition() const { return m_position; }
    CVerticalMeasure* GetVerticalMeasure() const { return m_measure; }
    // Not a before-start or after-end sentinel.
    bool IsRealPosition() const { return m_position.IsNormal(); }
    // A grace-note column: a real position displaced by a tick offset.
    bool IsGraceColumn() const;

    // ---- the chain of vertical objects (new ones at the head) ----
    CVerticalObject* GetFirstObject() const { return m_objects; }
    void PushVerticalObject(CVerticalObject* object);
    // Takes the object out of the chain (an internal error when it is not in it).
    void UnchainVerticalObject(CVerticalObject* object);
    // Takes it out and deletes it.
    void RemoveVerticalObject(CVerticalObject* object);
    // The chord cell of a staff's track, or null.
    CCell* FindChordCell(CTrack* track) const;
    // The chord cell of the staff measure here; made when missing and asked.
    CChordCell* FindOrCreateChordCell(CMeasure& measure, bool create);
    // The chord (or rest) of the voice in that cell; a chord is made, with
    // its cell, when missing and asked.
    CChord* FindOrCreateChord(CMeasure& measure, LONG voice, bool create);
    // The rest of the voice in that cell; made (filling the whole measure
    // when asked) when the voice holds nothing and asked. A voice that holds
    // a chord has no rest: null, and an internal error when asked to make one.
    CRest* FindOrCreateRest(CMeasure& measure, LONG voice, bool create, bool wholeMeasure = false);
    // Whether an object of the chain passes the filter.
    bool HasMatchingObject(const CSliceObjectFilter& filter) const;

    // ---- geometry ----
    LONG GetX() const { return m_x; }
    void SetX(LONG x) { m_x = x; }
    LONG GetSystemX() const;
    LONG GetLeftExtent() const { return m_leftExtent; }
    LONG GetRightExtent() const { return m_rightExtent; }
    void SetExtents(LONG left, LONG right) { m_leftExtent = left, m_rightExtent = right; }
    LONG GetIdealWidth() const { return m_idealWidth; }
    LONG GetWidth() const { return m_width; }
    void SetWidths(LONG ideal, LONG width) { m_idealWidth = ideal, m_width = width; }
    void SetWidth(LONG width) { m_width = width; }
    // Extra space the conductor's horizontal-space records give the column.
    LONG GetExtraSpace() const { return m_extraSpace; }
    void SetExtraSpace(LONG extra) { m_extraSpace = extra; }

    // ---- COndrel ----
    COndrel* GetParent() const override;
    bool GetLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                 CPoint parentOrigin) override;
    bool ForEachChild(CListDescendentInfo& walk) override;
    // Leaves its measure (when detaching) and deletes the objects of its chain.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void AccumulateSides(CAccumulateSide& info) override {}

private:
    CSlice m_position;
    CVerticalMeasure* m_measure;
    CVerticalObject* m_objects = nullptr;
    LONG m_x = 0;
    LONG m_leftExtent = 0;
    LONG m_rightExtent = 0;
    LONG m_idealWidth = 0;
    LONG m_width = 0;
    LONG m_extraSpace = 0;
};

}  // namespace KE
