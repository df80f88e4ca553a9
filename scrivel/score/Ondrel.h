#pragma once
// COndrel: the base of every drawn score object (the score root, pages,
// systems, staves, measures, time columns, cells, chords, note heads and every
// other symbol). The drawn tree is built by the engraving pass and by
// re-pagination, never stored, and rebuilt whenever measures become dirty.
//
// Walks over the tree (drawing, finding at a point, selecting by rectangle,
// highlighting, side accumulation, deletion, iteration) are walk objects: the
// containers' ForEachChild hands each child to the walk's Visit.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/OndrelGeometry.h"
#include "scrivel/score/ListDescendentInfo.h"

namespace KE {

class CDescendentIterator;
class CEngraveLink;
class CLocation;
class CMidiEvent;
class CMIText;
class CMusicXmlExportContext;
class COndrelDC;
class COndrelPtr;
class COndrelWindow;
class CScore;
class CScorePage;
struct CScoreQuery;
class CScoreSong;
class CSideProfile;
class CSongFontManager;
class CStaffArrangement;
class CTrack;
class CUndoManager;

// State bits the engine sets or tests; the other bits are display states the
// view and playback set and the drawing context reads.
enum : DWORD {
    kOndrelSelected = 0x1,
    kOndrelLeftOutByLayout = 0x4,
    kOndrelHiddenForDrag = 0x8,
    // Hidden by the user but drawn apart while the part reveals what is hidden.
    kOndrelRevealedHidden = 0x10,
    kOndrelSounding = 0x40,
    kOndrelSung = 0x80,
    kOndrelPageHighlight = 0x200,
    kOndrelErasePass = 0x4000,
    kOndrelNotWalked = kOndrelLeftOutByLayout | kOndrelHiddenForDrag,
};

// Modes of SetFlags.
enum : int { kFlagsSet = 0, kFlagsClear = 1, kFlagsReplace = 2 };

// Side codes of side accumulation.
enum : LONG {
    kSideLeft = 1,
    kSideRight = 2,
    kSideTop = 4,
    kSideBottom = 8,
    kSideLeftRight = 5,
    kSideTopBottom = 12,
    kSideAll = 15,
};

// A drag of one handle of one piece of an object.
struct COndrelDragRecord {
    LONG handleIndex = 0;
    CPoint grab;  // pointer minus handle position at the start
    CPoint start;
    CPoint current;
    COndrel* object = nullptr;  // the piece being dragged
};

// Engine-wide size of a drag handle in device pixels.
extern LONG g_handleWidth;
extern LONG g_handleHeight;

class COndrel : public CObject {
    DECLARE_DYNAMIC(COndrel)

public:
    COndrel() = default;
    COndrel(const COndrel&) = delete;
    COndrel& operator=(const COndrel&) = delete;
    ~COndrel() override = default;

    // Drawn objects take their memory from the event pool (EventPool.h): a
    // sparse song lays out hundreds of thousands of staff measures with a few
    // objects each. The virtual destructor hands the pool the right size.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // ---- walk records ----
    class CFindOndrelAtAbsPoint : public CListDescendentInfo {
    public:
        static constexpr COndrelWalkKind kKind = COndrelWalkKind::FindAtPoint;
        CFindOndrelAtAbsPoint() : CListDescendentInfo(kKind) {}
        bool Visit(COndrel* object) override;
        COndrelDC* m_dc = nullptr;
        CPoint m_point;
        CPoint m_tolerance;
        LONG m_atRoot = 1;
        const CRuntimeClass* m_classFilter = nullptr;
        COndrel* m_result = nullptr;
        LONG m_partIndex = 0;
        CRect m_best;
    };

