/*
 * Adds, previews, collapses, bends and deletes ties between adjacent notes of equal pitch. In add
 * mode a click adds or collapses, as collapseMode says; in select mode with a selection the same
 * two commands change the selected objects instead. FindPartner decides for click, preview and
 * command alike which two heads are joined and which comes first. MeasureFeedback stores the tie
 * under the mouse and its point, and PaintFeedback looks the tie up again there before drawing.
 * Score changes run inside signtool::RunStep, and the measures concerned are marked as changed
 * before the change is made.
 */
#include "app/tools/TieTool.h"
#include "app/tools/OverlayPainting.h"

#include <QPainter>
#include <algorithm>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/SignToolSupport.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/Tie.h"

namespace CX {

namespace {

// Without a conductor each location becomes tick 0, so the comparisons in FindPartner all hold and
// only neighbourhood and pitch decide.
long TickOf(KE::CScore& score, const KE::CLocation& at) {
    KE::CConductor* conductor = score.GetConductor();
    return conductor ? conductor->GetTickOfLocation(at) : 0;
}

// The selected note heads, each once.
std::vector<KE::CNoteHead*> SelectedHeads(const CTool& tool) {
    std::vector<KE::CNoteHead*> heads;
    for (KE::COndrel* o : signtool::SelectedObjects(tool))
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) heads.push_back(head);
    return heads;
}

// The previewed arc: below the heads when the earlier chord's stem goes up,
// else above, as the engraving places a new tie (a head in a space sits a
// little further from the arc).
constexpr long kPreviewHeight = 48;
// Offsets count downward, so the positive pair serves arcs below the head. A head in a space moves
// the arc 7 units further out: 12 becomes 19, -76 becomes -83.
constexpr long kPreviewBelow = 12, kPreviewBelowInSpace = 19;
constexpr long kPreviewAbove = -76, kPreviewAboveInSpace = -83;
// Room around the curve's rectangle for its antialiased edge.
constexpr long kPreviewMargin = 32;

// The result is a page coordinate; FindPreview subtracts the measure's origin to get the
// measure-relative values it stores.
long HeadCentreX(KE::CNoteHead& head, KE::COndrelDC* dc) {
    const KE::CRect r = head.GetAbsoluteBounds(dc);
    return (r.left + r.right) / 2;
}

}  // namespace

CTieTool::CTieTool(CToolMgr& manager) : CTool(manager) {}

QString CTieTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Tie") : QStringLiteral("Tie");
}

bool CTieTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CTie::classCTie);
    return false;
}

// AcceptsSelection later takes a note head only while this filter is set.
bool CTieTool::OnChosenFromPalette(int&, int&, int, int) {
    Manager().SetFilterMode(CToolMgr::kFilterTies);
    return true;
}

// The first tie or note head in the selection decides, and objects of other kinds are passed over.
// A head qualifies only in add mode, under the tie filter and with no tie on either side; a
// refused head ends the search even if a tie follows it.
KE::COndrel* CTieTool::AcceptsSelection(int /*paletteCommand*/) {
    for (KE::COndrel* o : signtool::SelectedObjects(*this)) {
        if (dynamic_cast<KE::CTie*>(o)) return o;
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) {
            const bool ok = Manager().NoteSelectionFilter() == CToolMgr::kFilterTies && IsAddMode() &&
                            !head->GetTieIn() && !head->GetTieOut();
            return ok ? o : nullptr;
        }
    }
    return nullptr;
}

const std::vector<STypedCommand>* CTieTool::GetTypedCommands() const {
    // Static because the caller receives the table's address, which must stay valid after the
    // return.
    static const std::vector<STypedCommand> table = {
        {"t", CommandId::NoteAddTie}, {"=", CommandId::NoteAddTie},    {"u", CommandId::TieArcUp},
        {"d", CommandId::TieArcDown}, {"a", CommandId::TieArcDefault}, {"ct", CommandId::NoteCollapseTie}};
    return &table;
}

