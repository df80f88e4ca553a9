#pragma once
// The score view: owns the drawn page tree of a song, lays it out on the
// printer's page (page view) or the window (window view), shows one page at a
// time and keeps the page tree in step with the document's updates.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/document/DocumentView.h"
#include "app/shell/ShellView.h"
#include "scrivel/foundation/Location.h"

class QPainter;
class QPrinter;
class QScrollBar;
class QTimer;
struct CRuntimeClass;
struct HWND__;
using HWND = HWND__*;

namespace KE {
class CLocation;
class COndrel;
class CTrack;
struct COndrelDragRecord;
struct CMinimumSpace;
struct CRepaginationRequest;
class CDrawnEngravingPass;
class CEngraveLayoutHooks;
class CEngravingPass;
class CLayoutDC;
class CScore;
class CScorePage;
class CScorePlaybackLink;
class CStaff;
class CSystem;
class CSong;
class CRecPlayEngine;
class CMidiPortManager;
struct SMetronomeBeat;
struct CScoreQuery;
}  // namespace KE

namespace CX {

class CShellDocument;
class CRangeSelection;
class CViewDragTool;

// Registers the engine layers a page needs to show clefs, keys, barlines
// and chord names; once is enough, more does no harm.
void RegisterDrawingLayers();

class CQVView : public CShellView, public CDocumentView {
public:
    // Update hint codes the document sends.
    enum EHint {
        kHintRepaint = 0,
        kHintEngrave = 1,
        kHintWholeSong1 = 2,
        kHintWholeSong2 = 3,
        kHintRepaginate = 4,
        kHintPageTexts = 5,
        kHintUndo = 8,
        kHintRedo = 9
    };
    // Scroll modes of GoToPage.
    enum EScrollMode { kKeepPosition = 0, kPageTop = 1, kPageBottom = 2, kKeepStaff = 3 };
    enum EScrollCode { kLineUp, kLineDown, kPageUp, kPageDown, kThumb, kTop, kBottom };

    static constexpr int kNoZoomPercent = 100;
    static constexpr int kMaxZoomInPercent = 800;
    static constexpr int kMinZoomOutPercent = 12;
    static constexpr int kScrollHoldOffMs = 500;
    // Page view lays out at this resolution when no printer was chosen.
    static constexpr int kPrinterDpi = 600;

    CQVView(CShellDocument* document, KE::CSong* song, QWidget* parent = nullptr);
    ~CQVView() override;

    // ---- shell view ----
    EViewKind Kind() const override { return EViewKind::Score; }
    CShellDocument* Document() const override { return m_document; }
    bool OnCommand(int id) override;
    bool IsPrinting() const override { return m_printing; }
    void ReEngrave(int measure) override { EngraveAndLayout(measure, false); }
    void RefreshIfNoPage() override;
    void ShowMeasure(int measure) override;
    bool GetPageInfo(int& index, int& count) const override;
    bool IsPageView() const override { return m_pageView; }
    SUnderMouse UnderMouseContext() const override;
    void GoToPage(int index) override { GoToPage(index, false, kPageTop, true); }

    KE::CSong* GetSong() const { return m_song; }
    // The score views alive now, in the order they were made (UI thread).
    static const std::vector<CQVView*>& AllViews();
    KE::CScore* GetScore() const { return m_score.get(); }

    // ---- lifecycle and document updates ----
    void OnInitialUpdate();
    // The same from an event handler: a failure goes to the status bar.
    bool SafeInitialUpdate();
    void OnUpdate(int hint, const CUpdateHintDoEngraving* object) override;
    void StopLayout() override;
    // The document replaced its song (a new song's template): a new score
    // for it, engraved whole.
    void OnSongReplaced(KE::CSong* song) override;
    // Drops the page tree before whoever owns the song lets it go.
    void ReleaseScore();
    // The child window follows the document's title, after Save As too.
    void OnTitleChanged(const QString& title) override { setWindowTitle(title); }
    virtual void EngraveAndLayout(long measure, bool engrave);
    virtual void Repaginate(bool layOutAll);
    virtual void WaitForLayoutAndRefresh();
    // Stops the layout worker first, for undo and for redo alike.
    virtual void RefreshAfterUndoRedo(bool isUndo);
    virtual void InvalidateScore();
    void OnWindowSizeChanged(bool onlyIfChanged);
    QSize GetWindowOrPageSize() const;
    // The first measure of a shown staff that waits for the engraving pass; -1: none.
    long LowestMeasureToEngrave() const;
    std::vector<const KE::CTrack*> ShownTracks() const;
    // True when the shown staves are not those of the last layout.
    bool ShownStavesChanged() const;

