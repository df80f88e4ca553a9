#pragma once
// CScore: the root of one drawn page tree, the pages, systems, staves,
// measures and symbols that show one song in one score view. It is never
// stored; the engraving pass and re-pagination rebuild its pages. Besides the
// pages it holds the view's selection, the page geometry and page-layout
// defaults, and the events and page lock of its re-pagination worker.
//
// Every edit of the view goes through the score's edit wrappers, which stop the
// worker before the song's undo transaction opens.
//
// Threads: the worker appends pages to the view's score while the user
// interface reads them, so every access to the page array is under the page
// lock. Everything else is for the user-interface thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Thread.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/RepaginationJob.h"
#include "scrivel/song/ScoreSong.h"
#include "undo/UndoObj.h"
#include "undo/UndoSnapshot.h"

namespace tinyxml2 {
class XMLDocument;
}  // namespace tinyxml2

namespace KE {

struct CEngineResult;
struct CListPosition;
using POSITION = CListPosition*;

class CConductor;
class CFontDescription;
class CMeterDef;
class CRepaginationSync;
class CTrackTranscriber;
class CScorePage;
class CScoreSong;
class CSelectedOndrelList;
class CStaffArrangement;
class CUndoTransaction;

// What the layout decides about an old page's systems before re-pagination
// keeps the page.
enum class CPageReuse { No, Keep, RebuildSystems };
using CPageReuseCheck = std::function<CPageReuse(CScorePage& page)>;

// The questions a drawn object asks the view (their codes are the view's).
enum class CScoreRequest : LONG {
    // Does the rehearsal mark's text name the practice loop's start (answer
    // 1) or its end (answer 2)?
    LoopMarkOfText = 0,
    // The view's tool and view states; the view may answer for another object.
    ViewRequest1 = 1,
    ViewRequest2 = 2,
    // Are karaoke line-break marks shown (answer non-zero)?
    KaraokeBreaks = 3,
    // The note tool's snap unit in ticks for the object's staff measure (in value).
    NoteSnapUnit = 7,
    // Which continuous events the view's graph tool shows over the staves:
    // the answer is non-zero with the event class and the key in value.
    ControllerGraph = 100,
};

// One question with its in/out value.
struct CScoreQuery {
    CScoreRequest request = CScoreRequest::LoopMarkOfText;
    // LoopMarkOfText: the mark's text.
    std::string text;
    // ViewRequest1 and 2: the object asked about; the view may put another in
    // its place.
    COndrel* object = nullptr;
    // NoteSnapUnit and ControllerGraph: the answer.
    LONG value = 0;
    // ControllerGraph: the class of the events shown.
    const CRuntimeClass* eventClass = nullptr;
};

// The view's answer to a drawn object's question; non-zero when the answer applies.
using CScoreQueryCallback = std::function<LONG(CScore* score, COndrel* object, CScoreQuery& query)>;

// Page margins in device pixels, in the order the layout reads them.
struct CPageLayoutMetrics {
    LONG firstPageTop = 0;
    LONG top = 0;
    LONG bottom = 0;
    LONG left = 0;
    LONG right = 0;
    LONG gutter = 0;
    LONG mirrorParity = 0;
};

// The six values of a score that take part in undo. Left out: everything
// else (pages, selection, geometry of the view, the worker's state), which is
// rebuilt rather than restored.
class CScoreUndoSnapshot : public CUndoSnapshot {
public:
    LONG m_pageWidth = 0;
    LONG m_pageHeight = 0;
    LONG m_systemGapWeight = 0;
    LONG m_staffGapWeight = 0;
    LONG m_layoutValue1 = 0;
    LONG m_layoutValue2 = 0;
};

class CScore : public COndrel, public CUndoObj, public CScoreOfSong {
    DECLARE_DYNAMIC(CScore)

public:
    // A null parent makes a view's score with its own events and page lock; a
    // layout copy shares its parent's.
    CScore(CScoreSong* song, CScore* parent);
    ~CScore() override;