std::vector<SToolMenuItem> CTieTool::GetMenuItems() const {
    return {
        {CommandId::MouseSelectMode, "Select mode\tEnter, Esc, or Right Click"},
        {CommandId::MouseAddMode, "Add mode\tEnter, Esc, or Right Click"},
        {0, nullptr},
        {CommandId::NoteAddTie, "&Tie to next note\tti or ="},
        {CommandId::NoteCollapseTie, "&Collapse (or uncollapse) tie\tct"},
        {CommandId::TieDelete, "&Delete tie\tDel"},
        {0, nullptr},
        {CommandId::TieArcUp, "Set tie arc &up\tu"},
        {CommandId::TieArcDown, "      down\td"},
        {CommandId::TieArcDefault, "      &automatic \ta"},
    };
}

// Searches backward first, so a note with fitting neighbours on both sides is tied to the one
// before it. A note lasting from tick 480 to 960 takes a previous note ending at 480, or failing
// that a next one starting at 960. headIsLater is written only when a partner is returned.
KE::CNoteHead* CTieTool::FindPartner(KE::CNoteHead& head, bool& headIsLater) const {
    KE::CScore* score = Score();
    if (!score || !head.GetChord()) return nullptr;
    const int pitch = head.GetPitch();
    // The adjacent note before: same pitch, ending where this one starts.
    KE::CNoteHead* first = head.GetFirstOfSeries();
    const long start = TickOf(*score, first->GetNotesStartLocation());
    if (auto* previous = dynamic_cast<KE::CChord*>(score->FindNeighbourChord(first, false, true)))
        if (KE::CNoteHead* h = previous->FindNoteHeadByPitch(pitch)) {
            // The match may be an early piece of a longer series; only the last piece can touch
            // the start of this note and take the new tie. If the ticks differ, as with a gap
            // between the notes, the search goes on forward.
            KE::CNoteHead* last = h->GetLastOfSeries();
            if (!last->GetTieOut() && TickOf(*score, last->GetSeriesEndLocation()) == start) {
                headIsLater = true;
                return last;
            }
        }
    // Else the adjacent note after: same pitch, starting where this one ends.
    KE::CNoteHead* last = head.GetLastOfSeries();
    // A head has room for one outgoing tie, so a series that already ends in one cannot be tied
    // onward.
    if (last->GetTieOut()) return nullptr;
    const long end = TickOf(*score, last->GetSeriesEndLocation());
    auto* next = dynamic_cast<KE::CChord*>(score->FindNeighbourChord(last, true, true));
    // The neighbouring chord may start after a gap, so its start tick has to equal this note's
    // end.
    if (next && TickOf(*score, next->GetChordLocation()) == end)
        if (KE::CNoteHead* h = next->FindNoteHeadByPitch(pitch); h && !h->GetTieIn()) {
            headIsLater = false;
            return h;
        }
    return nullptr;
}

// Returns false without a message when no head lies under the point, and with a status message
// when the head has no partner.
bool CTieTool::ClickAddTie(CCantrixView* view, QPoint point) {
    auto* page = view->GetCurrentPage();
    if (!page) return false;
    auto dc = view->ClientContextForRegion();
    const QPoint p = view->DeviceToPage(point);
    auto* head = dynamic_cast<KE::CNoteHead*>(
        page->FindObjectAtAbsPoint(dc.get(), p.x(), p.y(), nullptr, &KE::CNoteHead::classCNoteHead, 0));
    if (!head) return false;
    bool headIsLater = false;
    KE::CNoteHead* partner = FindPartner(*head, headIsLater);
    if (!partner) {
        StatusBar()->ShowTimedMessage(QStringLiteral("There is not an adjacent note of same pitch for tie."));
        return false;
    }
    KE::CNoteHead* later = headIsLater ? head : partner;
    KE::CNoteHead* earlier = headIsLater ? partner : head;
    const long measure = later->GetChord()->GetChordMeasureIndex();
    // The heads may lie in different measures, so the earlier one's is marked here while the later
    // one's goes to RunStep.
    MarkChangedMeasure(earlier->GetChord()->GetChordMeasureIndex());
    signtool::RunStep(
        *this, QStringLiteral("Add Tie"),
        [&] {
            // Direction matters: the call is made on the later head, with the earlier one as its
            // argument.
            later->AddTieTo(earlier, true);
            Score()->ClearSelection(false);
            return true;
        },
        measure);
    return true;
}