    // ---- the edit cycle: the undo snapshot's owner fills these in ----
    // Opens an edit; false (nothing opened) while playing when refused then.
    virtual bool BeginEdit(const QString& name, bool refuseWhilePlaying = true);
    virtual void EndEdit(bool commit = true);
    // This view started the run that the engine plays now.
    virtual bool IsPlaying() const;
    // While a graph toolbar of the palette is current: true, with the event
    // class the graph edits (CCantrixMainFrame::EGraphEvent) and its controller.
    virtual bool IsGraphPaletteShown(int& eventClass, int& controller) const;
    // The score's question which graph the staves carry: the frame's shown
    // graph (the graph tool's while a graph palette is current).
    long AnswerControllerGraph(KE::CScoreQuery& query) const;
    // The status bar's track and song location under the mouse; while
    // playing, the play position and no track.
    QString TrackUnderMouseText() const override;
    QString LocationUnderMouseText() const override;
    int SongTimeSeconds() const override { return m_songSeconds; }
    bool GetLocationUnderMouse(QPoint point, KE::CTrack*& track, KE::CLocation& location) const;
    long GetCurrentPageMeasure() const { return m_pageMeasure; }
    void SetCurrentPageMeasure(long measure) { m_pageMeasure = measure; }
    int GetSnapshotWord() const { return m_snapshotWord; }
    void SetSnapshotWord(int word) { m_snapshotWord = word; }

    // ---- pages and drawing ----
    KE::CScorePage* GetCurrentPage() const;
    long GetCurrentPageIndex() const;
    // Draws page `index` of the score at `dpi` device pixels per inch of
    // paper and the zoom (64ths); printing and export use it.
    static void DrawScorePage(KE::CScore& score, long index, QPainter& painter, double dpi, int zoom = 64);
    // The music size (tenths of a point) the score's part on display asks for.
    static int ScoreFontSize(const KE::CScore* score);
    virtual void DrawPageContent(QPainter& painter, long pageIndex);
    // The printer page view lays out on; null for the built-in PDF page.
    void SetPrinter(QPrinter* printer) { m_printer = printer; }
    // Page view engraves and lays out every page again on its page device
    // (the printer when one is set) and waits for them all.
    void LayOutPagesAgain();
    // The window's layout, which zoom and stretch steer, made again.
    void LayOutWindowAgain();

    // ---- scrolling ----
    void OnVScroll(EScrollCode code, int thumb = 0);
    void OnHScroll(EScrollCode code, int thumb = 0);
    void ScrollTo(int x, int y);
    void ScrollPageWise(bool down);
    bool IsWithinScrollHoldOff() const;
    QScrollBar* HorizontalBar() const { return m_hbar; }
    QScrollBar* VerticalBar() const { return m_vbar; }
    int VerticalLineStep() const { return m_vLine; }
    int VerticalPageStep() const { return m_vPage; }
    // Where the page's top-left corner lies in the window.
    QPoint Origin() const { return m_origin; }
    // How far the page is scrolled.
    int ScrollX() const { return m_centre.x() - m_origin.x(); }
    int ScrollY() const { return m_centre.y() - m_origin.y(); }
    long GetMeasureAtCenter() const;
    // Window pixels per logical unit at the view's zoom.
    double DevicePerLogical() const;
    // Milliseconds of a monotonic clock; tests drive it.
    void SetClock(std::function<std::int64_t()> clock);

