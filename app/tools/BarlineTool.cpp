/*
 * Edits barlines, repeats and endings, and splits, joins or shifts measures. In add mode a command
 * only arms a setting (style, repeats, ending, split or shift), and the next click on the score
 * applies what is armed. In select mode the style, repeat and ending commands act at once on the
 * selected barlines or endings. Both paths change the song inside RunEdit, so that a refusal or a
 * cancelled dialog leaves it as it was. UpdateCmdUI reads the same settings and selection to show
 * the menu state, and MeasureFeedback prepares the line that PaintFeedback draws while a split or
 * shift is armed.
 */
#include "app/tools/BarlineTool.h"

#include <QPainter>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/shell/PromptService.h"
#include "app/tools/BarToolDialogs.h"
#include "app/tools/MouseModeMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Ending.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

struct SStyleRow {
    int command;
    int style;
};
// Searched in both directions, so each command and each style may appear only once; a second row
// with the same value would never be found.
constexpr SStyleRow kBarlineStyles[] = {
    {CommandId::BarlineSingle, 0}, {CommandId::BarlineDouble, 1},      {CommandId::BarlineEnd, 2},
    {CommandId::BarlineStart, 3},  {CommandId::BarlineEndAndStart, 4}, {CommandId::BarlineDotted, 5},
    {CommandId::BarlineDashed, 6},
};

// Where ClickInAddMode looks for a measure's closing barline when it selects the result.
const KE::CSlice kEndBarlineSlice(KE::kSliceAfterEnd, 90);

// Tells a line in front of a measure from one that closes it. Styles belong to the closing line,
// so the style code skips start barlines, and the repeat code uses this to pick the measure.
bool isStartBarline(const KE::CBarline* barline) { return barline->GetSlice().IsBeforeStart(); }

const QString kTupletMessage = QStringLiteral("Cannot split measure in the middle of triplet or tuplet");

}  // namespace

// Gives -1 for a command that sets no style. Callers must test for >= 0, because 0 is itself a
// style, the single line.
int CBarlineTool::StyleOfCommand(int command) {
    for (const SStyleRow& r : kBarlineStyles)
        if (r.command == command) return r.style;
    return -1;
}

int CBarlineTool::CommandOfStyle(int style) {
    for (const SStyleRow& r : kBarlineStyles)
        if (r.style == style) return r.command;
    return 0;
}

bool CBarlineTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back((&KE::CBarline::classCBarline));
    classes.push_back((&KE::CEnding::classCEnding));
    return false;
}

// Only the first selected object counts: a barline or an ending is accepted whatever the palette
// command, and anything else gives null.
KE::COndrel* CBarlineTool::AcceptsSelection(int /*paletteCommand*/) {
    KE::COndrel* first = FirstSelected();
    return dynamic_cast<KE::CBarline*>(first) || dynamic_cast<KE::CEnding*>(first) ? first : nullptr;
}

QString CBarlineTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Barline") : QStringLiteral("Barline");
}

std::vector<SToolMenuItem> CBarlineTool::GetMenuItems() const {
    return {{CommandId::BarlineSingle, "&Single\t1"},
            {CommandId::BarlineDouble, "&Double\t2"},
            {CommandId::BarlineEnd, "&End\teb"},
            {CommandId::BarlineStart, "&Start\tsb"},
            {CommandId::BarlineEndAndStart, "End &and start\tes"},
            {CommandId::BarlineDotted, "Dotted\t. (dot)"},
            {CommandId::BarlineDashed, "Dash\t- (dash)"},
            {0, nullptr},
            {CommandId::BarlineStartRepeat, "&Repeat start\tsr"},
            {CommandId::BarlineEndRepeat, "Repeat &end\ter"},
            {CommandId::BarlineEnding, "Ending\ten"},
            {0, nullptr},
            {CommandId::BarlineInsert, "Insert barline\tib"},
            {CommandId::BarlineShift, "Shift barlines"},
            {CommandId::BarlineRemove, "Remove barline\tDel"},
            {0, nullptr},
            {CommandId::StaffRepetitionInstructions, "Edit repetition &instructions...\tqri"}};
}

