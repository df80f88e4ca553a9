/*
 * Lets the score code run against objects whose state a test sets directly in public fields. A
 * FakeOndrel joins its parent's child list when it is built, and walks and deletion then run down
 * those lists. FakeServices casts the object it is given to the matching fake and reads its
 * fields, so links such as chord, cell, beam and tie must be filled in by the test before the
 * score code asks for them. FakeSong and RecordingDC store or count many of the calls they get
 * instead of acting on them, for the test to compare afterwards. The services have to be
 * registered before a score is made and stay registered until it is gone, which ServicesTest sees
 * to.
 */
#pragma once
// Fakes for the drawn-tree tests: small drawn objects with fixed geometry, a
// page, a song, a recording drawing context, handles keyed by a number, and
// the services of the symbols and layout built on top of the foundation.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelLinkedToEngrave.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/score/SideProfile.h"
#include "scrivel/song/ScoreSong.h"

namespace scoretest {

using namespace KE;

// Opaque track identities (never dereferenced).
CTrack* Track(int i);

// ---- containers ----

class FakeChildren {
public:
    virtual ~FakeChildren() = default;
    std::vector<COndrel*> m_children;
    // Takes out each entry equal to the pointer and keeps the order of the rest. An object that is
    // not in the list changes nothing, and the child itself is not deleted.
    void RemoveChild(COndrel* child) {
        m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    }
    // Returns false as soon as a visit does, so that the stop can pass up through the walks of the
    // parents. An empty list counts as a finished walk and gives true.
    bool WalkChildren(CListDescendentInfo& walk) {
        // Walking a copy lets a visit add or remove children without breaking the iteration. The
        // copy holds plain pointers, so a visit must not destroy a sibling that is still to come.
        std::vector<COndrel*> copy = m_children;
        if (walk.m_forward) {
            for (COndrel* c : copy)
                if (!walk.Visit(c)) return false;
        } else {
            // With children a, b, c the backward walk visits c, b, a.
            for (auto it = copy.rbegin(); it != copy.rend(); ++it)
                if (!walk.Visit(*it)) return false;
        }
        return true;
    }
    void DeleteChildren() {
        std::vector<COndrel*> copy;
        // The list is emptied before the first child goes, so a RemoveChild call made during
        // deletion finds nothing to erase and cannot disturb the loop.
        copy.swap(m_children);
        // Passes false for detach, since the parent has already let go of the child, and true so
        // that the child takes its own children with it.
        for (COndrel* c : copy) c->DeleteHierarchy(false, true, 0, 0);
    }
};

// ---- drawn objects ----

class FakeOndrel : public COndrel, public FakeChildren {
    // Gives the class its own CRuntimeClass. The class getters of FakeServices and the comparison
    // in FakePtr rest on it, so a subclass without the macro would pass for its base.
    DECLARE_DYNAMIC(FakeOndrel)
public:
    // Adds itself to the parent (a fake object or a fake page); key != 0 gives
    // it a handle that finds it (or its rebuilt successor) by key.
    FakeOndrel(std::string name, COndrel* parent, CRect bounds, CPoint offset = CPoint(0, 0), int key = 0);
    ~FakeOndrel() override;

    std::string m_name;
    COndrel* m_parent;
    CPoint m_offset;
    CRect m_bounds;
    // Separate from m_bounds so that a test can give the two different values and see which one
    // the code asked for.
    CRect m_hitBounds;
    // Copied into FakePtr, where it stands for the object's identity together with the runtime
    // class.
    int m_key;
    // Null hands the question to COndrel::GetTrack, see GetTrack below.
    CTrack* m_track = nullptr;
    bool m_hasLocation = false;
    CLocation m_location;
    bool m_containsDescendents = true;
    bool m_selectsByRect = true;
    bool m_movable = false;
    CPoint m_moved;  // sum of MoveBy
    static int s_live;