    // ---- COndrel ----
    COndrel* GetParent() const override;
    bool GetOwnLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                 CPoint parentOrigin) override;
    bool ForEachChild(CListDescendentInfo& walk) override;

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CScoreUndoSnapshot& s) {
        visit(m_pageWidth, s.m_pageWidth);
        visit(m_pageHeight, s.m_pageHeight);
        visit(m_systemGapWeight, s.m_systemGapWeight);
        visit(m_staffGapWeight, s.m_staffGapWeight);
        visit(m_layoutValue1, s.m_layoutValue1);
        visit(m_layoutValue2, s.m_layoutValue2);
    }
    // Undoable: the weights each gap between systems and between staves of a
    // system gets of a page's free height.
    void SetJustificationWeights(CUndoManager* manager, LONG systemGap, LONG staffGap);
    LONG GetSystemGapWeight() const { return m_systemGapWeight; }
    LONG GetStaffGapWeight() const { return m_staffGapWeight; }

    // ---- song ----
    void SetSong(CScoreSong* song);
    CScoreSong* GetSongOfScore() const override { return m_song; }
    CConductor* GetConductor() const { return m_conductor; }
    CScore* GetParentScore() const { return m_parent; }
    // A new score for the same song with this score as parent; all pages move
    // into it, with the geometry and the layout values.
    CScore* MakeLayoutCopy();

    // ---- pages (under the page lock) ----
    LONG GetPageCount() const;
    CScorePage* GetPage(LONG index) const;
    // Gives the page its index.
    void AppendPage(CScorePage* page);
    // A new page after the last one, starting after the last page's last measure.
    CScorePage* AddPage(LONG firstMeasure);
    // Deletes the pages from index on; with keepForeign, pages another score
    // reused are left alive but leave the array; with markDirty their measures
    // are marked for re-engraving. Returns the new count.
    LONG DeletePagesFrom(LONG index, bool keepForeign, bool markDirty);
    LONG DeleteAllPages(bool keepForeign, bool markDirty) { return DeletePagesFrom(0, keepForeign, markDirty); }
    void MarkAllPagesForRelayout(bool flag);
    void ClearLayout();
    LONG GetLastMeasureIndex() const;
    LONG GetMeasureCount() const;
    CScorePage* FindPageOfMeasure(LONG measure) const;
    COndrel* FindSystemOfMeasure(LONG measure) const;
    bool FindTrackMeasure(LONG measure, CTrack* track, COndrel*& staff, COndrel*& staffMeasure) const;
    COndrel* FindMeasure(COndrel* staff, LONG measure) const;
    // The beam of the voice's chord (voice 3: any chord) of the track at the
    // location, or null; an object there of another class than the beam's is
    // an internal error.
    COndrel* FindBeam(CTrack* track, const CLocation& location, LONG voice);
    // Page numbers and measure numbers that page texts may show.
    void GetPageNumberRange(LONG& first, LONG& last) const;
    void GetMeasureNumberRange(LONG& first, LONG& last) const;
    // A font purpose slot changed: texts of that slot are measured again
    // (20: every text cell; 12: the page texts).
    void FontChanged(LONG slot);
    // Every measure is laid out again.
    void InvalidateSongLayout();
    // One undo step (nested in the caller's edit when one is open): the
    // part's purpose slot gets the font (null part: the current one), and the
    // texts of that slot are measured and the measures laid out again. 0 when
    // the slot already has an equal font or the song keeps no fonts.
    int SetSongFont(CStaffArrangement* part, int slot, const CFontDescription& description);
    // Start tick of the first shown measure; the same as played, with the
    // repeats before it followed; end tick of the last laid-out measure.
    LONG GetFirstMeasureStartTick() const;
    LONG GetFirstMeasurePlayedTick() const;
    LONG GetLastMeasureEndTick() const;
    // State 512 on every page and, when asked, on its page texts.
    void SetPageStateFlag(bool on, bool pageTexts);
    void DeleteDrawnObject(COndrel* object);

    // ---- geometry ----
    void SetPageSize(LONG width, LONG height);
    LONG GetPageWidth() const { return m_pageWidth; }
    LONG GetPageHeight() const { return m_pageHeight; }
    void GetPageLayoutMetrics(COndrelDC* dc, bool usePart, CPageLayoutMetrics& metrics) const;
    void GetPageMarginRect(CRect& rect, COndrelDC* dc, LONG pageIndex, bool usePart) const;
    void DrawPageFrame(COndrelDC* dc, LONG pageIndex) const;
    LONG GetFirstShownMeasure() const { return m_firstShownMeasure; }
    void SetFirstShownMeasure(LONG measure) { m_firstShownMeasure = measure; }
    LONG GetLastMeasureToLayOut() const { return m_lastMeasureToLayOut; }
    void SetLastMeasureToLayOut(LONG measure) { m_lastMeasureToLayOut = measure; }
    void SetCurrentLocation(const CLocation& location) { m_currentLocation = location; }
    const CLocation& GetCurrentLocation() const { return m_currentLocation; }

    // ---- edit cycle (each stops the worker before the song changes) ----
    int BeginEdit(const std::string& name, UINT commandId, bool remember);
    int ContinueEdit(const std::string& name, UINT commandId);
    int ReopenEdit(CUndoTransaction* transaction);
    int AbortEdit(LONG measure);
    int EndEdit(LONG measure, bool setModified);
    void SetMinimumMeasureCount(LONG count);

    // ---- measure commands (ScoreMeasureCommands.cpp) ----
    // Each is one undo step of the song (nested in the caller's edit when one
    // is open) and drops the pages from the first changed one, so that the
    // next re-pagination lays out again from there. An engine refusal rolls
    // the step back and is raised to the caller.
    int AppendMeasures(LONG count, const CMeterDef* meter, const CMeterDef* grouping, bool moveFinal);
    int InsertMeasures(LONG position, LONG count, const CMeterDef& meter, const CMeterDef& grouping);
    int DeleteMeasures(LONG index, LONG count);
    // 0 when the measures already have the meter and grouping.
    int SetMeterOfMeasures(LONG first, LONG count, const CMeterDef& meter, const CMeterDef& grouping, bool moveFinal);
    // The barline style closes the first part; dotted and dashed barlines
    // keep showing the measure's old meter.
    int SplitMeasure(LONG measure, const CSlice& slice, int barlineStyle);
    // The rest of the measure and `count` measures after it keep the old meter.
    int SplitMeasureKeepMeter(LONG measure, const CSlice& slice, LONG count);
    int JoinMeasureWithNext(LONG measure);
    // After a change made to the song directly: layout again from the measure.
    void RepaginateAfterSongChange(LONG measure);
    // Re-barlining after the adjustment barlines, inside the caller's edit
    // ("Do Barline Adjustments"); the view range then ends at the last measure.
    void Rebarline(CTrackTranscriber& transcriber, bool tappedOnly);

    // ---- page and system breaks of the current part (ScoreMeasureCommands.cpp) ----
    // Each is one undo step of the song (nested in the caller's edit when one
    // is open) on the song's current part; 0 when the measure does not exist.
    int AddPageBreak(LONG measure);
    int AddSystemBreak(LONG measure);
    int KeepMeasureWithPrevious(LONG measure);
    // The measures of the system that holds the measure, and the one before
    // it, are engraved again in every track.
    int KeepSystemWithPrevious(LONG measure);
    // Records the present line and page breaking as frozen marks, so that
    // later edits keep it; unfreezing drops the frozen marks (0 when the
    // breaks were not frozen).
    int FreezeBreaks();
    int UnfreezeBreaks();
    // System breaks every `count` measures from first to last, the measures
    // between kept with the previous one.
    int SetBarsPerLine(LONG count, LONG first, LONG last);
    // Every layout setting of the part from the first measure to the
    // current location's measure goes back to its default.
    int ResetLayoutToCurrentMeasure();
    // The layout tool shows the marks of the breaks on screen.
    void SetShowLayoutMarks(bool on) { m_showLayoutMarks = on; }
    bool ShowsLayoutMarks() const { return m_showLayoutMarks; }

    // ---- selection ----
    CSelectedOndrelList* GetSelection() const { return m_selection; }
    bool SelectObjectIfAllowed(COndrel* object);
    bool SelectPtrIfAllowed(COndrelPtr* ptr);
    void ClearSelection(bool keepMarks);
    void ClearSelectionExcept(bool keepMarks, const std::vector<const CRuntimeClass*>& classes);
    void SelectPtr(COndrelPtr* ptr, LONG state);
    void SelectObject(COndrel* object, LONG state);
    void Deselect(COndrel* object);
    COndrelPtr* FindSelectedPtr(COndrel* object) const;
    COndrel* GetFirstSelected(POSITION& position, LONG* partIndex = nullptr) const;
    COndrel* GetNextSelected(POSITION& position, LONG* partIndex = nullptr) const;
    COndrelPtr* GetFirstSelectedPtr(POSITION& position) const;
    COndrelPtr* GetNextSelectedPtr(POSITION& position) const;
    LONG GetSelectionCount() const;
    void SetSelectionFlags(LONG value);
    void RememberSelectionLocation();
    bool GetRememberedSelectionLocation(CLocation& location, CTrack*& track) const;

    // Finders over the laid-out time columns (next or previous chord of a track).
    COndrel* FindNeighbourChord(COndrel* object, bool forward, bool skipRests);
    COndrel* FindAdjacentChord(const CLocation& location, CTrack* track, bool forward, LONG voice, bool voiceFallback,
                               bool skipRests);

    // ---- MusicXML ----
    // Writes the laid-out pages as a MusicXML document into the empty
    // document; the caller saves it. Never throws: the result says what went
    // wrong. The exchange layer that knows the format registers the writer.
    using CMusicXmlWriter = CEngineResult (*)(CScore& score, tinyxml2::XMLDocument& document, COndrelDC* dc);
    static void SetMusicXmlWriter(CMusicXmlWriter writer);
    CEngineResult WriteMusicXml(tinyxml2::XMLDocument& document, COndrelDC* dc);

    // ---- the view's query callback ----
    void SetQueryCallback(CScoreQueryCallback callback) { m_query = std::move(callback); }
    LONG CallQuery(COndrel* object, CScoreQuery& query);
    COndrel* QueryViewRequest1(COndrel* object);
    COndrel* QueryViewRequest2(COndrel* object);

    // ---- re-pagination coordination ----
    // Starts a run of the layout loop on a worker thread and waits until the
    // pages the caller needs are ready. Does nothing while suspended.
    // The run posts its end (24124) to the view unless it ended on a stop.
    void Repaginate(std::unique_ptr<CPageLayouter> layouter, std::unique_ptr<COndrelDC> dc, HWND view,
                    LONG neededMeasure, int priority = THREAD_PRIORITY_NORMAL);
    // The page loop of a run, on the worker thread: the score's pages become
    // the job's old pages and the job's layouter lays the pages out anew.
    void RunRepagination(CRepaginationJob& job);
    // When a system that the page loop built does not fit its page: each of
    // the measures first to last goes back to the old system that holds it
    // (rebind moves its drawn vertical and staff measures there), and its
    // conductor measure is laid out again unless it is to be engraved first.
    void RebindMeasuresOfSystem(LONG first, LONG last, const std::function<void(LONG measure)>& rebind);
    HWND GetView() const { return m_view; }
    void SetView(HWND view) { m_view = view; }
    int StopLayoutThread() override;
    void WaitForLayout();
    bool IsLayoutThreadRunning() const;
    // Counts up when on, down when off (never below 0); Repaginate does
    // nothing while the count is above 0.
    void SuspendLayout(bool on);
    LONG GetSuspendCount() const { return m_suspend; }
    void EnterPageLock() const;
    void LeavePageLock() const;
    void SetPageInUseEvent(bool inUse);
    // Returns once the user interface no longer draws into the page.
    void WaitUntilPageNotBusy(CScorePage* page);
    // Runs the change under the page lock once the user interface draws no
    // page at all: pages share drawn objects (an old page's cells hang in the
    // vertical measures a new page took over), so deleting one must wait for
    // a drawing of any other. No drawing starts meanwhile, as marking a page
    // busy takes the lock.
    void WithNoPageInUse(const std::function<void()>& change);
    // The old page of oldPages that begins at the measure, when the layout's
    // check of its systems allows keeping it (rebuildSystems: kept, but its
    // systems must be rebuilt); waits first while it is busy. Null otherwise.
    CScorePage* TryReusePage(LONG firstMeasure, CScore& oldPages, const CPageReuseCheck& check, bool& rebuildSystems);
    // After a stop: appends the old pages that follow the new layout (a page
    // that straddles its end loses its leading measures), so that the view
    // keeps showing them until the next run.
    void MergeBackOldPages(CScore& oldPages);
    const std::shared_ptr<CRepaginationSync>& GetSync() const { return m_sync; }