// The table is static, so the returned pointer stays valid after the call.
const std::vector<STypedCommand>* CBarlineTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> table = {
        {"1", CommandId::BarlineSingle},       {"2", CommandId::BarlineDouble},
        {"d", CommandId::BarlineDouble},       {".", CommandId::BarlineDotted},
        {"-", CommandId::BarlineDashed},       {"sh", CommandId::BarlineShift},
        {"ab", CommandId::ToolRebar},          {"sb", CommandId::BarlineStart},
        {"eb", CommandId::BarlineEnd},         {"es", CommandId::BarlineEndAndStart},
        {"sr", CommandId::BarlineStartRepeat}, {"er", CommandId::BarlineEndRepeat},
        {"en", CommandId::BarlineEnding},      {"ib", CommandId::BarlineInsert}};
    return &table;
}

// Escape is consumed only while a split or shift is armed. It then disarms both and removes the
// preview line; otherwise false reports the key as not handled.
bool CBarlineTool::OnKeyDown(CCantrixView* view, int key, bool /*autoRepeat*/, bool /*shift*/, bool /*ctrl*/) {
    if (key != Qt::Key_Escape || !(splitMode || shiftMode)) return false;
    splitMode = shiftMode = false;
    if (view) {
        HideFeedback(view);
        view->update();
    }
    return true;
}

// A measure without an engraved barline, or one that does not exist, reads as single.
int CBarlineTool::EndStyleOf(long measure) const {
    KE::CConductor* conductor = Conductor();
    KE::CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(int(measure)) : nullptr;
    return cm && cm->GetBarline() ? cm->GetBarline()->GetStyle() : KE::kBarlineSingle;
}

// Call this inside RunEdit: the change is recorded with the song's active undo manager. The caller
// must also make sure that there is a conductor.
void CBarlineTool::SetEndStyle(long measure, int newStyle) {
    KE::CSong* song = Song();
    KE::CConductorMeasure* cm = Conductor()->GetMeasureAt(int(measure));
    // Since a missing barline reads as single, setting single on such a measure stops here and
    // creates no barline object.
    if (!cm || EndStyleOf(measure) == newStyle) return;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    cm->GetOrAddEngraveBarline(undo, KE::CreateMissing::Yes)->SetStyle(undo, newStyle);
    cm->MarkDirty();
}

bool CBarlineTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view) return false;
    // An armed split or shift takes the click before the ordinary barline settings are looked at.
    if (splitMode) return SplitAt(view, point);
    if (shiftMode) return ShiftAt(view, point);
    return ClickInAddMode(view, point);
}

// Compares the clicked measure with the armed settings, names the undo step after the first
// difference found, and then applies the settings in one step. False means that the click hit no
// measure or would change nothing.
bool CBarlineTool::ClickInAddMode(CCantrixView* view, QPoint point) {
    SHitOptions options;
    options.mode = KE::kFindEarlier;
    if (!HitTest(view, point, options)) return false;
    KE::CConductor* conductor = Conductor();
    KE::CScore* score = Score();
    const long hit = HitMeasure();
    KE::CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(int(hit)) : nullptr;
    if (!cm) return false;
    // The repeat-start style is kept on the closing line of the measure before, while the repeat
    // flags stay with the clicked measure. A click in measure 5 sets the style on measure 4 and
    // the flags on 5; in measure 0 both go to measure 0.
    const long target = style == KE::kBarlineRepeatStart && hit > 0 ? hit - 1 : hit;
    const bool hasEnding = cm->GetEndingMask() != 0;
    const bool hasStart = cm->IsRepeatStart() != 0;
    const bool hasEnd = cm->IsRepeatEnd() != 0;
    QString name;
    bool onlyEnding = false;
    // Adding an ending to a measure that has none leaves its style and repeats alone, even if they
    // differ from the armed ones.
    if (!hasEnding && ending) {
        name = QStringLiteral("Add Ending Number");
        onlyEnding = true;
    } else if (EndStyleOf(target) != style) {
        name = QStringLiteral("Set Barline");
    } else if (hasStart != startRepeat) {
        name = hasStart ? QStringLiteral("Remove Starting Repeat") : QStringLiteral("Add Starting Repeat");
    } else if (hasEnd != endRepeat) {
        name = endRepeat ? QStringLiteral("Add Ending Repeat") : QStringLiteral("Remove Ending Repeat");
    } else if (hasEnding && !ending) {
        name = QStringLiteral("Remove Ending Number");
    } else {
        return false;  // everything already as the tool would set it
    }
    // The smaller of the two indices is the first measure changed, since target can be one before
    // hit.
    const bool done = RunEdit(name, std::min(hit, target), [&] {
        if (!onlyEnding) {
            SetEndStyle(target, style);
            conductor->SetRepeatStartAt(int(hit), startRepeat, true);
            conductor->SetRepeatEndAt(int(hit), endRepeat, true);
            if (hasEnding && !ending) conductor->ClearEndingAt(int(hit));
        }
        if (ending) {
            CBarToolDialogs::SEnding e;
            e.measure = hit;
            e.numbers = 0;
            e.length = 1;
            e.open = false;
            auto& dialog = CBarToolDialogs::Current().ending;
            // The dialog runs inside the open undo step, so Cancel also rolls back the style and
            // repeats set above.
            if (!dialog || !dialog(e)) return false;
            conductor->SetEndingAt(int(hit), e.numbers, e.length, e.open, true);
        }
        score->ClearSelection(false);
        score->RepaginateAfterSongChange(std::min(hit, target));
        return true;
    });
    if (done) {
        // Layout has to finish first, because the barline is then looked up in the laid-out score
        // to be selected.
        score->WaitForLayout();
        if (KE::CBarline* barline = KE::FindBarline(*score, target, kEndBarlineSlice)) score->SelectObject(barline, 1);
        view->update();
    }
    // The click counts as handled even when the dialog was cancelled or the engine refused the
    // edit.
    return true;
}