    // Sets the flag and the value together, so a location is not left behind with the flag still
    // off. SetLocation(3, 480) means tick 480 within measure 3.
    void SetLocation(LONG measure, LONG ticks) {
        m_hasLocation = true;
        m_location = CLocation(measure, CSlice::FromTicks(ticks));
    }

    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return m_name; }
    COndrel* GetParent() const override { return m_parent; }
    CTrack* GetTrack() const override { return m_track ? m_track : COndrel::GetTrack(); }
    bool GetOwnLocation(CLocation& location) const override;
    bool GetLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override { offset = m_offset; }
    // The context and the number are ignored, so the rectangle is the same at any scale. The
    // choice between the two rectangles depends on forHitTest alone.
    void GetBounds(CRect& bounds, COndrelDC*, LONG, bool forHitTest) const override {
        bounds = forHitTest ? m_hitBounds : m_bounds;
    }
    bool ContainsDescendents() const override { return m_containsDescendents; }
    bool SelectsByRectangle() const override { return m_selectsByRect; }
    bool IsMovable() const override { return m_movable; }
    // Adds up the steps without touching m_offset or m_bounds: moves by (3, 0) and (2, 5) leave
    // m_moved at (5, 5) and the geometry as it was. The flag is set to 1 on each call, even for a
    // move by zero.
    void MoveBy(LONG dx, LONG dy, COndrelDC*, LONG& outFlag, DWORD) override {
        m_moved += CPoint(dx, dy);
        outFlag = 1;
    }
    // Holds the words of the latest EndDrag in argument order. An empty vector means that no drag
    // has ended yet.
    std::vector<DWORD> m_endDragWords;
    void EndDrag(COndrelDC*, DWORD w1, DWORD w2, DWORD w3, DWORD w4, DWORD w5, DWORD w6) override {
        m_endDragWords = {w1, w2, w3, w4, w5, w6};
    }
    bool ForEachChild(CListDescendentInfo& walk) override { return WalkChildren(walk); }
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG, LONG) override;
    void DrawSelf(COndrelDC* dc) override;
};

// Draws itself over its children.
class FakeSystem : public FakeOndrel {
    DECLARE_DYNAMIC(FakeSystem)
public:
    using FakeOndrel::FakeOndrel;
    bool DrawsAfterDescendents() const override { return true; }
    // The system covers m_firstMeasure up to but not including m_firstMeasure + m_measureCount: 5
    // and 5 stand for measures 5 to 9.
    LONG m_firstMeasure = 0;
    LONG m_measureCount = 0;
};

// Adds no state; the separate runtime class is what lets StaffClass tell staves from other drawn
// objects.
class FakeStaff : public FakeOndrel {
    DECLARE_DYNAMIC(FakeStaff)
public:
    using FakeOndrel::FakeOndrel;
};

// Has no number of its own. A test gives it one through SetLocation, with the measure index and
// tick 0.
class FakeMeasure : public FakeOndrel {
    DECLARE_DYNAMIC(FakeMeasure)
public:
    using FakeOndrel::FakeOndrel;
};

class FakeCellObject : public FakeOndrel {
    DECLARE_DYNAMIC(FakeCellObject)
public:
    using FakeOndrel::FakeOndrel;
    bool IsCell() const override { return true; }
    // A link that the test sets, independent of m_parent, which may be another object.
    COndrel* m_measure = nullptr;  // the staff measure the cell belongs to
    COndrel* m_single = nullptr;
    COndrel* m_upper = nullptr;
    COndrel* m_lower = nullptr;
};

// Declared ahead because chords, notes, ties, beams and articulations point at one another in a
// circle.
class FakeNote;
class FakeTie;
class FakeBeam;
class FakeArticulation;

class FakeChord : public FakeOndrel {
    DECLARE_DYNAMIC(FakeChord)
public:
    using FakeOndrel::FakeOndrel;
    // Links to the heads, kept apart from m_children: making a note with the chord as parent does
    // not fill this list.
    std::vector<FakeNote*> m_heads;
    LONG m_voice = 0;
    LONG m_kind = 0;
    // A quarter of the 1920 ticks that a FakeZone spans by default.
    LONG m_length = 480;
    FakeBeam* m_beam = nullptr;
    FakeArticulation* m_articulation = nullptr;
    // Read by GetCellOfChord. The cell's m_single, m_upper and m_lower are separate fields, so a
    // test that needs both directions sets both.
    FakeCellObject* m_cell = nullptr;
    CObject* m_graceGroup = nullptr;
    LONG m_collapsedTie = 0;
};

