/*
 * Places clefs by mouse click and changes clefs already in the score. A clef command takes one of
 * two paths: in select mode it is applied at once to the selected clefs, otherwise it is stored in
 * clefCommand and used by the next click. Clicks, selection changes and the range command each
 * make their score changes inside RunEdit, after any dialog has been answered. One table links
 * command ids to clef codes for all of these paths and for the menu check marks.
 */
#include "app/tools/ClefTool.h"

#include "app/tools/BarToolDialogs.h"
#include "app/view/CantrixView.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/ScoreEdits.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace CX {

namespace {

struct SClefRow {
    int command;
    long clef;
};
// Searched in both directions, so each command and each clef code appears once. A clef command
// without a row here would be treated as treble by ClefOfCommand.
constexpr SClefRow kClefRows[] = {{CommandId::ClefTreble, KE::kClefTreble},
                                  {CommandId::ClefBass, KE::kClefBass},
                                  {CommandId::ClefAlto, KE::kClefAlto},
                                  {CommandId::ClefTenor, KE::kClefTenor},
                                  {CommandId::ClefTreble8va, KE::kClefTreble8va},
                                  {CommandId::ClefTreble8vb, KE::kClefTreble8vb},
                                  {CommandId::ClefPercussion, KE::kClefPercussion}};

// False also for a null clef or one without a track, so callers need not test for either first.
bool onOneLineDrumStaff(KE::CClef* clef) {
    KE::CTrack* track = clef ? clef->GetTrack() : nullptr;
    return track && track->IsDrumTrack() && track->GetStaffLineCount() == 1;
}

}  // namespace

long CClefTool::ClefOfCommand(int command) {
    for (const SClefRow& r : kClefRows)
        if (r.command == command) return r.clef;
    return KE::kClefTreble;
}

// Gives -1 for a clef code without a row, whereas the opposite lookup falls back to treble.
int CClefTool::CommandOfClef(long clef) {
    for (const SClefRow& r : kClefRows)
        if (r.clef == clef) return r.command;
    return -1;
}

bool CClefTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back((&KE::CClef::classCClef));
    return false;
}

KE::COndrel* CClefTool::AcceptsSelection(int /*paletteCommand*/) { return FirstSelectedOf<KE::CClef>(); }

QString CClefTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Clef") : QStringLiteral("Clef");
}

// The text after each tab repeats the keys in GetTypedCommands, so a changed key has to be changed
// in both places.
std::vector<SToolMenuItem> CClefTool::GetMenuItems() const {
    return {{CommandId::ClefTreble, "&Treble\tt"},
            {CommandId::ClefBass, "&Bass\tb"},
            {CommandId::ClefAlto, "&Alto\ta"},
            {CommandId::ClefTenor, "Te&nor\tn"},
            {CommandId::ClefTreble8va, "Treble clef 8&va\t8va"},
            {CommandId::ClefTreble8vb, "Treble clef 8vb\t8vb"},
            {CommandId::ClefPercussion, "&Drum\td"},
            {0, nullptr},
            {CommandId::ClefInRange, "Set clef in &range of measures..."},
            {CommandId::ClefDialog, "Change clef...\tShift + Enter"}};
}

const std::vector<STypedCommand>* CClefTool::GetTypedCommands() const {
    // Static because the caller receives a pointer to the table, which must outlive this call.
    static const std::vector<STypedCommand> table = {
        {"t", CommandId::ClefTreble},    {"b", CommandId::ClefBass},        {"a", CommandId::ClefAlto},
        {"n", CommandId::ClefTenor},     {"8va", CommandId::ClefTreble8va}, {"8vb", CommandId::ClefTreble8vb},
        {"d", CommandId::ClefPercussion}};
    return &table;
}

bool CClefTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view) return false;
    SHitOptions options;
    options.mode = KE::kFindNearest;
    // The track, measure and slice read below are results of this hit test, so they are read only
    // once it has succeeded.
    if (!HitTest(view, point, options)) return false;
    KE::CTrack* track = HitTrack();
    const long measure = HitMeasure();
    const KE::CSlice slice = HitSlice();
    long clef = ClefOfCommand(clefCommand);
    // The lookup does not create a missing measure. Without one there is no clef to compare, and
    // the edit goes ahead with the stored clef.
    if (KE::CTrackMeasure* tm = track->GetMeasure(int(measure), nullptr, KE::CreateMissing::No)) {
        const long inForce = tm->GetClefAt(slice, true);
        if (inForce == clef) {
            // A clef already in force: the dialog offers another one instead.
            long chosen = KE::kClefTreble;
            auto& dialog = CBarToolDialogs::Current().clef;
            // Cancelling, or choosing the clef already in force, ends the click as handled with no
            // edit made. With treble in force, accepting the initial choice unchanged therefore
            // does nothing.
            if (!dialog || !dialog(chosen) || chosen == inForce) return true;
            clef = chosen;
        }
    }
    KE::CScore* score = Score();
    score->ClearSelection(false);
    // A zero or non-normal slice counts as the start of the measure and changes the clef from that
    // measure on; any other slice gets a mid-measure clef at that point.
    const bool atStart = slice.IsZero() || !slice.IsNormal();
    const KE::CLocation at(measure, atStart ? KE::CSlice::FromTicks(0) : slice);
    if (!RunEdit(QStringLiteral("Set Clef"), measure, [&] {
            if (atStart)
                KE::ChangeClefFromMeasure(*score, track, measure, clef);
            else
                KE::SetMidMeasureClef(*score, track, measure, slice, clef);
            return true;
        }))
        return false;
    // The new clef is looked up only after the layout has caught up with the edit. A clef at the
    // start of a measure is searched for at a slice before the start, not at tick 0 where the edit
    // was located.
    score->WaitForLayout();
    if (KE::CClef* added = KE::FindClef(*score, track, measure,
                                        atStart ? KE::CSlice(KE::kSliceBeforeStart, 20) : slice))
        score->SelectObject(added, 1);
    view->update();
    return true;
}