// Turns a click into a position inside the measure where a barline may go. A false result has two
// meanings: with refused set, the user has already seen a message; otherwise the click simply
// found no usable place. Callers return refused, so only the first kind counts as handled.
bool CBarlineTool::CheckBarlineSlice(CCantrixView* view, QPoint point, KE::CSlice& slice, bool& refused) {
    refused = false;
    SHitOptions options;
    options.mode = KE::kFindNearest;
    if (!HitTest(view, point, options)) return false;
    KE::CConductor* conductor = Conductor();
    if (!conductor) return false;
    KE::CLocation at(HitMeasure(), HitSlice());
    // A hit with an offset is first turned into a plain position. That can land in another
    // measure, which the next check rejects.
    if (HitSlice().m_offset != 0) {
        KE::CLocation plain;
        conductor->NormalizeLocation(plain, at, true);
        at = plain;
    }
    if (at.m_measure != HitMeasure() || !at.m_slice.IsNormal()) return false;
    slice = at.m_slice;
    // The position must lie strictly inside the measure; a split at its start or end would leave
    // one part empty.
    if (slice.IsZero() || slice >= conductor->GetMeasureLengthSlice(int(HitMeasure()))) return false;
    // Positions off the grid of 15 are taken to lie within a tuplet and are refused with a
    // message.
    if (!slice.IsOnGridOf15()) {
        ShowRefusal(kTupletMessage);
        refused = true;
        return false;
    }
    return true;
}

bool CBarlineTool::SplitAt(CCantrixView* view, QPoint point) {
    KE::CSlice slice;
    bool refused = false;
    if (!CheckBarlineSlice(view, point, slice, refused)) return refused;
    const long measure = HitMeasure();
    KE::CScore* score = Score();
    // The new barline gets the armed style. Split mode ends only on success, so after a refusal
    // the user can click again without choosing the command anew.
    if (RunEdit(QStringLiteral("Split Measure"), measure,
                [&] { return score->SplitMeasure(measure, slice, style) != 0; }))
        splitMode = false;
    HideFeedback(view);
    return true;
}