// Derives from FakeChord so that the casts to FakeChord* in FakeServices also hold for a rest. The
// runtime class is what tells the two apart.
class FakeRest : public FakeChord {
    DECLARE_DYNAMIC(FakeRest)
public:
    using FakeChord::FakeChord;
};

class FakeNote : public FakeOndrel {
    DECLARE_DYNAMIC(FakeNote)
public:
    using FakeOndrel::FakeOndrel;
    FakeChord* m_chord = nullptr;
    LONG m_pitch = 60;
    // Returned as it stands by GetNoteHeadEndLocation. It is not worked out from the chord's
    // m_length, so changing one leaves the other as it was.
    CLocation m_end;
    FakeTie* m_outgoing = nullptr;
    // The two directions of a tie chain are stored separately. For a tied to b, a test sets
    // m_nextTied on a and m_prevTied on b.
    FakeNote* m_prevTied = nullptr;
    FakeNote* m_nextTied = nullptr;
};

class FakeTie : public FakeOndrel {
    DECLARE_DYNAMIC(FakeTie)
public:
    using FakeOndrel::FakeOndrel;
    // The way back from a tie to its note; the note's m_outgoing is the way there, and neither
    // sets the other.
    FakeNote* m_start = nullptr;
};

class FakeBeam : public FakeOndrel {
    DECLARE_DYNAMIC(FakeBeam)
public:
    using FakeOndrel::FakeOndrel;
    // Separate from m_children, so WalkChildren and DeleteChildren on the beam do not look at this
    // list.
    std::vector<FakeChord*> m_chords;
};

class FakeArticulation : public FakeOndrel {
    DECLARE_DYNAMIC(FakeArticulation)
public:
    using FakeOndrel::FakeOndrel;
    FakeChord* m_chord = nullptr;
};

class FakeDynamic : public FakeOndrel {
    DECLARE_DYNAMIC(FakeDynamic)
public:
    using FakeOndrel::FakeOndrel;
};

// A cell that shows text in one font purpose slot, and a kind of it.
class FakeTextCell : public FakeOndrel {
    DECLARE_DYNAMIC(FakeTextCell)
public:
    using FakeOndrel::FakeOndrel;
    // True here as well as in FakeCellObject, though the two classes are unrelated, so IsCell
    // alone does not justify a cast to FakeCellObject.
    bool IsCell() const override { return true; }
    LONG m_slot = 0;
    // An arbitrary starting width: a cell that still has 100 has not been reset. After
    // ResetTextCellWidth the tests expect 0x80000000.
    DWORD m_width = 100;
};

// Differs from its base in the runtime class alone, which lets a test check that a search for text
// cells takes derived classes too.
class FakeLyric : public FakeTextCell {
    DECLARE_DYNAMIC(FakeLyric)
public:
    using FakeTextCell::FakeTextCell;
};

// A time column of a vertical measure, with a cell per track.
class FakeColumn : public FakeOndrel {
    DECLARE_DYNAMIC(FakeColumn)
public:
    using FakeOndrel::FakeOndrel;
    // A measure number, unlike the m_measure of FakeCellObject, which is a pointer.
    LONG m_measure = 0;
    CSlice m_slice;
    // Keyed by the track pointer itself, so a track has at most one cell in a column. The map's
    // order follows pointer values and means nothing musically.
    std::map<CTrack*, FakeCellObject*> m_cells;
};

// ---- page ----

class FakePage : public CScorePage, public FakeChildren {
    DECLARE_DYNAMIC(FakePage)
public:
    // Takes the page's place in the score, its first measure and how many measures it covers.
    FakePage(CScore* score, LONG index, LONG first, LONG count);
    ~FakePage() override;
    static int s_live;
    bool ForEachChild(CListDescendentInfo& walk) override { return WalkChildren(walk); }
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG, LONG) override;
    // The position carries the state of the walk between this call and GetNextSystem, so the page
    // needs no cursor and both can be const.
    COndrel* GetFirstSystem(LONG& position) const override;
    COndrel* GetNextSystem(LONG& position) const override;
    // A test adds to this list by hand. Constructing a system with the page as parent puts it
    // among the children but not in here.
    std::vector<FakeSystem*> m_systems;
};

// ---- engraved twin ----