// Resolves head and partner just as ClickAddTie does, so the preview shows the tie a click would
// make, but leaves the score alone. A false return can leave the preview partly filled, so
// MeasureFeedback passes a local one and keeps it only on success.
bool CTieTool::FindPreview(CCantrixView& view, QPoint point, SPreview& preview) const {
    auto* page = view.GetCurrentPage();
    if (!page) return false;
    auto dc = view.ClientContextForRegion();
    const QPoint p = view.DeviceToPage(point);
    auto* head = dynamic_cast<KE::CNoteHead*>(
        page->FindObjectAtAbsPoint(dc.get(), p.x(), p.y(), nullptr, &KE::CNoteHead::classCNoteHead, 0));
    if (!head || !head->GetChord()) return false;
    bool headIsLater = false;
    KE::CNoteHead* partner = FindPartner(*head, headIsLater);
    if (!partner || !partner->GetChord()) return false;
    KE::CNoteHead* earlier = headIsLater ? partner : head;
    KE::CNoteHead* later = headIsLater ? head : partner;
    KE::CMeasure* from = earlier->GetChord()->GetMeasure();
    KE::CMeasure* to = later->GetChord()->GetMeasure();
    if (!from || !to) return false;
    const CPoint fromOrigin = from->GetAbsoluteOrigin(), toOrigin = to->GetAbsoluteOrigin();
    // Partners on one line of one page: centre to centre. Across a line or a
    // page turn only the hovered note's piece shows, to or from its barline.
    const bool oneLine = from->FindPage() == to->FindPage() && fromOrigin.y == toOrigin.y;
    // Both ends are relative to one measure's origin, even if the later head is in another
    // measure: with the origin at 1000 and heads centred at 1200 and 2500, x0 is 200 and x1 is
    // 1500. For a tie leaving the line, x1 is the measure's width instead.
    if (oneLine || !headIsLater) {
        preview.origin = fromOrigin;
        preview.x0 = HeadCentreX(*earlier, dc.get()) - fromOrigin.x;
        preview.x1 = oneLine ? HeadCentreX(*later, dc.get()) - fromOrigin.x : from->GetWidth();
        preview.step = earlier->m_step;
    } else {
        preview.origin = toOrigin;
        // The hovered head is the later one on a new line or page, so its piece starts at the left
        // edge of its measure.
        preview.x0 = 0;
        preview.x1 = HeadCentreX(*later, dc.get()) - toOrigin.x;
        preview.step = later->m_step;
    }
    // An arc without positive width cannot be drawn, so there is no preview.
    if (preview.x1 <= preview.x0) return false;
    // The earlier chord's stem sets the side even when only the later head's piece is shown.
    const bool below = earlier->GetChord()->GetStemDirection() == KE::kStemUp;
    // Compared with 0 rather than 1 because the remainder of a negative odd step is -1 in C++.
    const bool inSpace = preview.step % 2 != 0;
    preview.height = below ? kPreviewHeight : -kPreviewHeight;
    // The larger distance has a limit on each side: below, step 7 gets 19 but step 9 gets 12;
    // above, step 1 gets -83 but step -1 gets -76.
    if (below)
        preview.yOffset = inSpace && preview.step <= 7 ? kPreviewBelowInSpace : kPreviewBelow;
    else
        preview.yOffset = inSpace && preview.step >= 1 ? kPreviewAboveInSpace : kPreviewAbove;
    return true;
}

