#pragma once
// CTie: the arc joining two note heads of one pitch that sound as one. When
// the heads lie in different staff measures the tie has a continuation piece
// in the end head's measure; a tie into another system, or to a head a new
// clef puts elsewhere, is drawn as two half arcs, any other as one arc over
// the barline. Each
// piece is owned by the tie list of its staff measure. Deleting a tie from
// the song splits the sounding note in two.
#include "scrivel/foundation/Location.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CChord;
class CMeasure;
class CNoteHead;
class CScrivelDC;

class CTie : public COndrel {
    DECLARE_DYNAMIC(CTie)

public:
    // The start head's outgoing tie, listed in its measure; the end head's
    // incoming tie, or a continuation piece's when the measures differ.
    CTie(CNoteHead* start, CNoteHead* end);
    ~CTie() override;

    CNoteHead* GetStartHead() const { return m_start; }
    CNoteHead* GetEndHead() const { return m_end; }
    CTie* GetFirstPieceOfTie() const { return m_firstPiece; }
    CTie* GetContinuation() const { return m_continuation; }
    bool IsContinuation() const { return m_firstPiece != nullptr; }
    LONG GetStartX() const { return m_startX; }
    LONG GetEndX() const { return m_endX; }
    LONG GetYOffset() const { return m_yOffset; }
    LONG GetHeight() const { return m_height; }
    CMeasure* GetStartMeasure() const;
    CMeasure* GetEndMeasure() const;

    // The height (its sign the direction) on every piece of the chain; an
    // arc the user chose for this tie wins over the given side.
    void SetDirection(LONG height);
    // Places the arc against the heads, dots and accidentals at both ends.
    void Layout(COndrelDC* dc, CTie* previous);
    LONG GetSpacingExtent() const;
    void ModifyFlagsOfPieces(DWORD set, DWORD clear);
    bool CrossesMeasures() const;
    bool IsDrawnInPieces() const;
    // Makes this tie start at the head; returns the new tie from the old start to
    // it.
    CTie* SplitAt(CNoteHead* head);
    // The user's arc choice, stored with the end note's slice (undoable).
    void SetArcDirection(bool up);
    void ClearArcDirection();
    // The user's arc choice; false when the engraving pass decides.
    bool GetStoredDirection(bool& up) const;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Tie"; }
    COndrel* GetParent() const override;
    bool GetOwnLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                 CPoint parentOrigin) override;
    bool IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex,
                        CPoint parentOrigin) override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void OnRemoved() override;
    void Highlight(DWORD bits, int mode, LONG route, COndrelDC* dc, COndrelWindow* window, bool invalidate) override;
    void DrawSelf(COndrelDC* dc) override;

private:
    // A continuation piece of a first piece.
    explicit CTie(CTie* first);
    // x of a chord's origin relative to a measure's origin.
    static LONG ChordX(const CChord* chord, const CMeasure* measure);
    // The arguments of the curve primitives for this piece; false when it draws
    // nothing.
    bool CurveArguments(CScrivelDC& dc, LONG& x0, LONG& x1, LONG& step, bool forBounds) const;
    bool ZonesContain(const CRect& bounds, const CRect& probe, bool asPoint) const;

    CNoteHead* m_start = nullptr;
    LONG m_startX = 0;
    CNoteHead* m_end = nullptr;
    LONG m_endX = 0;
    LONG m_yOffset = 0;
    LONG m_height = 0;
    CTie* m_firstPiece = nullptr;
    CTie* m_continuation = nullptr;
};

// A handle to a tie: the track, location, voice and pitch of its end head.
class CTiePtr : public COndrelPtr {
public:
    explicit CTiePtr(CTie* tie);
    CTiePtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice, int voice, int pitch);
    CTiePtr(const CTiePtr& other) = default;

    COndrelPtr* Clone() const override { return new CTiePtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CSlice m_slice;
    int m_voice = 0;
    int m_pitch = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