    class CSelectOndrels : public CListDescendentInfo {
    public:
        static constexpr COndrelWalkKind kKind = COndrelWalkKind::Select;
        CSelectOndrels() : CListDescendentInfo(kKind) {}
        bool Visit(COndrel* object) override;
        COndrelDC* m_dc = nullptr;
        LONG m_decideMode = 0;
        LONG m_addMode = 0;
        CScore* m_score = nullptr;
        CPoint m_origin;  // current parent origin
        CRect m_rect;
        CPoint m_point;
        const std::vector<const CRuntimeClass*>* m_accepted = nullptr;
        LONG m_oneClass = 0;
        LONG m_restsWithNoteHeads = 0;
        COndrel* m_firstSelected = nullptr;
        const CRuntimeClass* m_selectionClass = nullptr;
    };

    class CHighlightDescendentObjects : public CListDescendentInfo {
    public:
        static constexpr COndrelWalkKind kKind = COndrelWalkKind::Highlight;
        CHighlightDescendentObjects() : CListDescendentInfo(kKind) {}
        // Each child applies the highlight itself (COndrel::ApplyHighlight).
        bool Visit(COndrel* object) override;
        DWORD m_bits = 0;
        int m_mode = 0;
        LONG m_invalidate = 0;
        COndrelDC* m_dc = nullptr;
        COndrelWindow* m_window = nullptr;
    };

    class CDrawObjectAndDescendents : public CListDescendentInfo {
    public:
        static constexpr COndrelWalkKind kKind = COndrelWalkKind::Draw;
        CDrawObjectAndDescendents() : CListDescendentInfo(kKind) {}
        bool Visit(COndrel* object) override;
        COndrelDC* m_dc = nullptr;
        CPoint m_origin = kOriginSentinel;
        CRect m_clip;
        LONG m_clipTest = 1;
        const CRuntimeClass* m_eventClass = nullptr;
        LONG m_eventKind = 0;
        BYTE m_display = 0;
    };

    class CDeleteOndrelHierarchy : public CListDescendentInfo {
    public:
        static constexpr COndrelWalkKind kKind = COndrelWalkKind::Delete;
        CDeleteOndrelHierarchy() : CListDescendentInfo(kKind) {}
        // Children first, then the object unless it is the root.
        bool Visit(COndrel* object) override;
        COndrel* m_root = nullptr;
    };

    class CAccumulateSide : public CListDescendentInfo {
    public:
        static constexpr COndrelWalkKind kKind = COndrelWalkKind::AccumulateSide;
        explicit CAccumulateSide(CScore* score) : CListDescendentInfo(kKind), m_score(score) {}
        bool Visit(COndrel* object) override;
        // Adds a rectangle given in the visited object's own coordinates.
        void AddRect(LONG left, LONG top, LONG right, LONG bottom);
        // Adds the part of a sloping edge above (top) or below y = 0.
        void AddSlope(bool top, LONG x0, LONG y0, LONG x1, LONG y1);

        CScore* m_score;
        COndrelDC* m_dc = nullptr;
        COndrel* m_root = nullptr;
        CPoint m_offset;  // current offset: the visited object's parent relative to the root
        CPoint m_extra;
        LONG m_side = 0;
        LONG m_extents = 0;
        LONG m_regions = 0;
        LONG m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;  // greatest overhangs
        LONG m_leastX = 2147483647, m_greatestX = -2147483647 - 1;
        LONG m_leastY = 2147483647, m_greatestY = -2147483647 - 1;
        LONG m_bareChord = 0;
        CSideProfile* m_leftRegion = nullptr;
        CSideProfile* m_rightRegion = nullptr;
        CSideProfile* m_topRegion = nullptr;
        CSideProfile* m_bottomRegion = nullptr;

    private:
        void AddOneSide(LONG side, CRect r);
    };