// Returns the preview's area in device pixels, or an empty rectangle when there is nothing to
// show. The stored preview is reset first, so a failed lookup leaves no old arc behind.
QRect CTieTool::MeasureFeedback(CCantrixView* view, QPoint point) {
    m_preview = SPreview();
    if (!view || !IsAddMode() || !addTieMode || collapseMode || !view->GetScore()) return {};
    SPreview preview;
    if (!FindPreview(*view, point, preview)) return {};
    auto dc = view->ClientContextForRegion();
    KE::CRect r = KE::GetScrivelDC(dc.get()).GetCurveHitRect(preview.x0, preview.x1, preview.step, preview.height,
                                                             preview.yOffset);
    // The curve's rectangle is relative to the measure and must be moved to page coordinates
    // before it is converted to device pixels.
    r.OffsetRect(preview.origin.x, preview.origin.y);
    r.InflateRect(kPreviewMargin, kPreviewMargin);
    m_preview = preview;
    m_previewPoint = point;
    return view->PageToDevice(QRect(r.left, r.top, r.Width(), r.Height())).adjusted(-2, -2, 2, 2);
}

void CTieTool::PaintFeedback(CCantrixView* view, QPainter& painter) {
    if (!view || !view->GetScore() || FeedbackRect().isEmpty()) return;
    // The page may have been laid out again since the mouse moved: the tie
    // is found afresh under the same point.
    if (!FindPreview(*view, m_previewPoint, m_preview)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    KE::CScrivelDC::COptions options;
    MapPainterToPageUnits(*view, painter, options);
    {
        // The inner block makes the mode guard and then the drawing context end before the painter
        // they draw through is restored.
        KE::CScrivelDC dc(&painter, options);
        KE::CDrawModeGuard mode(dc, KE::EDrawMode::MusicText);
        // With the viewport at the measure's origin, the preview's measure-relative values can be
        // drawn unchanged.
        dc.SetViewportOrigin(dc.LogicalToDevice(m_preview.origin));
        const DWORD state = KE::kStatePreview;
        dc.DrawTieCurve(m_preview.x0, m_preview.x1, m_preview.step, m_preview.height, m_preview.yOffset, &state);
    }
    painter.restore();
}

// Works on a whole chord, found through a tie under the point or, only if there is none, through a
// note head. A click only collapses; undoing that is left to CollapseSelection.
bool CTieTool::ClickCollapse(CCantrixView* view, QPoint point) {
    auto* page = view->GetCurrentPage();
    if (!page) return false;
    auto dc = view->ClientContextForRegion();
    const QPoint p = view->DeviceToPage(point);
    KE::CChord* chord = nullptr;
    if (auto* tie = dynamic_cast<KE::CTie*>(
            page->FindObjectAtAbsPoint(dc.get(), p.x(), p.y(), nullptr, &KE::CTie::classCTie, 0)))
        chord = tie->GetStartHead() ? tie->GetStartHead()->GetChord() : nullptr;
    else if (auto* head = dynamic_cast<KE::CNoteHead*>(
                 page->FindObjectAtAbsPoint(dc.get(), p.x(), p.y(), nullptr, &KE::CNoteHead::classCNoteHead, 0)))
        chord = head->GetChord();
    // Also covers a tie without a start head, since that leaves the chord null.
    if (!chord || chord->GetCollapsedTieLength(true) < 1) {
        StatusBar()->SetMessage(QStringLiteral("Click a tied note that can be replaced as a Collapsed untied note."));
        return false;
    }
    const long measure = chord->GetChordMeasureIndex();
    MarkChangedMeasure(measure);
    signtool::RunStep(
        *this, QStringLiteral("Replace Tie with Collapsed Note"),
        [&] {
            chord->CollapseTies();
            Score()->ClearSelection(false);
            return true;
        },
        measure);
    return true;
}

bool CTieTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view || IsPlaying()) return false;
    // The previewed tie is made now, or refused; the next move shows what comes next.
    HideFeedback(view);
    return collapseMode ? ClickCollapse(view, point) : ClickAddTie(view, point);
}

// Gives each tie once, represented by its first piece, so selecting two pieces of a broken tie, or
// a head together with its outgoing tie, yields one entry. A head's incoming tie is not included.
std::vector<KE::CTie*> CTieTool::SelectedTies() const {
    std::vector<KE::CTie*> ties;
    auto add = [&](KE::CTie* tie) {
        if (tie && tie->GetFirstPieceOfTie()) tie = tie->GetFirstPieceOfTie();
        if (tie && std::find(ties.begin(), ties.end(), tie) == ties.end()) ties.push_back(tie);
    };
    for (KE::COndrel* o : signtool::SelectedObjects(*this)) {
        if (auto* tie = dynamic_cast<KE::CTie*>(o)) add(tie);
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) add(head->GetTieOut());
    }
    return ties;
}