bool CClefTool::SetSelectedClefs(long clef) {
    std::vector<KE::CClef*> clefs = Selected<KE::CClef>();
    std::vector<KE::CClef*> changing;
    // Largest LONG, meaning no location found yet. Clefs in measures 7 and 3 bring it down to 3;
    // if no clef yields a location, the edit is reported at measure 0.
    LONG first = 0x7fffffff;
    for (KE::CClef* c : clefs) {
        // The percussion clef is applied only to clefs on one-line drum staves. With three clefs
        // selected and one on such a staff, that one changes and the other two keep their clef.
        if (clef == KE::kClefPercussion && !onOneLineDrumStaff(c)) continue;
        changing.push_back(c);
        KE::CLocation at;
        if (c->GetCellLocation(at)) first = std::min(first, at.m_measure);
    }
    // Leaves before RunEdit, so a selection with nothing to change starts no edit.
    if (changing.empty()) return false;
    return RunEdit(QStringLiteral("Set Clef"), first == 0x7fffffff ? 0 : first, [&] {
        for (KE::CClef* c : changing) c->SetClef(clef);
        return true;
    });
}

void CClefTool::EditSelection() {
    if (IsAddMode()) {
        Inform(QStringLiteral("Click location in score where you wish to add currently selected type of clef."));
        return;
    }
    if (SelectionCount() == 0) {
        Inform(QStringLiteral("Select clef in score to change it."), false);
        return;
    }
    KE::CClef* first = FirstSelectedOf<KE::CClef>();
    // The dialog opens on the first selected clef, but its answer goes to the whole selection
    // through SetSelectedClefs, including the drum staff test there.
    long clef = first ? first->GetClefCode() : KE::kClefTreble;
    auto& dialog = CBarToolDialogs::Current().clef;
    if (!dialog || !dialog(clef)) return;
    SetSelectedClefs(clef);
}

bool CClefTool::SetClefInRange() {
    KE::CScore* score = Score();
    KE::CSong* song = Song();
    if (!score || !song) return false;
    KE::CLocation start, end;
    KE::CTrack* track = nullptr;
    // Without a range in the view, the dialog is offered the first visible track from measure 0 to
    // the current location. That track may be null, which is tested before the dialog is called.
    if (!ViewRange(start, end, &track)) {
        track = FirstVisibleTrack();
        start = KE::CLocation(0, KE::CSlice::FromTicks(0));
        end = score->GetCurrentLocation();
    }
    long from = start.m_measure, to = end.m_measure;
    long clef = KE::kClefTreble;
    auto& dialog = CBarToolDialogs::Current().clefInRange;
    if (!track || !dialog || !dialog(track, from, to, clef)) return false;
    return RunEdit(QStringLiteral("Set Clef in Range"), from, [&] {
        track->SetClefForMeasures(song->GetActiveUndoManager(), int(from), int(to), int(clef));
        return true;
    });
}

bool CClefTool::OnToolCommand(int id) {
    if (id >= CommandId::ClefTreble && id <= CommandId::ClefLast) {
        // Must come before the mode test, since it can switch the tool to add mode and so decide
        // whether the command edits the selection or sets the clef for the next click.
        EnterAddModeIfNothingSelected();
        if (IsSelectMode())
            SetSelectedClefs(ClefOfCommand(id));
        else
            clefCommand = id;
        return true;
    }
    if (id == CommandId::ClefInRange) {
        SetClefInRange();
        return true;
    }
    if (id == CommandId::ClefDialog) {
        EditSelection();
        return true;
    }
    return CTool::OnToolCommand(id);
}

bool CClefTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    // The range test relies on the clef command ids being consecutive from ClefTreble to ClefLast.
    if (command >= CommandId::ClefTreble && command <= CommandId::ClefLast) {
        enabled = !IsPlaying();
        if (IsAddMode()) {
            checked = command == clefCommand ? CToolMenu::kChecked : CToolMenu::kUnchecked;
            return true;
        }
        std::vector<KE::CClef*> clefs = Selected<KE::CClef>();
        // Reached only outside add mode. The first selected clef decides whether the drum clef is
        // offered, and an empty selection disables it.
        if (command == CommandId::ClefPercussion) {
            enabled = enabled && !clefs.empty() && onOneLineDrumStaff(clefs.front());
            checked = CToolMenu::kUnchecked;
            return true;
        }
        checked = SelectionCheck<KE::CClef, long>(clefs, ClefOfCommand(command),
                                                  [](KE::CClef* c) { return c->GetClefCode(); });
        return true;
    }
    if (command == CommandId::ClefInRange || command == CommandId::ClefDialog) {
        enabled = !IsPlaying();
        return true;
    }
    return CTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