// Splits the clicked measure and gives the measures after it the old meter again, which moves the
// later barlines of the range along.
bool CBarlineTool::ShiftAt(CCantrixView* view, QPoint point) {
    KE::CSlice slice;
    bool refused = false;
    if (!CheckBarlineSlice(view, point, slice, refused)) return refused;
    const long measure = HitMeasure();
    KE::CScore* score = Score();
    KE::CLocation start(measure, KE::CSlice::FromTicks(0));
    // Without a range in the view, the shift runs from the clicked measure to the score's current
    // location, or to the end of the song when that location lies before the click.
    KE::CLocation end = score->GetCurrentLocation();
    if (end.m_measure < measure) end = Conductor()->GetEndLocation();
    KE::CLocation rangeStart, rangeEnd;
    // A complete range in the view replaces both ends, and the click must then fall in one of its
    // measures, the first and last included.
    if (ViewRange(rangeStart, rangeEnd)) {
        start = rangeStart;
        end = rangeEnd;
    }
    if (measure < start.m_measure || measure > end.m_measure) {
        Inform(QStringLiteral("Insert the new barline in the middle of some measure in the range of measures that "
                              "you have selected."),
               false);
        return false;
    }
    const long last = end.m_measure;
    StatusBar()->SetMessage(QStringLiteral("Shifting measures may take a while . . ."));
    const bool done = RunEdit(QStringLiteral("Shift Barlines"), measure, [&] {
        KE::CConductor* conductor = Conductor();
        // Meter and grouping are read before the split, while the measure still has its full
        // length.
        const KE::CMeterDef meter = conductor->GetMeter(int(measure));
        const KE::CMeterDef grouping = conductor->GetBeatGrouping(int(measure));
        // The split adds one measure, so the range now ends at last + 1. With measure 4 and last
        // 10, the old measures 5 to 10 become 6 to 11, and the meter is set on 10 + 1 - 4 = 7
        // measures, 5 to 11.
        if (!score->SplitMeasure(measure, slice, KE::kBarlineSingle)) return false;
        // After the split every later barline keeps the old meter's spacing.
        score->SetMeterOfMeasures(measure + 1, last + 1 - measure, meter, grouping, true);
        return true;
    });
    StatusBar()->ClearMessage();
    // Shift mode stays armed after a failed edit, so the next click tries again.
    if (done) shiftMode = false;
    HideFeedback(view);
    return true;
}

// Sets the closing line of each selected barline's measure. The measure indices are collected
// first, and the edit then works from them and no longer touches the selected objects.
bool CBarlineTool::SetSelectedStyle(int newStyle) {
    std::vector<KE::CBarline*> barlines = Selected<KE::CBarline>();
    std::vector<long> measures;
    for (KE::CBarline* b : barlines)
        if (!isStartBarline(b)) measures.push_back(b->GetMeasureIndex());
    if (measures.empty()) return false;
    KE::CScore* score = Score();
    KE::CConductor* conductor = Conductor();
    const long last = score->GetCurrentLocation().m_measure;
    long first = measures.front();
    // Selection order need not be measure order, so the lowest index is searched for; repagination
    // starts there.
    for (long m : measures) first = std::min(first, m);
    return RunEdit(QStringLiteral("Set Barline Style"), first, [&] {
        for (long m : measures) {
            SetEndStyle(m, newStyle);
            // A plain style replaces the repeats on both sides of the line: the end repeat of
            // measure m and the start repeat of m + 1, if that measure exists.
            conductor->SetRepeatEndAt(int(m), false, true);
            if (m < last || conductor->GetMeasureAt(int(m + 1)))
                if (conductor->GetMeasureAt(int(m + 1))) conductor->SetRepeatStartAt(int(m + 1), false, true);
        }
        score->RepaginateAfterSongChange(first);
        return true;
    });
}

// Of several selected barlines only the one in the lowest measure counts, and its present flag
// decides between adding and removing.
bool CBarlineTool::ToggleSelectedStartRepeat() {
    std::vector<KE::CBarline*> barlines = Selected<KE::CBarline>();
    if (barlines.empty()) return false;
    KE::CBarline* lowest = barlines.front();
    for (KE::CBarline* b : barlines)
        if (b->GetMeasureIndex() < lowest->GetMeasureIndex()) lowest = b;
    // A closing line stands where the next measure starts: the closing line of measure 3 toggles
    // the start repeat of measure 4, a start barline that of its own measure.
    const long measure = isStartBarline(lowest) ? lowest->GetMeasureIndex() : lowest->GetMeasureIndex() + 1;
    KE::CConductor* conductor = Conductor();
    KE::CConductorMeasure* cm = conductor->GetMeasureAt(int(measure));
    const bool has = cm && cm->IsRepeatStart();
    const bool done = RunEdit(has ? QStringLiteral("Remove Starting Repeat") : QStringLiteral("Add Starting Repeat"),
                              measure, [&] {
                                  // After the song's last measure there is no next one to mark;
                                  // false then rolls the step back.
                                  if (!cm) return false;
                                  conductor->SetRepeatStartAt(int(measure), !has, true);
                                  Score()->RepaginateAfterSongChange(measure);
                                  return true;
                              });
    if (done) ClearSelectionAndStatus();
    return done;
}