private:
    void JoinWorker();

    LONG m_pageWidth = 0;
    LONG m_pageHeight = 0;
    std::vector<CScorePage*> m_pages;
    LONG m_systemGapWeight = 5;
    LONG m_staffGapWeight = 3;
    LONG m_layoutValue1 = 32;
    LONG m_layoutValue2 = 32;
    // Page-layout defaults for runs without a view, in thousandths of an inch.
    LONG m_defaultUnits = 1;
    LONG m_defaultLeft = 250;
    LONG m_defaultTop = 150;
    LONG m_defaultRight = 150;
    LONG m_defaultBottom = 0;
    LONG m_firstShownMeasure = 0;
    LONG m_lastMeasureToLayOut = -1;
    CLocation m_location1;
    CLocation m_location2;
    CLocation m_currentLocation;
    CScoreSong* m_song = nullptr;
    CConductor* m_conductor = nullptr;
    CSelectedOndrelList* m_selection = nullptr;
    CLocation m_rememberedLocation;
    CTrack* m_rememberedTrack = nullptr;
    bool m_hasRememberedLocation = false;
    CScore* m_parent;
    std::shared_ptr<CRepaginationSync> m_sync;
    LONG m_suspend = 0;
    CScoreQueryCallback m_query;
    HWND m_view = nullptr;
    std::unique_ptr<CThread> m_worker;
    bool m_showLayoutMarks = false;
};

}  // namespace KE