// Stops at the first head without a partner: if the second of three has none, the first tie stays
// and the third head is not tried. The step's function returns false if no tie was made.
bool CTieTool::AddTiesToSelection() {
    std::vector<KE::CNoteHead*> heads = SelectedHeads(*this);
    if (heads.empty()) return false;
    return signtool::RunStep(*this, QStringLiteral("Add Tie"), [&] {
        bool any = false;
        for (KE::CNoteHead* selected : heads) {
            KE::CNoteHead* head = selected->GetFirstOfSeries();
            bool headIsLater = false;
            // Looked up inside the step, because a tie just added can change which partner the
            // next head finds.
            KE::CNoteHead* partner = FindPartner(*head, headIsLater);
            // Ties made so far stay when a note has no partner.
            if (!partner) break;
            KE::CNoteHead* later = headIsLater ? head : partner;
            KE::CNoteHead* earlier = headIsLater ? partner : head;
            MarkChangedMeasure(earlier->GetChord()->GetChordMeasureIndex());
            later->AddTieTo(earlier, true);
            any = true;
        }
        return any;
    });
}

// Clearing removes the stored direction, after which UpdateCmdUI judges the arc by its height. The
// function returns false, without opening a step, when no tie is selected.
bool CTieTool::SetArcs(int command) {
    std::vector<KE::CTie*> ties = SelectedTies();
    if (ties.empty()) return false;
    const QString name = command == CommandId::TieArcUp     ? QStringLiteral("Set Tie Arc Up")
                         : command == CommandId::TieArcDown ? QStringLiteral("Set Tie Arc Down")
                                                            : QStringLiteral("Set Default Tie Arc Up or Down");
    for (KE::CTie* tie : ties)
        if (KE::CMeasure* m = tie->GetStartMeasure()) MarkChangedMeasure(m->GetMeasureIndex());
    return signtool::RunStep(*this, name, [&] {
        for (KE::CTie* tie : ties) {
            if (command == CommandId::TieArcDefault)
                tie->ClearArcDirection();
            else
                tie->SetArcDirection(command == CommandId::TieArcUp);
        }
        return true;
    });
}

// Makes one choice for the whole selection: if at least one chord can be collapsed the step
// collapses, and only if none can does it uncollapse. Chords with collapsible lengths 0 and 2
// therefore give a "Collapse Tie" step.
bool CTieTool::CollapseSelection() {
    std::vector<KE::CChord*> collapse, uncollapse;
    bool canCollapse = false, collapsed = false;
    std::vector<KE::CChord*> chords;
    for (KE::COndrel* o : signtool::SelectedObjects(*this)) {
        KE::CChord* chord = nullptr;
        if (auto* tie = dynamic_cast<KE::CTie*>(o))
            chord = tie->GetStartHead() ? tie->GetStartHead()->GetChord() : nullptr;
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) chord = head->GetChord();
        // Several selected heads or ties can lead to the same chord, which must be processed only
        // once.
        if (!chord || std::find(chords.begin(), chords.end(), chord) != chords.end()) continue;
        chords.push_back(chord);
        canCollapse = canCollapse || chord->GetCollapsedTieLength(true) > 0;
        // A positive duration here marks a chord as already collapsed; the loop below uses the
        // same test to choose what to clear.
        collapsed = collapsed || chord->GetDurationWithOrnaments() > 0;
    }
    if (!canCollapse && !collapsed) return false;
    for (KE::CChord* chord : chords) MarkChangedMeasure(chord->GetChordMeasureIndex());
    return signtool::RunStep(*this, canCollapse ? QStringLiteral("Collapse Tie") : QStringLiteral("Uncollapse Tie"),
                             [&] {
                                 for (KE::CChord* chord : chords) {
                                     if (canCollapse || chord->GetDurationWithOrnaments() <= 0)
                                         chord->CollapseTies();
                                     else
                                         chord->ClearCollapsedTies();
                                 }
                                 return true;
                             });
}