    // ---- page view, zoom and navigation ----
    bool GoToPage(long index, bool setCursor, int mode, bool holdOff);
    void NextPage(bool setCursor, int mode);
    // Waits for a running layout (true) before a move past the pages laid out so far;
    // measures still to be engraved are engraved and laid out first.
    bool WaitForPagesAfterShown();
    // With this on (the program turns it on for the files a user opens), a
    // long song opens with the measures of its first page engraved and laid
    // out, and the rest are engraved in short slices as the event loop idles.
    // Off, the first layout engraves the whole song, and the score's worker
    // alone finishes the layout.
    void SetEngraveInSlices(bool on) { m_engraveInSlices = on; }
    // True until the whole song has been engraved and its layout started.
    bool IsEngravingInSlices() const { return m_restToEngrave; }
    // The measures left are engraved now and the rest of the layout started.
    void FinishEngravingSlices(bool layOutAll = false);
    // One slice now, as the idle timer runs it; false once none is left.
    bool EngraveNextSlice();
    // For tests: the idle timer runs no slice, and each EngraveNextSlice
    // engraves this many measures however long they take (0: by the clock).
    void DriveSlicesByHand(int measuresPerSlice) { m_handSliceMeasures = measuresPerSlice; }
    void PreviousPage(bool setCursor, int mode);
    void ShowPageAtTop(long measure);
    // First page, playback cursor and clock back to the song's start; while
    // playing, playback starts again there.
    void Rewind();
    // The toolbar's page buttons: kind 0 first, 1 previous, 2 next, 3 last.
    // While playing the run restarts at the new page unless kept playing.
    void PageNavigate(int kind, bool setCursor, bool keepPlaying, bool focus);
    void GoToPageNumber(int number);
    void SetPageView(bool leaveLayout);
    void SetWindowView();
    void ZoomIn();
    void ZoomOut();
    void NoZoom();
    void SetZoomPercent(int percent);
    bool CanZoomIn() const { return m_zoomPercent < kMaxZoomInPercent; }
    bool CanZoomOut() const { return m_zoomPercent > kMinZoomOutPercent; }
    int ZoomPercent() const { return m_zoomPercent; }
    int Zoom() const { return m_zoom; }
    void StepStretch(bool up);
    int Stretch() const { return m_stretch; }
    bool IsCommandEnabled(int id) const;

    // The last text this view put on the status bar.
    const QString& LastStatusText() const { return m_statusText; }
    // ---- region ----
    CRangeSelection& Region() { return *m_region; }
    // Device point of the view to page units; false off the current page.
    QPoint DeviceToPage(QPoint point) const;
    QRect PageToDevice(const QRect& rect) const;
    // A context at the view's resolution and zoom for hit tests and measures.
    std::unique_ptr<KE::CLayoutDC> ClientContextForRegion() const;
    // The vertical slice before the location's, into earlier measures.
    KE::CLocation SnapToPreviousSlice(const KE::CLocation& location) const;
    bool GetSelectionRange(bool useRegion, KE::CTrack*& first, KE::CTrack*& last, KE::CLocation& start,
                           KE::CLocation& end);
    int EndRegionDrag(QPoint point);
    void OnUnselectRegion();
    // The region's note heads, lyrics or rests become the selection (by command id).
    void ConvertRegionToSelection(int command);
    // Tint of the region: light red in the graph palettes, else light blue.
    void SetGraphPaletteShown(bool shown) { m_graphPalette = shown; }
    QColor RegionTint() const;
    // Repaints the window area of page rectangles (old and new region).
    void UpdatePageRects(const std::vector<QRect>& rects);