class FakeEngraved : public CEngraveLink {
public:
    COndrel* GetDrawnTwin() const override { return m_twin; }
    void SetDrawnTwin(COndrel* twin) override { m_twin = twin; }
    void DeleteFromSong(CUndoManager*, bool) override;
    // A plain pointer to the drawn object; replacing it deletes nothing.
    COndrel* m_twin = nullptr;
    int m_deleted = 0;
};

class FakeLinked : public COndrelLinkedToEngrave {
    DECLARE_DYNAMIC(FakeLinked)
public:
    // Just stores the parent and does not join its child list, so walking the parent will not
    // reach this object.
    explicit FakeLinked(COndrel* parent = nullptr) : m_parent(parent) {}
    // The unlinking has to happen in this destructor. Once the base destructor runs, virtual calls
    // no longer reach the GetEngrave and SetEngrave overrides below.
    ~FakeLinked() override { UnlinkEngrave(false); }
    void SetEngrave(CEngraveLink* e) override { m_engrave = e; }
    CEngraveLink* GetEngrave() const override { return m_engrave; }
    COndrel* GetParent() const override { return m_parent; }
    COndrel* m_parent;
    CEngraveLink* m_engrave = nullptr;
};

// ---- handles ----

class FakePtr : public COndrelPtr {
public:
    // Copies key and class out of the object, so IsEqual and GetTargetClass need not touch it
    // again. The object must not be null.
    explicit FakePtr(FakeOndrel* object)
        : COndrelPtr(object), m_key(object->m_key), m_class(object->GetRuntimeClass()) {}
    FakePtr(const FakePtr&) = default;
    // The copy is made with new and passes to the caller.
    COndrelPtr* Clone() const override { return new FakePtr(*this); }
    const CRuntimeClass* GetTargetClass() const override { return m_class; }
    bool IsEqual(const COndrelPtr& other) const override {
        // A handle of another type gives null in the cast and so compares unequal. Two FakePtr
        // with the same key and class are equal even if they were made from different objects,
        // which is how an object and its rebuilt successor match.
        auto* o = dynamic_cast<const FakePtr*>(&other);
        return o && o->m_class == m_class && o->m_key == m_key;
    }
    int m_key;
    // Comparing the pointers is enough, because a class has a single static CRuntimeClass.
    const CRuntimeClass* m_class;

protected:
    COndrel* LookUp() const override;
};

// Live fake objects by key.
std::map<int, FakeOndrel*>& Registry();

// ---- song ----

class FakeSong : public CScoreSong {
public:
    int BeginTransaction(const std::string& name, UINT commandId) override;
    int ContinueTransaction(const std::string& name, UINT commandId) override;
    int ReopenTransaction(CUndoTransaction*) override;
    int RollbackTransaction(LONG measure) override;
    int EndTransaction(LONG measure, bool setModified) override;
    // Null means no recording, so edits made through this song leave no undo steps. A test of undo
    // brings its own manager.
    CUndoManager* GetEnabledUndoManager() override { return nullptr; }
    bool IsPlaying() const override { return m_playing; }
    void SetSelectionChanged() override { ++m_selectionChanged; }
    // Keeps the largest request: 10 followed by 4 leaves 10.
    void SetMinimumMeasureCount(LONG n) override { m_minimumMeasures = std::max(m_minimumMeasures, n); }
    void RegisterScore(CScore* score) override { m_registered = score; }
    // Keeps order and repeats, so a test can see a measure marked twice or out of order.
    void MarkConductorMeasureDirty(LONG measure) override { m_dirty.push_back(measure); }
    void InvalidateMeasureLayouts(CUndoManager*) override { ++m_layoutsInvalidated; }
    void SetPageTextsChanged() override { ++m_pageTextsChanged; }
    LONG GetFirstPageNumber() override { return m_firstPageNumber; }
    LONG GetFirstMeasureNumber() override { return m_firstMeasureNumber; }
    CConductor* GetConductor() override { return nullptr; }
    CStaffArrangement* GetCurrentPart() override { return nullptr; }
    bool GetCurrentPageLayout(CScorePageLayout& layout) override {
        // Leaves the caller's layout untouched when there is no part, so values put there
        // beforehand still hold.
        if (!m_hasPart) return false;
        layout = m_part;
        return true;
    }
    CSongFontManager* GetSongFontManager() override { return nullptr; }
    CTrack* GetConductorTrack() override { return m_conductor; }
    // Gives out a reference to the song's own list, so the list lasts as long as the song does.
    COndrelPtrList& GetOndrelPtrList() override { return m_ptrs; }