void CTieTool::DeleteSelection() {
    // Collected before the step clears the selection, from which SelectedTies reads.
    std::vector<KE::CTie*> ties = SelectedTies();
    if (ties.empty() || IsPlaying()) return;
    // Marked while the ties are still attached, since their start measures are needed for it.
    for (KE::CTie* tie : ties)
        if (KE::CMeasure* m = tie->GetStartMeasure()) MarkChangedMeasure(m->GetMeasureIndex());
    signtool::RunStep(*this, QStringLiteral("Delete ") + GetName(false), [&] {
        Score()->ClearSelection(false);
        // Removing a tie splits its sounding note in two.
        for (KE::CTie* tie : ties) tie->OnRemoved();
        return true;
    });
    Manager().Refresh();
}

// Adding and collapsing act on the selection in select mode; otherwise they set the click mode, in
// which exactly one of addTieMode and collapseMode is 1.
bool CTieTool::OnToolCommand(int id) {
    const bool editSelection = IsSelectMode() && SelectionCount() > 0;
    switch (id) {
    case CommandId::NoteAddTie:
        // The command counts as handled even if no tie could be added.
        if (editSelection) return AddTiesToSelection() || true;
        // Reached in select mode only with an empty selection; the tool then goes to add mode,
        // ready for a click.
        if (IsSelectMode()) MouseModes().OnAddMode();
        addTieMode = 1;
        collapseMode = 0;
        return true;
    case CommandId::NoteCollapseTie:
        if (editSelection) return CollapseSelection() || true;
        // Works as a toggle: the first call sets collapseMode to 1 and addTieMode to 0, the next
        // one swaps them back.
        collapseMode = collapseMode ? 0 : 1;
        addTieMode = collapseMode ? 0 : 1;
        // A collapse click adds no tie: no preview of one.
        if (CCantrixView* view = ActiveView()) HideFeedback(view);
        return true;
    case CommandId::TieDelete:
        DeleteSelection();
        return true;
    case CommandId::TieArcUp:
    case CommandId::TieArcDown:
    case CommandId::TieArcDefault:
        SetArcs(id);
        return true;
    default:
        return CTool::OnToolCommand(id);
    }
}

// The add and collapse commands stay enabled without a selection because they also switch modes.
// Their check marks show the click mode, so in select mode checked keeps the value the caller
// passed in.
bool CTieTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool playing = IsPlaying();
    const bool select = IsSelectMode();
    switch (command) {
    case CommandId::NoteAddTie:
        enabled = !playing;
        if (!select) checked = addTieMode != 0;
        return true;
    case CommandId::NoteCollapseTie:
        enabled = !playing;
        if (!select) checked = collapseMode != 0;
        return true;
    case CommandId::TieDelete:
        enabled = !playing && !SelectedTies().empty();
        return true;
    case CommandId::TieArcUp:
    case CommandId::TieArcDown: {
        const std::vector<KE::CTie*> ties = SelectedTies();
        enabled = !playing && !ties.empty();
        int up = 0, down = 0;
        for (KE::CTie* tie : ties) {
            bool isUp = true;
            // Without a stored direction the drawn height tells: zero or negative counts as up,
            // matching the negative height FindPreview gives an arc above.
            if (!tie->GetStoredDirection(isUp)) isUp = tie->GetHeight() <= 0;
            (isUp ? up : down)++;
        }
        const int mine = command == CommandId::TieArcUp ? up : down,
                  theirs = command == CommandId::TieArcUp ? down : up;
        // 2 means mixed, 1 all this way, 0 none. Two ties up and one down give 2 for both
        // commands; three up give 1 for up and 0 for down.
        checked = ties.empty() ? 0 : mine && theirs ? 2 : mine ? 1 : 0;
        return true;
    }
    case CommandId::TieArcDefault:
        enabled = !playing && !SelectedTies().empty();
        return true;
    default:
        return CTool::UpdateCmdUI(command, enabled, checked);
    }
}

}  // namespace CX