    // ---- virtual operations ----
    // A new persistent handle bound to this object; null for classes without one.
    virtual COndrelPtr* CreatePtr();
    // The user-visible name, used in transaction labels.
    virtual std::string GetTypeName() const;
    virtual COndrel* GetParent() const;
    virtual void ExportMusicXml(CMusicXmlExportContext& context);
    virtual CTrack* GetTrack() const;
    // Objects that stand at a time of their own fill measure index and slice.
    virtual bool GetOwnLocation(CLocation& location) const;
    // Origin relative to the parent's origin.
    virtual void GetOffset(CPoint& offset) const;
    // Rectangle relative to the own origin; with forHitTest the one hit tests use.
    virtual void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const;
    // The descendants lie inside the object's bounds.
    virtual bool ContainsDescendents() const;
    virtual void GetRedrawBounds(CRect& bounds, COndrelDC* dc) const;
    virtual bool HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                         CPoint parentOrigin);
    virtual bool IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex,
                                CPoint parentOrigin);
    virtual bool SelectsByRectangle() const;
    virtual void MoveBy(LONG dx, LONG dy, COndrelDC* dc, LONG& outFlag, DWORD extra);
    // Size in 64ths of normal.
    virtual LONG GetSizeScale() const;
    // Hands each child to the walk's Visit in the order the walk asks; false
    // as soon as a visit stopped the walk.
    virtual bool ForEachChild(CListDescendentInfo& walk);
    // Deletes the object; containers detach it first (detach) and delete their
    // children (deleteChildren).
    virtual void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b);
    virtual void LinkEngrave(CEngraveLink* engrave);
    // The object leaves the song: out of the selection (and its engraved twin
    // out of the song for engrave-linked objects).
    virtual void OnRemoved();
    virtual void SetEngrave(CEngraveLink* engrave);
    virtual CEngraveLink* GetEngrave() const;
    virtual void UnlinkEngrave(bool wholeChain);
    virtual COndrel* GetFirstPiece();
    virtual COndrel* GetNextPiece();
    virtual COndrel* GetLastPiece();
    // Mode 0 ORs the bits in, 1 clears them, 2 replaces the word; others do nothing.
    virtual void SetFlags(DWORD bits, int mode);
    virtual bool ApplyHighlight(CHighlightDescendentObjects& info);
    virtual void Highlight(DWORD bits, int mode, LONG route, COndrelDC* dc, COndrelWindow* window, bool invalidate);
    virtual void HideForDrag(COndrelDC* dc, COndrelWindow* window);
    virtual bool Draw(COndrelDC* dc, const CRect& clip, bool clipTest, const CRuntimeClass* eventClass, LONG eventKind,
                      BYTE display, CPoint parentOrigin);
    virtual bool DrawsAfterDescendents() const;
    // Draws the object and its descendants at its place on its page, the page
    // kept busy meanwhile (edit tools' direct feedback). 0 off a page.
    LONG DrawFeedbackOnPage(COndrelDC* dc, const CRect& clip, BYTE display);
    virtual void DrawSelf(COndrelDC* dc);
    virtual void DrawSelfWithState(COndrelDC* dc, CScorePage* page, DWORD state);
    virtual bool CanPlay() const;
    virtual bool SetPlaying(bool on);
    virtual void DrawPlaying(COndrelDC* dc, DWORD word);
    virtual void DrawAll(COndrelDC* dc);
    virtual LONG GetHandleCount() const;
    virtual bool IsMovable() const;
    virtual void DrawHandle(COndrelDC* dc, LONG x, LONG y, bool selected, bool filled);
    virtual bool GetHandlePos(COndrelDC* dc, LONG index, CPoint& pos, DWORD& word);
    virtual void BeginDrag(COndrelDragRecord& drag, COndrelDC* dc);
    virtual bool DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3,
                            LONG& outWord, DWORD w4, DWORD w5);
    virtual bool FinishDrag(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3,
                            LONG& outWord, DWORD w4, DWORD w5);
    virtual void EndDrag(COndrelDC* dc, DWORD w1, DWORD w2, DWORD w3, DWORD w4, DWORD w5, DWORD w6);
    virtual bool IsCell() const;
    virtual bool HasText() const;
    virtual CMIText* GetText();
    virtual bool GetLocation(CLocation& location) const;
    virtual CMidiEvent* GetEvent() const;
    virtual void AccumulateSides(CAccumulateSide& info);

    // ---- state word ----
    DWORD GetFlags() const { return m_state; }
    bool HasFlags(DWORD bits) const { return (m_state & bits) != 0; }

    // ---- place ----
    // The origin in page units; with the sentinel the sum of the offsets of
    // this object and every ancestor, else the parent origin plus the own offset.
    CPoint GetAbsoluteOrigin(CPoint parentOrigin = kOriginSentinel) const;
    CPoint GetParentAbsoluteOrigin() const;
    // Sum of the offsets of this object and its ancestors below the ancestor.
    CPoint GetOriginRelativeTo(const COndrel* ancestor) const;
    CRect GetAbsoluteBounds(COndrelDC* dc) const;
    CRect GetAbsoluteHitBounds(COndrelDC* dc) const;
    // This object or the first ancestor of exactly that class.
    COndrel* FindAncestorOfClass(const CRuntimeClass* cls) const;
    CScorePage* FindPage() const;
    LONG GetMeasureIndex() const;
    CPoint GetDeviceOrigin(CPoint& previous, COndrelDC* dc, CPoint parentOrigin = kOriginSentinel) const;

    // ---- score and song ----
    // The score at the root; an internal error when the root is not a score.
    CScore* GetScore() const;
    // The same without the error: null when the object is not in a score.
    CScore* FindScore() const;
    CScoreSong* GetSong() const;
    CUndoManager* GetSongUndoManager() const;
    CStaffArrangement* GetStaffArrangement() const;
    CSongFontManager* GetSongFontManager() const;
    // Asks the view through the score's query callback; 0 without either.
    LONG NotifyScore(CScoreQuery& query);
    bool HasEnabledHandles();

    // ---- drawing ----
    void DrawForMeasure(COndrelDC* dc);

    // ---- handles ----
    CRect GetHandleRect(COndrelDC* dc, LONG index);
    CPoint GetAbsoluteHandlePos(COndrelDC* dc, LONG index);
    bool HitHandle(COndrelDC* dc, LONG index, LONG x, LONG y);
    bool FindHandleAt(COndrelDC* dc, COndrelDragRecord& drag, CScorePage* page, LONG x, LONG y);
    bool BeginHandleDrag(COndrelDC* dc, COndrelDragRecord& drag, CScorePage* page, LONG x, LONG y);

    // ---- walks ----
    COndrel* FindObjectAtAbsPoint(COndrelDC* dc, LONG x, LONG y, const CPoint* tolerance,
                                  const CRuntimeClass* classFilter, LONG route);
    void SelectObjectsInRect(COndrelDC* dc, LONG& decideMode, LONG& addMode, LONG left, LONG top, LONG right,
                             LONG bottom, LONG x, LONG y, const std::vector<const CRuntimeClass*>& accepted,
                             bool oneClass, bool restsWithNoteHeads, COndrel*& firstSelected,
                             const CRuntimeClass* selectionClass);
    // Deletes every descendant, deepest first; the object itself stays.
    void DeleteDescendents();
    void AccumulateLeftSide(COndrelDC* dc, LONG& leftOverhang, CSideProfile* region, LONG extraX, LONG extraY);
    void AccumulateRightSide(COndrelDC* dc, LONG& rightOverhang, CSideProfile* region, LONG extraX, LONG extraY,
                             bool stopAfterNoteHeads);
    void AccumulateTopBottom(COndrelDC* dc, CSideProfile* top, CSideProfile* bottom, LONG extraX, LONG extraY);
    void GetExtentRect(CRect& out, COndrelDC* dc, bool bareChord, LONG side);
    COndrel* GetFirstDescendentOfClass(CDescendentIterator& it, const CRuntimeClass* cls, bool forward, LONG route,
                                       bool exact);
    COndrel* GetNextDescendent(CDescendentIterator& it);
    void SetIteratorPosition(CDescendentIterator& it, COndrel* object, bool forward, LONG route, bool exact);
    void DeleteDescendentsOfClass(const CRuntimeClass* cls, bool forward);

protected:
    DWORD m_state = 0;

private:
    void AccumulateFromHere(CAccumulateSide& info);
};

}  // namespace KE