    CScore* m_score = nullptr;  // asked whether its worker runs when an edit begins
    std::vector<std::string> m_log;
    bool m_playing = false;
    int m_selectionChanged = 0;
    LONG m_minimumMeasures = 0;
    CScore* m_registered = nullptr;
    std::vector<LONG> m_dirty;
    int m_layoutsInvalidated = 0;
    int m_pageTextsChanged = 0;
    LONG m_firstPageNumber = 1;
    LONG m_firstMeasureNumber = 1;
    bool m_hasPart = false;
    CScorePageLayout m_part;
    CTrack* m_conductor = nullptr;
    COndrelPtrList m_ptrs;

private:
    void Log(const std::string& what);
};

// ---- drawing context ----

class RecordingDC : public COndrelDC {
public:
    bool IsPrinting() const override { return m_printing; }
    // Divides by the scale, then shifts. At scale 2 the point (10, 20) becomes (1005, 2010). The
    // unequal shifts make a mix-up of x and y show in the result, and the scale must not be zero.
    CPoint LogicalToDevice(const CPoint& p) const override {
        return CPoint(p.x / m_scale + 1000, p.y / m_scale + 2000);
    }
    // Scales without any shift, so a margin of 24 pixels at scale 2 comes out as 48 logical units.
    CRect DeviceToLogical(const CRect& r) const override {
        return CRect(r.left * m_scale, r.top * m_scale, r.right * m_scale, r.bottom * m_scale);
    }
    LONG GetPixelsPerInchX() const override { return m_ppi; }
    // Hands back the old origin so that the caller can restore it when it has finished.
    CPoint SetViewportOrigin(const CPoint& p) override {
        CPoint old = m_viewport;
        m_viewport = p;
        return old;
    }
    // Goes into the same log as Record, which shows where drawing fell between switching the mode
    // on and off.
    void SetMeasureOnly(bool on) override { m_log.push_back(on ? "measure-only on" : "measure-only off"); }
    void SetOverrideState(DWORD state) override { m_state = state; }
    // The rectangles add up, but the two flags describe the latest square only; DrawDottedFrame
    // treats its colour the same way.
    void DrawHandleSquare(const CRect& r, bool selected, bool filled) override {
        m_squares.push_back(r);
        m_squareSelected = selected;
        m_squareFilled = filled;
    }
    void DrawDottedFrame(const CRect& r, DWORD colour) override {
        m_frames.push_back(r);
        m_frameColour = colour;
    }
    void Record(const std::string& name) { m_log.push_back(name); }

    bool m_printing = false;
    LONG m_scale = 1;  // logical units per device unit
    LONG m_ppi = 96;
    // Not zero at the start, so code that sets the origin back to (0, 0) instead of restoring it
    // can be noticed.
    CPoint m_viewport{7, 7};
    DWORD m_state = 0;
    std::vector<std::string> m_log;
    std::vector<CRect> m_squares;
    bool m_squareSelected = false;
    bool m_squareFilled = false;
    std::vector<CRect> m_frames;
    DWORD m_frameColour = 0;
};

class RecordingProfile : public CSideProfile {
public:
    struct Segment {
        LONG from, to, extent;
        // Lets a test compare whole vectors of segments with a single EXPECT_EQ.
        bool operator==(const Segment&) const = default;
    };
    // Stores segments as they come, without sorting or merging, so overlaps stay visible.
    void AddSegment(LONG from, LONG to, LONG extent) override { m_segments.push_back({from, to, extent}); }
    std::vector<Segment> m_segments;
};

// ---- services of the symbols, layout and tracks ----

class FakeZone : public CObject {
public:
    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    LONG m_voice = 0;
    CSlice m_start = CSlice::FromTicks(0);
    // Four default chords of 480 ticks, which fill the 4/4 measure that GetTrackMeasureMeter
    // reports.
    CSlice m_end = CSlice::FromTicks(1920);
    LONG m_tuplet = 0;
    // A count, not a flag, so a test can tell one conversion from two.
    int m_madePlain = 0;
    int m_extended = 0;
};

