#pragma once
// CSpanningObject: the base of the drawn marks that run from one song place
// to another (slurs, hairpins, octave lines, pedal marks, line shapes). A
// mark crossing system breaks is drawn as one piece per system; the pieces of
// one engraved object chain through their source and continuation links in
// system order, and each knows, as fractions of the whole span in ticks,
// which part of it it shows. Pieces are rebuilt with their systems and never
// stored: every edit goes to the engraved twin.
#include "scrivel/foundation/Location.h"
#include "scrivel/score/OndrelLinkedToEngrave.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CEngraveSpanningLink;
class CStaff;
class CSystem;

class CSpanningObject : public COndrelLinkedToEngrave {
    DECLARE_DYNAMIC(CSpanningObject)

public:
    ~CSpanningObject() override;

    // The ends of a piece in system coordinates.
    struct CEnds {
        LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    static constexpr LONG kEndMargin = 32;

    // ---- system operations ----
    // A first piece of the engraved object in the system, of its kind's class.
    static CSpanningObject* MakePiece(CSystem& system, CEngraveSpanningLink* engraved);
    // First pieces of every object starting in measures first..last of the system.
    static void PopulateSpans(CSystem& system, LONG first, LONG last);
    // Continuations of the previous system's pieces that reach into this one.
    static void ContinueSpans(CSystem& system, CSystem& previous);
    // Pieces of objects that began before the system's first measure (no previous system laid out).
    static void AddSpansFromEarlierMeasures(CSystem& system);
    // The piece of the class starting at the location on the track whose start
    // y offset is nearest to y (closer than 100000).
    static CSpanningObject* FindSpanAt(const CSystem& system, const CTrack* track, const CLocation& at, LONG y,
                                       const CRuntimeClass* cls);

    // ---- chain ----
    CSystem* GetSystem() const { return m_system; }
    CSpanningObject* GetSourcePiece() const { return m_source; }
    CSpanningObject* GetContinuation() const { return m_continuation; }
    bool IsFirstOfSpan() const { return m_startNum == 0; }
    bool IsLastOfSpan() const { return m_endNum == m_endDen; }
    void GetFractions(LONG& startNum, LONG& startDen, LONG& endNum, LONG& endDen) const;
    bool IsPartialPiece() const;

    // ---- anchors; an internal error without an engraved object ----
    CEngraveSpanningLink& Span() const;
    bool HasSpan() const { return m_engraved != nullptr; }
    CTrack* GetStartTrack() const;
    CTrack* GetEndTrack() const;
    CLocation GetStartLocation() const;
    // Clipped to the end of the song's last measure.
    CLocation GetEndLocation() const;
    LONG GetStartXOffset() const;
    LONG GetEndXOffset() const;
    virtual LONG GetStartYOffset() const;
    virtual LONG GetEndYOffset() const;
    // The staff of the start track in the piece's system; an internal error without system.
    CStaff* GetStartStaff() const;
    // The end track's staff, the start staff when the end track has none here.
    CStaff* GetEndStaff() const;
    LONG GetStartY() const;
    // The y of a kind row of the start staff in the system; a row the
    // stacking left without a place stands just above the staff (or below it).
    LONG GetRowY(LONG row, bool below) const;
    LONG GetEndY() const;
    CEnds LayoutEnds() const;
    // Start and end tick of the whole span.
    void GetSpanTicks(LONG& startTick, LONG& endTick) const;
    // Fractions of this continuation and of its source piece.
    void ComputePieceFractions();
    bool IsMoreLevelThanVertical() const;
    void Straighten(bool vertical);

    // ---- operations of the kinds ----
    // The staff row the piece stacks in, 0 for the staff's outlines.
    virtual LONG GetKindRow() const { return 0; }
    // Moves the start keeping the end; with select, a handle of the new start joins the selection.
    virtual void SetStart(CTrack* track, const CLocation& at, LONG startYOffset, bool select);
    // A new piece of the same class in the system continuing this one.
    virtual CSpanningObject* MakeContinuation(CSystem& system) = 0;
    // The commands that move an end by a measure: to the last beat of the
    // previous measure, or one beat into the next. True when the command
    // applies (at the first or last measure it does not), even when the
    // other end stood in the way and nothing moved.
    virtual bool MoveEndToMeasure(bool end, bool previous);

    // ---- COndrel ----
    COndrel* GetParent() const override;
    CTrack* GetTrack() const override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetRedrawBounds(CRect& bounds, COndrelDC* dc) const override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void SetEngrave(CEngraveLink* engrave) override;
    CEngraveLink* GetEngrave() const override;
    COndrel* GetFirstPiece() override;
    COndrel* GetNextPiece() override;
    COndrel* GetLastPiece() override;
    bool GetHandlePos(COndrelDC* dc, LONG index, CPoint& pos, DWORD& word) override;
    // The end-handle drag shared by hairpins, octave lines, pedals and shapes.
    bool DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3, LONG& outWord,
                    DWORD w4, DWORD w5) override;

protected:
    // A first piece, prepended to the system's list and linked to the engraved object.
    CSpanningObject(CSystem& system, CEngraveSpanningLink* engraved);
    // A continuation of the source in the system (fractions computed).
    CSpanningObject(CSystem& system, CSpanningObject& source);

    // The handle's top-left in system coordinates; false when this piece has none.
    virtual bool HandlePosition(LONG, CSize, CPoint&) const { return false; }
    // A fresh handle of the class keyed by the start.
    virtual COndrelPtr* MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) = 0;
    // After an end drag moved the start (or the end) to the found place,
    // before ends that crossed are swapped; dy is the point's height in its
    // staff. Only shapes move a y offset by default.
    virtual void OnEndDragged(bool /*endMoved*/, LONG /*dy*/) {}
    // After an end drag made the ends change places (hairpins turn around).
    virtual void OnEndsSwapped() {}
    CSize HandleSizeLogical(COndrelDC* dc) const;
    void DrawHandles(COndrelDC* dc);
    CUndoManager* Undo() const { return GetSongUndoManager(); }

private:
    void Detach();
    void SelectStart(CScore& score, CTrack* track, const CLocation& at, LONG startYOffset);

    CSystem* m_system = nullptr;
    CSpanningObject* m_source = nullptr;
    CSpanningObject* m_continuation = nullptr;
    CEngraveSpanningLink* m_engraved = nullptr;
    LONG m_startNum = 0, m_startDen = 1;
    LONG m_endNum = 1, m_endDen = 1;
};

// What the handles of the spanning kinds share: the key is the start track,
// measure, slice and start y offset, and the look-up finds the piece of the
// handle's kind that starts there nearest to that height. Each kind has its
// own handle class.
class CSpanningPtr : public COndrelPtr {
public:
    const CRuntimeClass* GetTargetClass() const override { return m_class; }
    bool IsEqual(const COndrelPtr& other) const override;

    const CRuntimeClass* m_class;
    CTrack* m_track = nullptr;
    CLocation m_location;
    LONG m_y = 0;

protected:
    CSpanningPtr(CSpanningObject* object, const CRuntimeClass* cls);
    CSpanningPtr(CScore* score, const CRuntimeClass* cls, CTrack* track, const CLocation& at, LONG y);
    CSpanningPtr(const CSpanningPtr& other) = default;

    COndrel* LookUp() const override;
};

}  // namespace KE