// The counterpart for end repeats takes the selected barline in the highest measure. A start
// barline is turned down because it closes no measure.
bool CBarlineTool::ToggleSelectedEndRepeat() {
    std::vector<KE::CBarline*> barlines = Selected<KE::CBarline>();
    KE::CBarline* highest = nullptr;
    for (KE::CBarline* b : barlines)
        if (!highest || b->GetMeasureIndex() > highest->GetMeasureIndex()) highest = b;
    if (!highest || isStartBarline(highest)) return false;
    const long measure = highest->GetMeasureIndex();
    KE::CConductor* conductor = Conductor();
    KE::CConductorMeasure* cm = conductor->GetMeasureAt(int(measure));
    if (!cm) return false;
    const bool has = cm->IsRepeatEnd();
    return RunEdit(has ? QStringLiteral("Remove Ending Repeat") : QStringLiteral("Add Ending Repeat"), measure, [&] {
        conductor->SetRepeatEndAt(int(measure), !has, true);
        Score()->RepaginateAfterSongChange(measure);
        return true;
    });
}

// Barlines go before endings: if the selection holds a barline, only the first one is handled and
// selected endings stay. Without a barline, all selected endings are removed in one step.
void CBarlineTool::DeleteSelection() {
    KE::CScore* score = Score();
    if (!score) return;
    if (KE::CBarline* barline = Selected<KE::CBarline>().empty() ? nullptr : Selected<KE::CBarline>().front()) {
        const long measure = barline->GetMeasureIndex();
        // This kind of start barline only loses its repeat flag and the measures stay as they are.
        // For other barlines, removing the line means joining the measure with the one after it.
        if (barline->GetSlice().IsBeforeStartOfKind(50)) {
            RunEdit(QStringLiteral("Remove Start-Repeat"), measure, [&] {
                Conductor()->SetRepeatStartAt(int(measure), false, true);
                score->RepaginateAfterSongChange(measure);
                return true;
            });
            return;
        }
        if (RunEdit(QStringLiteral("Join Measure With Next"), measure,
                    [&] { return score->JoinMeasureWithNext(measure) != 0; }))
            ClearSelectionAndStatus();
        return;
    }
    // First measures are copied out before the edit clears the selection, so the lambda needs no
    // ending objects.
    std::vector<long> endings;
    for (KE::CEnding* e : Selected<KE::CEnding>()) endings.push_back(e->m_first);
    if (endings.empty()) return;
    if (RunEdit(QStringLiteral("Delete Ending"), endings.front(), [&] {
            score->ClearSelection(false);
            for (long first : endings) Conductor()->ClearEndingAt(int(first));
            score->RepaginateAfterSongChange(endings.front());
            return true;
        }))
        ClearSelectionAndStatus();
}

bool CBarlineTool::EditEnding() {
    KE::CEnding* selected = FirstSelectedOf<KE::CEnding>();
    if (!selected) return false;
    KE::CConductor* conductor = Conductor();
    const long first = selected->m_first;
    KE::CConductorMeasure* cm = conductor->GetMeasureAt(int(first));
    if (!cm) return false;
    CBarToolDialogs::SEnding e;
    e.measure = first;
    e.numbers = cm->GetEndingMask();
    // The dialog is preset with a length of at least one measure, even if the stored length is 0.
    e.length = std::max(1, cm->GetEndingLength());
    e.open = cm->IsOpenEnding() != 0;
    auto& dialog = CBarToolDialogs::Current().ending;
    // Here the dialog is asked before RunEdit, so Cancel opens no undo step at all.
    if (!dialog || !dialog(e)) return false;
    return RunEdit(QStringLiteral("Edit Ending"), first, [&] {
        conductor->SetEndingAt(int(first), e.numbers, e.length, e.open, true);
        Score()->RepaginateAfterSongChange(first);
        return true;
    });
}

void CBarlineTool::EditSelection() {
    // Only an ending that comes first in the selection opens the ending dialog; the base class
    // deals with the rest.
    if (FirstSelectedOf<KE::CEnding>()) {
        EditEnding();
        return;
    }
    CTool::EditSelection();
}

