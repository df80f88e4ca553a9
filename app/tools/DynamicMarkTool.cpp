/*
 * Places dynamic marks on the score in add mode, and in select mode changes the type or placement
 * of the marks already selected. Two static tables tie each command id to the code kept in a mark,
 * its typed shortcut and its menu text, and the menu, the shortcuts and the code conversions all
 * read them. OnToolCommand is the hub: a type or position command either edits the selection or is
 * stored in typeCommand and positionCommand, which the next click in the score turns into a new
 * mark. Changes to the score go through RunEdit, and UpdateCmdUI derives the check marks from the
 * stored commands or from the selection, according to mode.
 */
#include "app/tools/DynamicMarkTool.h"

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/BarToolDialogs.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/symbols/DynamicMark.h"

namespace CX {

namespace {

// One choice of the tool. The code is what a mark stores, so changing it changes the meaning of
// marks already made. The shortcut stands twice, in typed and after the tab in text, and both must
// agree or the menu shows keys that don't work.
struct SRow {
    int command;
    int code;
    const char* typed;
    const char* text;
};
// Row order is menu order. The codes are not contiguous: no row has 17, so look codes up rather
// than index by them.
constexpr SRow kTypes[] = {
    {CommandId::DynamicPPPP, 1, "p4", "&pppp\tp4"}, {CommandId::DynamicPPP, 2, "p3", "&ppp\tp3"},
    {CommandId::DynamicPP, 3, "p2", "&pp\tp2"},     {CommandId::DynamicP, 4, "p1", "&p\tp1"},
    {CommandId::DynamicMP, 5, "mp", "&mp\tmp"},     {CommandId::DynamicMF, 6, "mf", "&mf\tmf"},
    {CommandId::DynamicF, 7, "f1", "&f\tf1"},       {CommandId::DynamicFF, 8, "f2", "&ff\tf2"},
    {CommandId::DynamicFFF, 9, "f3", "&fff\tf3"},   {CommandId::DynamicFFFF, 10, "f4", "&ffff\tf4"},
    {CommandId::DynamicSP, 11, "sp", "&sp\tsp"},    {CommandId::DynamicSF, 12, "sf", "&sf\tsf"},
    {CommandId::DynamicSFZ, 13, "sz", "&sfz\tsz"},  {CommandId::DynamicFZ, 14, "fz", "&fz\tfz"},
    {CommandId::DynamicFP, 15, "fp", "&fp\tfp"},    {CommandId::DynamicCresc, 16, "c", "&cresc\tc"},
    {CommandId::DynamicDim, 18, "d", "dim\td"}};
constexpr SRow kPositions[] = {{CommandId::DynamicAboveChord, 1, "ac", "&Above chord\tac"},
                               {CommandId::DynamicBelowChord, 2, "bc", "&Below chord\tbc"},
                               {CommandId::DynamicAboveStaff, 3, "as", "Above &staff\tas"},
                               {CommandId::DynamicBelowStaff, 4, "bs", "B&elow staff\tbs"},
                               {CommandId::DynamicBetweenStaves, 5, "bts", "Be&tween staves\tbts"}};

// A range test on ids, so it holds only while the ids of sp, sf, sfz, fz and fp stay together in
// CommandId, between DynamicSP and DynamicFP.
bool attachesToChord(int command) { return command >= CommandId::DynamicSP && command <= CommandId::DynamicFP; }

}  // namespace

int CDynamicMarkTool::TypeOfCommand(int command) {
    for (const SRow& r : kTypes)
        if (r.command == command) return r.code;
    // A command without a row counts as f, so callers get a usable code and need no error check.
    return 7;
}

int CDynamicMarkTool::CommandOfType(int type) {
    for (const SRow& r : kTypes)
        if (r.code == type) return r.command;
    // No row has command -1, so a mark with an unlisted type checks no menu item, and Cycle starts
    // it at the first step.
    return -1;
}

int CDynamicMarkTool::PositionOfCommand(int command) {
    for (const SRow& r : kPositions)
        if (r.command == command) return r.code;
    // A command without a row falls back to below the staff.
    return 4;
}

int CDynamicMarkTool::CommandOfPosition(int position) {
    for (const SRow& r : kPositions)
        if (r.code == position) return r.command;
    return -1;
}

bool CDynamicMarkTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back((&KE::CDynamicMark::classCDynamicMark));
    return false;
}

KE::COndrel* CDynamicMarkTool::AcceptsSelection(int /*paletteCommand*/) { return FirstSelectedOf<KE::CDynamicMark>(); }

