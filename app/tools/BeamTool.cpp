/*
 * Changes how chords are beamed to their neighbours, either for the selected chords or for one
 * chord clicked in add mode. A beam command comes in through OnToolCommand, which changes the
 * selection at once or keeps the command in currentCommand for later clicks. Both ways lead to
 * Apply, which reads the chord's beams through StateOf and sets only the joints that have to
 * differ. IsInState screens out chords that already are as wanted, and also supplies the check
 * marks of the menu.
 */
#include "app/tools/BeamTool.h"

#include "app/tools/MouseModeMgr.h"
#include "app/tools/SignToolSupport.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace CX {

namespace {

// Several selected objects can belong to one chord, so a chord is listed once, in the order first
// met. Without that check a command would be applied to it more than once within a step. Objects
// that belong to no chord drop out.
std::vector<KE::CChord*> SelectedChords(const CTool& tool) {
    std::vector<KE::CChord*> chords;
    for (KE::COndrel* o : signtool::SelectedObjects(tool))
        if (KE::CChord* chord = KE::CChord::GetChordOf(o, false))
            if (std::find(chords.begin(), chords.end(), chord) == chords.end()) chords.push_back(chord);
    return chords;
}

void MarkChordMeasure(CTool& tool, const KE::CChord* chord) {
    if (chord) tool.MarkChangedMeasure(chord->GetChordMeasureIndex());
}

}  // namespace

CBeamTool::CBeamTool(CToolMgr& manager) : CTool(manager) {}

QString CBeamTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Beam") : QStringLiteral("Beam");
}

// Compares the lines shared with each neighbour: a side is partial only when both sides have beams
// and it has fewer. With 2 lines on the left and 1 on the right, leftFull and rightPartial are
// set; with 1 and 1 both sides are full; with 0 and 2 only rightFull is set. A side is never full
// and partial at once.
CBeamTool::SBeamState CBeamTool::StateOf(const KE::CChord& chord) {
    SBeamState s;
    const KE::CBeamNode* node = chord.GetBeamNode();
    // A chord without a beam node keeps all four flags false, which IsInState takes as BeamFlags.
    if (!node) return s;
    // The lines shared with each neighbour.
    const long l = std::max<long>(node->GetLeftInner(), 0), r = std::max<long>(node->GetRightInner(), 0);
    s.rightFull = r > 0 && !(l > 0 && r < l);
    s.rightPartial = r > 0 && l > 0 && r < l;
    s.leftFull = l > 0 && !(r > 0 && l < r);
    s.leftPartial = l > 0 && r > 0 && l < r;
    return s;
}

// Callers use this to leave out chords the command would not change. BeamDefault has no case here,
// so it never counts as reached: it is applied to whatever chord it is given, and its menu item
// stays unchecked for a selection.
bool CBeamTool::IsInState(const KE::CChord& chord, int command) {
    const SBeamState s = StateOf(chord);
    switch (command) {
    case CommandId::BeamRight:
        return s.rightFull && !(s.leftFull || s.leftPartial);
    case CommandId::BeamLeft:
        return s.leftFull && !(s.rightFull || s.rightPartial);
    case CommandId::BeamBoth:
        // Both sides must be full, so 1 line on the left and 2 on the right match BeamFewerLeft
        // and not this.
        return s.leftFull && s.rightFull;
    case CommandId::BeamFewerLeft:
        return s.leftPartial && s.rightFull;
    case CommandId::BeamFewerRight:
        return s.leftFull && s.rightPartial;
    case CommandId::BeamFlags:
        return !s.leftFull && !s.leftPartial && !s.rightFull && !s.rightPartial;
    default:
        return false;
    }
}

// Works joint by joint: the command is compared with the present state of each side, and only a
// side that differs is set. BeamRight on a chord with 1 line on either side leaves the right joint
// alone and parts the left one.
void CBeamTool::Apply(KE::CChord& chord, int c) {
    // Read once, before any joint is set, so the tests below judge the chord as it was and not as
    // the lines before them have left it.
    const SBeamState s = StateOf(chord);
    const bool beamedRight = s.rightFull || s.rightPartial, beamedLeft = s.leftFull || s.leftPartial;
    KE::CChord* next = chord.FindNextBeamableChord();
    KE::CChord* previous = chord.FindPreviousBeamableChord();
    // At the end of the beamable chords there is no neighbour, and that side of the command is
    // dropped.
    auto right = [&](int kind) {
        if (next) chord.SetBeamGroupWith(next, kind);
    };
    // A joint is set from its left chord, so the previous chord makes the call with this one as
    // its partner.
    auto left = [&](int kind) {
        if (previous) previous->SetBeamGroupWith(&chord, kind);
    };
    const bool joins = c == CommandId::BeamRight || c == CommandId::BeamBoth || c == CommandId::BeamFewerLeft ||
                       c == CommandId::BeamFewerRight;
    const bool joinsLeft = c == CommandId::BeamLeft || c == CommandId::BeamBoth || c == CommandId::BeamFewerLeft ||
                           c == CommandId::BeamFewerRight;
    // As used from here on, kind 0 joins two chords, 1 parts them, 2 makes a partial side full and
    // 3 makes a full side partial.
    if (!beamedRight && joins) right(0);
    if (!beamedLeft && joinsLeft) left(0);
    if (beamedRight && (c == CommandId::BeamFlags || c == CommandId::BeamLeft)) right(1);
    if (beamedLeft && (c == CommandId::BeamFlags || c == CommandId::BeamRight)) left(1);
    if (s.rightPartial && (c == CommandId::BeamRight || c == CommandId::BeamBoth)) right(2);
    if (s.leftPartial && (c == CommandId::BeamLeft || c == CommandId::BeamBoth)) left(2);
    if (s.rightFull && c == CommandId::BeamFewerRight) right(3);
    if (s.leftFull && c == CommandId::BeamFewerLeft) left(3);
    // BeamDefault matches none of the tests above, so dropping the chord's beam group is all it
    // does.
    if (c == CommandId::BeamDefault) chord.DeleteBeamGroup();
}