// Filled by position in ConvertNotesToTuplet, so the order of the fields must follow the order
// used there. The undo manager and the last flag of the call are not kept.
struct TupletCall {
    CTrack* track;
    CLocation start;
    CLocation end;
    LONG number;
    LONG voice;
    bool cleanUp;
};

class FakeServices : public CScoreServices {
public:
    // This getter and the ones after it put the fakes' runtime classes in the place of the real
    // symbols, so class checks in the score code recognise them.
    const CRuntimeClass* NoteHeadClass() const override { return RUNTIME_CLASS(FakeNote); }
    const CRuntimeClass* ChordClass() const override { return RUNTIME_CLASS(FakeChord); }
    const CRuntimeClass* RestClass() const override { return RUNTIME_CLASS(FakeRest); }
    const CRuntimeClass* TieClass() const override { return RUNTIME_CLASS(FakeTie); }
    const CRuntimeClass* BeamClass() const override { return RUNTIME_CLASS(FakeBeam); }
    const CRuntimeClass* ArticulationClass() const override { return RUNTIME_CLASS(FakeArticulation); }
    const CRuntimeClass* LyricClass() const override { return RUNTIME_CLASS(FakeDynamic); }
    const CRuntimeClass* MeasureClass() const override { return RUNTIME_CLASS(FakeMeasure); }
    const CRuntimeClass* StaffClass() const override { return RUNTIME_CLASS(FakeStaff); }
    const CRuntimeClass* TextCellClass() const override { return RUNTIME_CLASS(FakeTextCell); }
    LONG GetTextCellFontSlot(COndrel* cell) override;
    void ResetTextCellWidth(COndrel* cell) override;
    void GetSelectableClasses(std::vector<const CRuntimeClass*>& classes) const override;

    CScorePage* CreatePage(CScore* score, LONG pageIndex, LONG firstMeasure) override;
    void GetSystemMeasures(COndrel* system, LONG& first, LONG& count) override;
    COndrel* FindStaffOfTrack(COndrel* system, CTrack* track) override;
    COndrel* GetStaffMeasure(COndrel* staff, LONG measure, LONG systemFirstMeasure) override;
    COndrel* GetMeasureOfCell(const COndrel* cell) override;
    COndrel* GetVerticalMeasure(CScore*, LONG measure) override;
    COndrel* GetVerticalSlice(COndrel* vm, const CSlice& slice, bool create) override;
    COndrel* FindSliceAfter(COndrel* vm, const CSlice& slice, bool continueOn) override;
    COndrel* FindSliceBefore(COndrel* vm, const CSlice& slice, bool continueOn) override;
    COndrel* GetNextVerticalSlice(COndrel* column, bool continueOn) override;
    COndrel* GetPreviousVerticalSlice(COndrel* column, bool continueOn) override;
    COndrel* FindChordCell(COndrel* column, CTrack* track) override;
    // The cast is unchecked here and in the other one-line getters: the argument must not be null
    // and must be of the matching fake type.
    CSlice GetColumnSlice(COndrel* column) override { return static_cast<FakeColumn*>(column)->m_slice; }
    void GetVoiceChords(COndrel* cell, COndrel*& single, COndrel*& upper, COndrel*& lower, bool includeRests) override;
    COndrel* GetCellOfChord(COndrel* chord) override { return static_cast<FakeChord*>(chord)->m_cell; }