QString CDynamicMarkTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Dynamic") : QStringLiteral("Dynamic Mark");
}

std::vector<SToolMenuItem> CDynamicMarkTool::GetMenuItems() const {
    std::vector<SToolMenuItem> items;
    for (const SRow& r : kTypes) items.push_back({r.command, r.text});
    // An entry with command 0 and no text parts the types from the positions.
    items.push_back({0, nullptr});
    for (const SRow& r : kPositions) items.push_back({r.command, r.text});
    return items;
}

const std::vector<STypedCommand>* CDynamicMarkTool::GetTypedCommands() const {
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid.
    static const std::vector<STypedCommand> table = [] {
        std::vector<STypedCommand> t;
        for (const SRow& r : kTypes) t.push_back({r.typed, r.command});
        for (const SRow& r : kPositions) t.push_back({r.typed, r.command});
        t.push_back({"p", CommandId::DynamicCycleP});
        t.push_back({"f", CommandId::DynamicCycleF});
        return t;
    }();
    return &table;
}

// Keeps the stored position in step with the type: sp to fp go with the chord, the others with the
// staff, on the same side as before. With above staff stored, choosing sfz gives above chord, and
// choosing mf after that gives above staff again. Between staves is left alone in both directions.
void CDynamicMarkTool::ChooseType(int command) {
    if (!attachesToChord(command)) {
        if (positionCommand == CommandId::DynamicAboveChord) positionCommand = CommandId::DynamicAboveStaff;
        if (positionCommand == CommandId::DynamicBelowChord) positionCommand = CommandId::DynamicBelowStaff;
    } else {
        if (positionCommand == CommandId::DynamicAboveStaff) positionCommand = CommandId::DynamicAboveChord;
        if (positionCommand == CommandId::DynamicBelowStaff) positionCommand = CommandId::DynamicBelowChord;
    }
    typeCommand = command;
}

bool CDynamicMarkTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view) return false;
    // Where the click hits, never where the pointer passed last.
    SHitOptions options;
    options.mode = KE::kFindNearest;
    if (!HitTest(view, point, options)) return false;
    const int type = TypeOfCommand(typeCommand);
    const int position = PositionOfCommand(positionCommand);
    ClearSelectionAndStatus();
    KE::CScore* score = Score();
    KE::CTrack* track = HitTrack();
    KE::CLocation at(HitMeasure(), HitSlice());
    // A hit without a normal slice puts the mark at tick 0 of the measure hit.
    if (!at.m_slice.IsNormal()) at.m_slice = KE::CSlice::FromTicks(0);
    return RunEdit(QStringLiteral("Add Dynamic Mark"), at.m_measure, [&] {
        KE::CDynamicMark* mark = KE::CDynamicMark::AddDynamicMark(*score, track, at);
        // Returning false tells RunEdit that nothing was added.
        if (!mark) return false;
        mark->SetType(type);
        mark->SetPlacement(position);
        return true;
    });
}

bool CDynamicMarkTool::SetSelectedType(int type) {
    std::vector<KE::CDynamicMark*> marks = Selected<KE::CDynamicMark>();
    if (marks.empty()) return false;
    // Repeated changes of one selection continue one step.
    return RunEdit(
        QStringLiteral("Set Dynamic"), -1,
        [&] {
            for (KE::CDynamicMark* m : marks) m->SetType(type);
            return true;
        },
        GetUndoCommandId(kSetDynamicId));
}

bool CDynamicMarkTool::SetSelectedPosition(int position) {
    std::vector<KE::CDynamicMark*> marks = Selected<KE::CDynamicMark>();
    if (marks.empty()) return false;
    return RunEdit(QStringLiteral("Set Dynamic Position"), -1, [&] {
        for (KE::CDynamicMark* m : marks) {
            m->SetPlacement(position);
            // Clears any offset the mark had, so it sits exactly where the new placement puts it.
            m->SetMarkOffset(0, 0);
        }
        return true;
    });
}