// Returns false without opening a step when every selected chord is already in the wanted state,
// or none is selected.
bool CBeamTool::ChangeSelected(int command) {
    std::vector<KE::CChord*> chords;
    for (KE::CChord* chord : SelectedChords(*this))
        if (!IsInState(*chord, command)) chords.push_back(chord);
    if (chords.empty()) return false;
    for (KE::CChord* chord : chords) MarkChordMeasure(*this, chord);
    return signtool::RunStep(*this, QStringLiteral("Change Beams"), [&] {
        for (KE::CChord* chord : chords) Apply(*chord, command);
        return true;
    });
}

// Chords can be selected here only while the note filter is set to beams, which
// OnChosenFromPalette does.
bool CBeamTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    if (Manager().NoteSelectionFilter() != CToolMgr::kFilterBeams) return false;
    classes.push_back(&KE::CChord::classCChord);
    return false;
}

bool CBeamTool::OnChosenFromPalette(int&, int&, int, int) {
    Manager().SetFilterMode(CToolMgr::kFilterBeams);
    return true;
}

// Under another note filter even a selected chord is turned down.
KE::COndrel* CBeamTool::AcceptsSelection(int /*paletteCommand*/) {
    for (KE::COndrel* o : signtool::SelectedObjects(*this))
        if (KE::CChord::GetChordOf(o, false))
            return Manager().NoteSelectionFilter() == CToolMgr::kFilterBeams ? o : nullptr;
    return nullptr;
}

const std::vector<STypedCommand>* CBeamTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> table = {
        {"r", CommandId::BeamRight},       {"l", CommandId::BeamLeft},       {"==", CommandId::BeamBoth},
        {"=-", CommandId::BeamFewerRight}, {"-=", CommandId::BeamFewerLeft}, {"f", CommandId::BeamFlags},
        {"d", CommandId::BeamDefault}};
    return &table;
}

std::vector<SToolMenuItem> CBeamTool::GetMenuItems() const {
    return {
        {CommandId::MouseSelectMode, "Select mode\tEnter, Esc, or Right Click"},
        {CommandId::MouseAddMode, "Add mode\tEnter, Esc, or Right Click"},
        {0, nullptr},
        {CommandId::BeamRight, "Beam &right\tr"},
        {CommandId::BeamLeft, "Beam &left\tl"},
        {CommandId::BeamBoth, "Beam left &and right\t=="},
        {CommandId::BeamFewerLeft, "F&ewer beams on left, more on right\t-="},
        {CommandId::BeamFewerRight, "&More beams on left, fewer on right\t=-"},
        {CommandId::BeamFlags, "Change beams to &flags\tf"},
        {CommandId::BeamDefault, "&Default beams\td"},
    };
}

bool CBeamTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    return signtool::ForwardKeyToNoteTool(*this, view, key, autoRepeat, shift, ctrl);
}

// Finds the chord in any voice at the hit place. A rest, or a chord that already matches
// currentCommand, leaves the click unhandled and adds no step.
bool CBeamTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view || !HitTest(view, point)) return false;
    KE::CScore* score = Score();
    KE::CChord* chord = KE::FindChordAt(*score, HitTrack(), HitMeasure(), HitSlice(), KE::kAnyVoice);
    if (!chord || chord->IsRest() || IsInState(*chord, currentCommand)) return false;
    MarkChordMeasure(*this, chord);
    signtool::RunStep(
        *this, QStringLiteral("Change Beam"),
        [&] {
            Apply(*chord, currentCommand);
            score->ClearSelection(false);
            return true;
        },
        HitMeasure());
    return true;
}

// Deleting takes away the beams, not the chords: they change to flags.
void CBeamTool::DeleteSelection() {
    if (IsPlaying()) return;
    ChangeSelected(CommandId::BeamFlags);
}

bool CBeamTool::OnToolCommand(int id) {
    // The range test needs the beam commands to keep consecutive ids from BeamRight to
    // BeamDefault; UpdateCmdUI relies on the same order.
    if (id < CommandId::BeamRight || id > CommandId::BeamDefault) return CTool::OnToolCommand(id);
    // The command counts as handled even when no chord needed a change, so it does not go on to
    // the base class.
    if (IsSelectMode() && SelectionCount() > 0) return ChangeSelected(id) || true;
    // With nothing selected to change, the command is taken as the choice for the next clicks.
    if (IsSelectMode()) MouseModes().OnAddMode();
    currentCommand = id;
    return true;
}

bool CBeamTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    if (command < CommandId::BeamRight || command > CommandId::BeamDefault)
        return CTool::UpdateCmdUI(command, enabled, checked);
    enabled = !IsPlaying();
    if (IsAddMode()) {
        checked = command == currentCommand;
        return true;
    }
    int in = 0, out = 0;
    for (KE::CChord* chord : SelectedChords(*this)) (IsInState(*chord, command) ? in : out)++;
    // 2 stands for a mixed selection: three chords in the state and one outside it give 2, four
    // inside give 1, and an empty selection gives 0.
    checked = in && out ? 2 : in ? 1 : 0;
    return true;
}

}  // namespace CX