    // ---- click selection and handle drags (page units) ----
    // The classes a click may select (the main frame's palette decides them later).
    void SetSelectableClasses(std::vector<const CRuntimeClass*> classes) { m_selectable = std::move(classes); }
    void ClickSelect(bool toggle, const QRect& rect, QPoint point, bool extend, bool singleClick, int paletteCommand);
    void SetLyricLineFromClick(KE::COndrel* object, long y);
    int LyricLine() const { return m_lyricLine; }
    // The active edit tool's drag operations (null: no tool).
    void SetDragTool(CViewDragTool* tool) { m_dragTool = tool; }
    bool BeginHandleDrag(QPoint pagePoint, KE::COndrel* stopObject = nullptr);
    // A drag of one handle of a selected object as if the button went down on
    // it: a tool hands a mark it just added to the mouse this way.
    bool BeginHandleDragOf(KE::COndrel* object, long handleIndex);
    void ContinueHandleDrag(QPoint devicePoint);
    void EndHandleDrag();
    bool IsHandleDragging() const { return m_handleDrag; }
    bool BeginTextHandleDrag(QPoint devicePoint, bool byMessage);
    void TrackTextDrag(QPoint devicePoint, Qt::KeyboardModifiers keys);
    void EndTextDrag(QPoint devicePoint, Qt::KeyboardModifiers keys);
    // The text tool's request to drag the selected text's handle under the
    // pointer (a device point); nothing while playing.
    bool OnStartTextDragMessage(QPoint devicePoint);
    // Puts the mouse pointer on a page point (ignored where the desktop forbids it).
    void PlaceCursorOnHandle(QPoint pagePoint);
    bool IsTextDragging() const { return m_textDragObject != nullptr; }

    // ---- playback ----
    static constexpr long kSongEndTick = 0x3fffffff;
    static constexpr int kFollowHoldOffMs = 4000;
    // Space: ends a practice run, else stops, else plays from the cursor
    // (fromSelection: the cursor moves to the selection first).
    void PlayOrStop(bool fromSelection);
    // False when nothing started (no staff, no configuration, no location).
    bool StartPlayback(long startTick, long endTick, bool playList, bool countInForced = false,
                       bool closeWhenDone = false, HWND notify = nullptr);
    void StopPlayback(bool keepFocus, bool fromPlayList);
    // The play-list bar follows every run of every score view (unset: nothing does).
    struct CPlayListObserver {
        std::function<void(CQVView& view, bool playList)> started;
        std::function<void(CQVView& view, bool restart)> stopped;
        std::function<void(CQVView& view)> ended;
    };
    static CPlayListObserver& PlayListObserver();
    // Ends a play-list count-down before it starts anything.
    void CancelCountDown();
    // Staff volumes from the master volume; a complete region plays louder.
    void ApplyMasterVolume(int volume);
    void ApplyToolbarVolume();
    // While playing: restarts at `tick` once the engine has stopped.
    void RelocatePlayback(long tick);
    void FastForward();
    void OnStopButton();
    void ResetTransportDisplay();
    // The engine's notices, delivered on the UI thread.
    void OnNoteHighlight(WPARAM wParam, LPARAM lParam);
    int OnBeatPosition(WPARAM wParam, std::unique_ptr<KE::SMetronomeBeat> beat);
    void OnPlaybackStopped();
    void OnSecondsElapsed(int seconds);
    void OnRestartPlayback(long playedTick);
    // The playback cursor: where Space starts.
    const KE::CLocation& PlaybackLocation() const { return m_playbackLocation; }
    void SetPlaybackLocation(const KE::CLocation& location);
    // Sets the cursor from the earliest selected chord or the region's start.
    void SetPlaybackCursorFromSelection();
    bool IsPlaybackCursorShown() const { return m_showCursor; }
    QRect PlaybackCursorRect() const;
    long PlayMeasure() const { return m_playMeasure; }
    // The volume (0..100) the track plays at in this view's runs.
    int PlaybackVolumeOf(const KE::CTrack* track) const;
    // The drawn objects lit now.
    int HighlightedCount() const { return int(m_highlighted.size()); }
    // Ends a text handle drag's hold on the view (the engine asks for it).
    void ClearDragFlag() { m_handleDrag = false; }
    KE::COndrel* HighlightedObject(int index) const { return m_highlighted.at(size_t(index)).object; }
    // What the main toolbar owns; a view without a main frame uses defaults.
    struct CTransport {
        std::function<int()> tempoPercent;
        std::function<int()> volume;
        std::function<bool()> metronome;
        std::function<void(bool pressed)> showFastForward;
        // Sets the tempo percent (practice loops set theirs and restore it).
        std::function<void(int percent)> setTempoPercent;
    };
    CTransport& Transport() { return m_transport; }
    // The MIDI ports and engine runs go to; null: the program's own.
    void SetPortManager(KE::CMidiPortManager* ports) { m_ports = ports; }
    KE::CMidiPortManager* PortManager() const;