// Returns true for every command it knows, even if nothing changed, and passes unknown ones to the
// base class.
bool CBarlineTool::OnToolCommand(int id) {
    if (const int s = StyleOfCommand(id); s >= 0) {
        if (IsAddMode()) {
            style = s;
            // Choosing a style disarms the ending; otherwise the next click on a measure without
            // one would add an ending and ignore the style.
            ending = false;
        } else {
            SetSelectedStyle(s);
        }
        return true;
    }
    switch (id) {
    case CommandId::BarlineStartRepeat:
        if (IsAddMode())
            startRepeat = !startRepeat;
        else
            ToggleSelectedStartRepeat();
        return true;
    case CommandId::BarlineEndRepeat:
        if (IsAddMode())
            endRepeat = !endRepeat;
        else
            ToggleSelectedEndRepeat();
        return true;
    case CommandId::BarlineEnding:
        if (IsAddMode()) {
            // OnLButtonDown tests split and shift first, so they must be off for the ending to get
            // the next click.
            if (splitMode || shiftMode) {
                splitMode = shiftMode = false;
                if (CCantrixView* view = ActiveView()) view->update();
            }
            ending = !ending;
        } else {
            EditEnding();
        }
        return true;
    case CommandId::BarlineInsert:
    case CommandId::BarlineShift: {
        // Insert and shift share this code: mode is the flag of the chosen command, and the other
        // flag is cleared at the end so that the two are not armed together.
        bool& mode = id == CommandId::BarlineInsert ? splitMode : shiftMode;
        if (IsSelectMode()) {
            // With objects selected the command is consumed without effect. With none, the tool
            // changes to add mode, because clicks are ignored in select mode.
            if (SelectionCount() > 0) return true;
            MouseModes().OnAddMode();
            mode = true;
        } else {
            mode = !mode;
        }
        (id == CommandId::BarlineInsert ? shiftMode : splitMode) = false;
        return true;
    }
    case CommandId::BarlineRemove:
        DeleteSelection();
        return true;
    case CommandId::BarlineEditEnding:
        EditSelection();
        return true;
    case CommandId::ToolRebar:
        // The number equals CAdjustmentBarlineTool::kToolbar, so the two must change together.
        if (CPaletteMgr* palette = Frame()->PaletteManager()) palette->SwitchCommand(1795);
        return true;
    default:
        return CTool::OnToolCommand(id);
    }
}

bool CBarlineTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool playing = IsPlaying();
    KE::COndrel* first = FirstSelected();
    auto* firstBarline = dynamic_cast<KE::CBarline*>(first);
    if (const int s = StyleOfCommand(command); s >= 0) {
        if (IsAddMode()) {
            // Styles are disabled while a shift is armed, since ShiftAt always inserts a single
            // line; a split does use the chosen style.
            enabled = !playing && !shiftMode;
            checked = !ending && style == s ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        } else {
            enabled = !playing && firstBarline;
            // Start barlines are left out as in SetSelectedStyle. If only such lines are selected,
            // the list is empty and the item shows unchecked.
            std::vector<KE::CBarline*> ends;
            for (KE::CBarline* b : Selected<KE::CBarline>())
                if (!isStartBarline(b)) ends.push_back(b);
            // With a double line selected first and a single one second, Double shows as
            // indeterminate and Single as unchecked.
            checked = SelectionCheck<KE::CBarline, int>(
                ends, s, [this](KE::CBarline* b) { return EndStyleOf(b->GetMeasureIndex()); });
        }
        return true;
    }
    switch (command) {
    case CommandId::BarlineStartRepeat:
    case CommandId::BarlineEndRepeat:
        // In select mode something must be selected, and an ending in first place disables both
        // repeat commands.
        enabled = !playing && !(IsSelectMode() && !first) && !dynamic_cast<KE::CEnding*>(first);
        if (IsAddMode()) {
            checked = (command == CommandId::BarlineStartRepeat ? startRepeat : endRepeat) ? CToolMenu::kChecked
                                                                                           : CToolMenu::kUnchecked;
        } else {
            checked = CToolMenu::kUnchecked;
            // Finds the barline that the toggles would use, the lowest measure for a start repeat
            // and the highest for an end repeat, so the check mark tells what the command would
            // change.
            KE::CBarline* pick = nullptr;
            for (KE::CBarline* b : Selected<KE::CBarline>())
                if (!pick ||
                    (command == CommandId::BarlineStartRepeat ? b->GetMeasureIndex() < pick->GetMeasureIndex()
                                                              : b->GetMeasureIndex() > pick->GetMeasureIndex()))
                    pick = b;
            if (pick) {
                // The same step to the next measure as in ToggleSelectedStartRepeat: a closing
                // line of measure 3 shows the start repeat of 4.
                const long m = command == CommandId::BarlineStartRepeat && !isStartBarline(pick)
                                   ? pick->GetMeasureIndex() + 1
                                   : pick->GetMeasureIndex();
                KE::CConductorMeasure* cm = Conductor() ? Conductor()->GetMeasureAt(int(m)) : nullptr;
                const bool on = cm &&
                                (command == CommandId::BarlineStartRepeat ? cm->IsRepeatStart() : cm->IsRepeatEnd());
                checked = on ? CToolMenu::kChecked : CToolMenu::kUnchecked;
            }
        }
        return true;
    case CommandId::BarlineEnding:
        enabled = !playing && (IsAddMode() || dynamic_cast<KE::CEnding*>(first));
        checked = IsAddMode() && ending ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    case CommandId::BarlineInsert:
    case CommandId::BarlineShift:
        enabled = !playing;
        checked = (command == CommandId::BarlineInsert ? splitMode : shiftMode) ? CToolMenu::kChecked
                                                                                : CToolMenu::kUnchecked;
        return true;
    case CommandId::BarlineRemove:
        enabled = IsSelectMode() && firstBarline && !playing;
        return true;
    case CommandId::BarlineEditEnding:
    case CommandId::ToolRebar:
        enabled = !playing;
        return true;
    default:
        return CTool::UpdateCmdUI(command, enabled, checked);
    }
}