    COndrel* GetChordOfNoteHead(COndrel* head) override { return static_cast<FakeNote*>(head)->m_chord; }
    COndrel* GetFirstNoteHead(COndrel* chord) override;
    COndrel* GetNextNoteHead(COndrel* head) override;
    LONG GetVoice(COndrel* object) override;
    LONG GetChordKind(COndrel* chord) override { return static_cast<FakeChord*>(chord)->m_kind; }
    LONG GetPlayedLength(COndrel* chord) override { return static_cast<FakeChord*>(chord)->m_length; }
    COndrel* GetBeam(COndrel* chord) override { return static_cast<FakeChord*>(chord)->m_beam; }
    COndrel* GetArticulation(COndrel* chord) override;
    COndrel* GetChordOfArticulation(COndrel* a) override { return static_cast<FakeArticulation*>(a)->m_chord; }
    CObject* GetGraceNoteGroup(COndrel* chord) override { return static_cast<FakeChord*>(chord)->m_graceGroup; }
    LONG GetCollapsedTieLength(COndrel* chord) override { return static_cast<FakeChord*>(chord)->m_collapsedTie; }
    bool HasUntiedNote(COndrel* chord) override;
    // Says that there is no ornament and leaves both locations as the caller had them.
    bool GetOrnamentSpan(COndrel*, CLocation&, CLocation&) override { return false; }
    void GetChordsOfBeam(COndrel* beam, std::vector<COndrel*>& chords) override;
    CLocation GetNoteHeadEndLocation(COndrel* head) override { return static_cast<FakeNote*>(head)->m_end; }
    LONG GetPitch(COndrel* head) override { return static_cast<FakeNote*>(head)->m_pitch; }
    COndrel* GetOutgoingTie(COndrel* head) override;
    COndrel* GetPreviousTiedNoteHead(COndrel* head) override { return static_cast<FakeNote*>(head)->m_prevTied; }
    COndrel* GetNextTiedNoteHead(COndrel* head) override { return static_cast<FakeNote*>(head)->m_nextTied; }
    COndrel* GetTieStart(COndrel* tie) override { return static_cast<FakeTie*>(tie)->m_start; }

    CLocation OffsetLocation(CScore*, const CLocation& location, LONG ticks) override;
    CLocation NormaliseLocation(CScore*, const CLocation& location) override;
    // The same 4/4 for any track and measure, so a test needs no meter set-up.
    bool GetTrackMeasureMeter(CTrack*, LONG, CMeterDef& meter) override {
        meter = CMeterDef(4, 4);
        return true;
    }
    CObject* FindZoneAt(CTrack* track, LONG measure, LONG voice, const CSlice& slice) override;
    LONG GetZoneTupletNumber(CObject* zone) override { return static_cast<FakeZone*>(zone)->m_tuplet; }
    CSlice GetZoneStart(CObject* zone) override { return static_cast<FakeZone*>(zone)->m_start; }
    CSlice GetZoneEnd(CObject* zone) override { return static_cast<FakeZone*>(zone)->m_end; }
    // Only counts the call; m_tuplet keeps its value, so GetZoneTupletNumber answers as before.
    void ConvertZoneToNonTuplet(CObject* zone, CUndoManager*, bool) override {
        ++static_cast<FakeZone*>(zone)->m_madePlain;
    }
    void ExtendZoneNotesToPlayedEnds(CObject* zone, CUndoManager*, LONG) override {
        ++static_cast<FakeZone*>(zone)->m_extended;
    }
    void ConvertNotesToTuplet(CTrack* track, CUndoManager*, const CLocation& start, const CLocation& end, LONG n,
                              LONG voice, bool cleanUp, bool) override {
        m_tuplets.push_back({track, start, end, n, voice, cleanUp});
    }

    // Layout model: vertical measures in song order, each a container of columns.
    std::vector<FakeOndrel*> m_verticalMeasures;
    // Plain pointers: the vector does not delete the zones, so whoever made them keeps that duty.
    std::vector<FakeZone*> m_zones;
    std::vector<TupletCall> m_tuplets;
};

// Registers a FakeServices for the test's lifetime, before the fixture's own
// members (scores take their selectable classes when they are made).
class ServicesTest : public ::testing::Test {
protected:
    // Done in the constructor because a derived fixture's members, such as a score, are built
    // after it but before SetUp runs. Registering in SetUp would be too late for them.
    ServicesTest() { CScoreServices::Register(&m_services); }
    // Runs after the members of a derived fixture are destroyed, so a score can still reach the
    // services while it is being taken down.
    ~ServicesTest() override { CScoreServices::Register(nullptr); }
    FakeServices m_services;
};

// Runs f and expects an engine error with the code.
template <class F>
void ExpectEngineError(int code, F f) {
    // Reaching the line after f() is itself a failure, but not a fatal one, so the test goes on.
    // An exception of another type is not caught here and passes on to the test framework.
    try {
        f();
        ADD_FAILURE() << "no engine error " << code;
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), code) << e.GetMessage();
    }
}

}  // namespace scoretest