    // ---- following the play position ----
    // Keeps the followed staff in sight at the play position; the second
    // form acts only while this view plays.
    void ScrollToFollow(long measure, const KE::CSlice& slice);
    void ScrollToFollowIfPlaying(long measure, const KE::CSlice& slice);
    // The followed system's staff of the requested track, else a neighbour.
    void ResolveFollowedStaff();
    // The track's staff becomes the followed one at its height in the window
    // in the system of `measure` on the current page.
    void SetFollowedStaff(KE::CTrack* track, long measure);
    // F7 or V + click: the track's staff nearest `pageY` on the current page
    // becomes the staff playback follows. False off the page.
    bool SetFollowAnchor(KE::CTrack* track, long pageY);
    KE::CTrack* FollowedTrack() const { return m_followResolved; }
    KE::CTrack* RequestedFollowTrack() const { return m_followRequested; }
    // The followed staff's top below the window's top, in page units.
    long FollowedStaffHeight() const { return m_followHeight; }

    // ---- practice ----
    // Loops from `fromPercent` to `toPercent` of the tempo over [start, end) ticks.
    bool StartPracticeRun(long startTick, long endTick, int loops, int fromPercent, int toPercent, int pauseSeconds);
    void PlayPracticeLoop();
    void EndPractice();
    bool IsPracticing() const { return m_practiceActive; }
    // The tempo percent the current loop plays at (set on the toolbar too).
    int PracticeTempoPercent() const { return m_practiceTempo; }
    // The toolbar's tempo percent (a view without one keeps its own).
    int TempoPercent() const;
    void SetTempoPercent(int percent);

    // ---- timers ----
    void HoldOffFollowing();
    bool IsFollowHeldOff() const { return m_followHeldOff; }
    void StartCountInTimer(int milliseconds);
    int CountInTime() const { return m_countInTime; }
    void SetAutoSaveTimer(int minutes);
    void StartClickHoldOff();
    bool IsClickHeldOff() const { return m_clickHeldOff; }
    void StartPracticeCountDown(int loops, int seconds);
    // What the timers and keys start that later parts of the view own.
    struct CHooks {
        std::function<void(long from, long to, bool playList)> startPlayback;
        std::function<void()> playPracticeLoop;
        std::function<void(int seconds)> showSongTime;
        std::function<void()> queueAutoSave;
        std::function<bool()> isModified;
        std::function<void(bool shift)> playOrStop;
        std::function<void(int delta)> stepVolume;
        std::function<void(int delta)> stepTempo;
        // ---- what the edit tools, the mouse modes and the text editor do ----
        // A window that previews the keys; true when it took the key.
        std::function<bool(int key)> keyPreview;
        // The note tool steps the selected pitches ("Change Pitch").
        std::function<void(bool up)> changePitch;
        // The mouse modes: add mode from the keyboard, toggle, select mode.
        std::function<void()> addModeByKey;
        std::function<void()> toggleMouseMode;
        std::function<void()> selectModeByKey;
        // Commits an in-place text edit; false when none is active.
        std::function<bool()> commitTextEdit;
        // The view gains the focus: the play-along sound follows it, and the
        // active tool is activated when another view had the focus before.
        std::function<void()> applyPlayAlongSound;
        std::function<void()> activateTool;
        // The view loses the focus: the active tool is told.
        std::function<void()> toolFocusLost;
    };
    CHooks& Hooks() { return m_hooks; }
    // The timers fire through these, so that tests need not wait.
    void OnTimer(int id);
    bool IsTimerActive(int id) const;
    int TimerInterval(int id) const;