// Steps one level further per call and wraps round: p, pp, ppp, pppp, then p again, and likewise
// for f. Any other current type starts at p or f, so mf followed by the p cycle gives p. In select
// mode the first selected mark sets the step, and the result goes to the whole selection.
void CDynamicMarkTool::Cycle(int command) {
    int current = typeCommand;
    if (!IsAddMode()) {
        auto* first = FirstSelectedOf<KE::CDynamicMark>();
        // With nothing selected, 0 matches no step, so the cycle begins at p or f.
        current = first ? CommandOfType(int(first->GetType())) : 0;
    }
    int next = 0;
    if (command == CommandId::DynamicCycleP) {
        next = current == CommandId::DynamicP     ? CommandId::DynamicPP
               : current == CommandId::DynamicPP  ? CommandId::DynamicPPP
               : current == CommandId::DynamicPPP ? CommandId::DynamicPPPP
                                                  : CommandId::DynamicP;
    } else {
        next = current == CommandId::DynamicF     ? CommandId::DynamicFF
               : current == CommandId::DynamicFF  ? CommandId::DynamicFFF
               : current == CommandId::DynamicFFF ? CommandId::DynamicFFFF
                                                  : CommandId::DynamicF;
    }
    // Going through OnToolCommand lets the mode decide whether the step edits the selection or
    // becomes the stored type.
    OnToolCommand(next);
    // A digit typed next completes "p1".."p4" or "f1".."f4".
    Frame()->SetQuickCommandText(command == CommandId::DynamicCycleP ? QStringLiteral("p") : QStringLiteral("f"));
}

// The first selected mark supplies the dialog's starting values, but the result goes to all
// selected marks, so a mixed selection ends up with one type and one placement. Without a dialog,
// or when it returns false, nothing changes.
void CDynamicMarkTool::EditSelection() {
    auto* first = FirstSelectedOf<KE::CDynamicMark>();
    if (!first) return;
    int type = int(first->GetType());
    int position = int(first->GetPlacement());
    auto& dialog = CBarToolDialogs::Current().dynamicMark;
    if (!dialog || !dialog(type, position)) return;
    std::vector<KE::CDynamicMark*> marks = Selected<KE::CDynamicMark>();
    RunEdit(QStringLiteral("Set Dynamic"), -1, [&] {
        for (KE::CDynamicMark* m : marks) {
            m->SetType(type);
            m->SetPlacement(position);
        }
        return true;
    });
}

// In select mode the tool's own button only brings up its palette page, and true reports the press
// as handled. In add mode, or for another button, false leaves it to the caller.
bool CDynamicMarkTool::OnPaletteButton(int /*newToolbar*/, int newCommand, int /*oldToolbar*/, int /*oldCommand*/,
                                       int /*flag*/) {
    if (newCommand != CommandId::ToolDynamic || !IsSelectMode()) return false;
    if (CPaletteMgr* palette = Frame()->PaletteManager()) palette->SwitchCommand(kToolbar);
    return true;
}

bool CDynamicMarkTool::OnToolCommand(int id) {
    if (id >= CommandId::DynamicPPPP && id <= CommandId::DynamicTypeLast) {
        // Must come before the mode test: with nothing selected it may switch to add mode, and the
        // command then picks the type for the next click.
        EnterAddModeIfNothingSelected();
        if (IsSelectMode())
            SetSelectedType(TypeOfCommand(id));
        else
            ChooseType(id);
        return true;
    }
    if (id >= CommandId::DynamicAboveChord && id <= CommandId::DynamicPositionLast) {
        if (IsSelectMode())
            SetSelectedPosition(PositionOfCommand(id));
        else
            positionCommand = id;
        return true;
    }
    if (id == CommandId::DynamicCycleP || id == CommandId::DynamicCycleF) {
        Cycle(id);
        return true;
    }
    return CTool::OnToolCommand(id);
}

// In add mode the stored command is the checked one. In select mode each mark's code is turned
// back into a command id and SelectionCheck compares these with the command asked about. Both
// kinds of command are disabled during playback.
bool CDynamicMarkTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool type = command >= CommandId::DynamicPPPP && command <= CommandId::DynamicTypeLast;
    const bool position = command >= CommandId::DynamicAboveChord && command <= CommandId::DynamicPositionLast;
    if (!type && !position) return CTool::UpdateCmdUI(command, enabled, checked);
    enabled = !IsPlaying();
    if (IsAddMode()) {
        checked = command == (type ? typeCommand : positionCommand) ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    }
    if (type)
        checked = SelectionCheck<KE::CDynamicMark, int>(Selected<KE::CDynamicMark>(), command, [](KE::CDynamicMark* m) {
            return CommandOfType(int(m->GetType()));
        });
    else
        checked = SelectionCheck<KE::CDynamicMark, int>(Selected<KE::CDynamicMark>(), command, [](KE::CDynamicMark* m) {
            return CommandOfPosition(int(m->GetPlacement()));
        });
    return true;
}

}  // namespace CX