// Works out the preview line for a split or shift at the mouse position, stores it in device units
// for PaintFeedback, and returns the area that the drawing needs.
QRect CBarlineTool::MeasureFeedback(CCantrixView* view, QPoint point) {
    // Cleared first, so that each early return leaves PaintFeedback nothing to draw.
    m_preview = QRect();
    if (!view || !IsAddMode() || !(splitMode || shiftMode)) return {};
    SHitOptions options;
    options.mode = KE::kFindNearest;
    // The very start of a measure gets no preview, as CheckBarlineSlice refuses it too.
    if (!HitTest(view, point, options) || !HitSlice().IsNormal() || HitSlice().IsZero()) return {};
    auto* system = dynamic_cast<KE::CSystem*>(Score()->FindSystemOfMeasure(HitMeasure()));
    KE::CVerticalMeasure* vm = system ? system->GetVerticalMeasure(HitMeasure()) : nullptr;
    KE::CStaff* top = system ? system->GetFirstVisibleStaff() : nullptr;
    KE::CStaff* bottom = system ? system->GetLastVisibleStaff() : nullptr;
    if (!vm || !top || !bottom) return {};
    // From the top line of the first shown staff to the bottom line of the last.
    auto dc = view->ClientContextForRegion();
    const long y0 = top->GetAbsoluteTop();
    // Adding the distance between the last staff's top and bottom lines to its absolute top gives
    // the lower end of the preview.
    const long y1 = bottom->GetAbsoluteTop() + bottom->GetBottomLine(dc.get()) - bottom->GetTopLine();
    const long x = vm->GetAbsoluteLeft() + vm->GetXOfPosition(HitSlice());
    // The height is kept at 1 or more, so a degenerate staff position cannot give a rectangle of
    // zero or negative height.
    m_preview = view->PageToDevice(QRect(int(x), int(y0), 1, int(std::max<long>(1, y1 - y0))));
    // The margin leaves room for the second line of PaintFeedback: 4 pixels aside with a pen 3
    // wide, it reaches about 5.5 pixels from the first, within the 6 allowed.
    return m_preview.adjusted(-6, -1, 6, 1);
}

void CBarlineTool::PaintFeedback(CCantrixView* /*view*/, QPainter& painter) {
    if (m_preview.isEmpty()) return;
    QPen pen(Qt::black);
    if (style == KE::kBarlineDotted) pen.setStyle(Qt::DotLine);
    if (style == KE::kBarlineDashed) pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    const int x = m_preview.left();
    painter.drawLine(x, m_preview.top(), x, m_preview.bottom());
    // Single, dotted and dashed styles are complete with the one line drawn above.
    if (style != KE::kBarlineSingle && style != KE::kBarlineDotted && style != KE::kBarlineDashed) {
        // Double, end and start lines: a second, thicker one for the heavy styles.
        QPen second(Qt::black);
        second.setWidth(style == KE::kBarlineDouble ? 1 : 3);
        painter.setPen(second);
        // The second line goes to the left for the repeat-start style and to the right for the
        // others.
        const int dx = style == KE::kBarlineRepeatStart ? -4 : 4;
        painter.drawLine(x + dx, m_preview.top(), x + dx, m_preview.bottom());
    }
}

}  // namespace CX