    // Where the layout worker posts its end; the main frame's by default.
    void SetLayoutNotifyWindow(HWND window) {
        m_notify = window;
        m_notifySet = true;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void QueueFreeDiscardedHistory();
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool SelectionHoldsNoteHead() const;
    // Handled wheel turns; false lets the event go on.
    bool OnMouseWheel(int delta);
    bool HandleHeldKeyChord(int key);
    void DrawDraggedObject(QPainter& painter);
    void showEvent(QShowEvent* event) override;
    void ShowStatus(const QString& text);
    // Ends the in-place editor's edit and lets go of its handle while the
    // song still lives (the song deletes the handles left in its list).
    void CloseTextEditor();

private:
    std::unique_ptr<KE::CLayoutDC> MakeLayoutContext(QSize& logical) const;
    // Page view's page: the chosen printer, else a PDF page of the part's paper.
    void EnsurePageDevice();
    KE::CMinimumSpace MinimumSpace(KE::CLayoutDC& dc) const;
    void StartLayout(long measure, bool engrave, bool layOutAll);
    // The first page alone engraved and laid out (the song's rest in slices);
    // false, with nothing done, for a song that one page nearly holds.
    bool LayOutFirstPageAlone();
    // The slices stop; the next StartLayout engraves what they left.
    void StopEngravingSlices();
    // The next slice at idle, unless a test drives them.
    void StartSliceTimer();
    // A run stopped for a change that left the song as it was (an edit that
    // changed nothing) cut the pages short: the rest is laid out now. False
    // when nothing was cut short or an edit is still open.
    bool ResumeCutShortLayout();
    // What the slices left engraved at once, into an engraving system that
    // the caller's layout takes onto pages.
    void EngraveRest();
    // Only staves new to the layout are engraved again when the shown staves change.
    void MarkNewStavesDirty(const std::vector<const KE::CTrack*>& shown);
    // Sizes the score for the view's page and fills the request both layout
    // entries share; null, with the status message, when no size is known.
    std::unique_ptr<KE::CLayoutDC> PrepareLayout(KE::CRepaginationRequest& request);
    void AfterLayout(bool keepAnchor);
    void UpdateScrollBars(int x, int y);
    QSize PageDeviceSize() const;
    double ScreenDpi() const;
    void RenderCache();
    // White paper where the page lies; in page view a grey desk around it.
    void FillPaper(QImage& image) const;
    void Repaint();
    void ZoomTo(int percent, int zoom);
    HWND NotifyWindow() const;
    std::int64_t Now() const;

    CShellDocument* m_document = nullptr;
    KE::CSong* m_song = nullptr;
    // The layout's steps, with the rests of this view's pass (outlive the score and its runs).
    std::unique_ptr<KE::CEngraveLayoutHooks> m_layoutHooks;
    std::unique_ptr<KE::CScore> m_score;
    // Outlives the layout runs that may engrave through it.
    std::unique_ptr<KE::CDrawnEngravingPass> m_pass;
    // The pass, made once, with the layout's hooks drawing from it.
    KE::CDrawnEngravingPass& EnsurePass();
    // Measures after the first page wait for the slices (m_slicedTo is the
    // last one engraved); the timer runs the next slice.
    bool m_engraveInSlices = false;
    bool m_restToEngrave = false;
    long m_slicedTo = -1;
    // Where the next slice starts: the song's start, then the last measure engraved.
    long m_sliceFrom = 0;
    int m_sliceMeasures = 0;
    int m_handSliceMeasures = 0;
    int m_slicedZoom = 0;
    QTimer* m_sliceTimer = nullptr;
    // The shown staves' tracks at the last layout.
    std::vector<const KE::CTrack*> m_laidOutTracks;
    // Moves with every layout run that may change what the page shown holds.
    unsigned long long m_pageGeneration = 0;
    QPrinter* m_printer = nullptr;
    std::unique_ptr<QPrinter> m_pdfPrinter;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    QImage m_cache;
    bool m_cacheValid = false;

    bool m_initialUpdateDone = false;
    bool m_freeQueued = false;
    bool m_pageView = false;
    bool m_layoutMode = false;
    bool m_printing = false;
    bool m_blank = false;
    int m_snapshotWord = 1;
    long m_drawnPage = -1;
    long m_pageMeasure = -1;
    QPoint m_origin;
    // The page's offset that centres it in a wider or taller window.
    QPoint m_centre;
    int m_zoom = 64;
    int m_zoomPercent = 100;
    int m_stretch = 8;
    QSize m_size;
    int m_hLine = 10, m_hPage = 100, m_vLine = 10, m_vPage = 100;
    int m_wheelRemainder = 0;
    std::int64_t m_lastScroll = 0;
    std::function<std::int64_t()> m_clock;
    QString m_statusText;
    HWND m_notify = nullptr;
    bool m_notifySet = false;

    std::unique_ptr<CRangeSelection> m_region;
    bool m_graphPalette = false;
    int m_lyricLine = -1;
    CViewDragTool* m_dragTool = nullptr;
    std::vector<const CRuntimeClass*> m_selectable;
    bool m_handleDrag = false;
    QPoint m_lastLogical;
    std::unique_ptr<KE::COndrelDragRecord> m_dragRecord;
    KE::COndrel* m_textDragObject = nullptr;
    bool m_textDragByMessage = false;
    QPoint m_textDragStart;
    QPoint m_textDragLast;
    QImage m_dragBackground;
    bool m_pendingRelayout = false;

    KE::CRecPlayEngine* Engine() const;
    void ClearHighlights();
    // What lighting an object changed: the objects it set its sounding (or
    // sung) bits on (every head of a tied series) and their page rectangles.
    struct CLitObject {
        KE::COndrel* object = nullptr;
        DWORD bits = 0;
        std::vector<std::pair<KE::COndrel*, QRect>> pieces;
    };
    // The lit pieces' rectangles on the current page, for tinting and repainting.
    std::vector<QRect> LitAreasOnPage(const CLitObject& lit) const;
    // Sets or clears the lit bits on every piece.
    static void SetLitBits(const CLitObject& lit, bool on);
    // The lit objects that show their sounding state draw it over the page image.
    void DrawPlayingObjects(QPainter& painter);
    void PostToView(std::function<void()> call);
    // Sets the song clock through the hook and remembers it for when the view is active again.
    void ShowSongTime(int seconds);

    KE::CLocation m_playbackLocation;
    bool m_showCursor = true;
    bool m_runOwner = false;
    int m_runSerial = 0;
    long m_playMeasure = -1;
    long m_playSlice = 0;
    bool m_closeWhenDone = false;
    HWND m_playNotify = nullptr;
    // The lit objects, each with the pieces it lit.
    std::vector<CLitObject> m_highlighted;
    CTransport m_transport;
    KE::CMidiPortManager* m_ports = nullptr;
    int m_masterVolume = 100;
    std::map<const KE::CTrack*, int> m_trackVolumes;
    // What the run asks of the score; one per run.
    std::unique_ptr<KE::CScorePlaybackLink> m_playbackLink;
    bool m_practiceActive = false;
    long m_practiceStart = 0, m_practiceEnd = 0;
    int m_practiceTotal = 0, m_practiceFrom = 100, m_practiceTo = 100, m_practicePause = 0;
    int m_practiceTempo = 100;
    int m_savedTempoPercent = 100;
    int m_ownTempoPercent = 100;

    // The followed staff: the track asked for, the one shown in the
    // followed system, that system, and the staff's top below the window's
    // top (page units).
    KE::CTrack* m_followRequested = nullptr;
    KE::CTrack* m_followResolved = nullptr;
    KE::CSystem* m_followedSystem = nullptr;
    long m_followHeight = 0;
    // The window in page units.
    QRect ClientPageRect() const;
    KE::CStaff* FollowedStaffIn(KE::CSystem* system) const;
    bool SongHasTrack(const KE::CTrack* track) const;
    void NoteFollowHeight(KE::CStaff* staff);
    void ScrollToPage(long x, long y);
    void PickVisibleFollowedStaff(KE::CSystem* system);
    void ScrollWithinSystem(KE::CSystem* system, long measure, const KE::CSlice& slice);
    void FollowNewSystem(KE::CSystem* system);

    bool m_followHeldOff = false;
    bool m_clickHeldOff = false;
    int m_countInTime = 0;
    // The song clock as this view last set it.
    int m_songSeconds = 0;
    int m_practiceLoops = 0;
    int m_practiceCountDown = 0;
    QTimer* m_timers[5] = {};
    static constexpr int kPumpIntervalMs = 10;
    QTimer* m_pumpTimer = nullptr;
    CHooks m_hooks;
};

}  // namespace CX
