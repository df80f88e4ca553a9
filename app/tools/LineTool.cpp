/*
 * Draws lines in the score and changes the style, the link to dynamic marks and the direction of
 * selected ones. The style and dynamics commands depend on the mode: in add mode they only store
 * lineType or dynamicsMode, which AddMark uses for new lines, while in select mode they change the
 * selected lines at once. A small table translates between command ids and the type numbers kept
 * in the shapes. Edits of selected lines first report the start measures through
 * MarkChangedMeasure and then run inside RunMarkEdit. Commands not handled here go on to
 * CSpanningObjectTool.
 */
#include "app/tools/LineTool.h"

#include "app/shell/PaletteMgr.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolMenu.h"
#include "app/tools/ToolMgr.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/EngraveShapeLink.h"
#include "scrivel/symbols/Shape.h"
#include "scrivel/symbols/SpanningEdits.h"

namespace CX {

namespace {

struct SLineType {
    int command;
    int type;
};
// The type numbers have a gap, so a type cannot serve as an index into this table and both lookups
// search it. Type 4 has no entry.
constexpr SLineType kLineTypes[] = {{CommandId::LineSolid, 0},     {CommandId::LineDotted, 1},
                                    {CommandId::LineDashed, 2},    {CommandId::LineWave, 3},
                                    {CommandId::LineGlissando, 5}, {CommandId::LinePortamento, 6}};

// Every id other than the first two gives 3, so only the three dynamics commands may be passed in.
// Mode 0 is left for a line without such a link.
int modeOfCommand(int command) {
    return command == CommandId::LineDynamicsAbove ? 1 : command == CommandId::LineDynamicsBelow ? 2 : 3;
}

}  // namespace

// An unknown command gives 0, which is also the type of a solid line. The result cannot reveal a
// wrong id, so callers test with IsCommand first.
int CShapeTool::TypeOfCommand(int command) {
    for (const SLineType& t : kLineTypes)
        if (t.command == command) return t.type;
    return 0;
}

// A type missing from the table, such as 4, is presented as LineSolid.
int CShapeTool::CommandOfType(int type) {
    for (const SLineType& t : kLineTypes)
        if (t.type == type) return t.command;
    return CommandId::LineSolid;
}

const CRuntimeClass* CShapeTool::MarkClass() const { return &KE::CShape::classCShape; }

QString CShapeTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Line") : QStringLiteral("Line");
}

QString CShapeTool::MovePrefix(bool end) const {
    return end ? QStringLiteral("Move Line End to ") : QStringLiteral("Move Line Start to ");
}

std::vector<SToolMenuItem> CShapeTool::GetMenuItems() const {
    return {{CommandId::LineSolid, "Solid line\tl (lower case L)"},
            {CommandId::LineDotted, "Dotted line\tdot ( . )"},
            {CommandId::LineDashed, "Dashed line\tdash ( - )"},
            {CommandId::LineWave, "Wave line\ttilda ( ~ )"},
            {CommandId::LineGlissando, "Wave line with glissando text\tg"},
            {CommandId::LinePortamento, "Wave line with portamento text\tp"},
            {0, nullptr},
            {CommandId::LineDynamicsAbove, "&Draw line between dynamic marks &above staff\tda"},
            {CommandId::LineDynamicsBelow, "      &below staff\tdb"},
            {CommandId::LineDynamicsCentred, "      &centered between staves\tdc"},
            {0, nullptr},
            {CommandId::LineCenterHorizontally, "Center &horizontally\th or c"},
            {CommandId::LineCenterVertically, "      &vertically\tv or c"},
            {0, nullptr},
            {CommandId::LineEndNext, "Extend &end to next measure\te + Right Arrow"},
            {CommandId::LineEndPrevious, "Move &end to previous measure\te + Left Arrow"},
            {CommandId::LineStartPrevious, "Extend &start to previous measure\ts + Left Arrow"},
            {CommandId::LineStartNext, "Move &start to next measure\ts + Right Arrow"}};
}

// LineCenter is reached by typing c. The menu has no row of its own for it and names c as a second
// key beside h and v.
const std::vector<STypedCommand>* CShapeTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> table = {{"l", CommandId::LineSolid},
                                                     {".", CommandId::LineDotted},
                                                     {"-", CommandId::LineDashed},
                                                     {"~", CommandId::LineWave},
                                                     {"g", CommandId::LineGlissando},
                                                     {"p", CommandId::LinePortamento},
                                                     {"da", CommandId::LineDynamicsAbove},
                                                     {"db", CommandId::LineDynamicsBelow},
                                                     {"dc", CommandId::LineDynamicsCentred},
                                                     {"h", CommandId::LineCenterHorizontally},
                                                     {"v", CommandId::LineCenterVertically},
                                                     {"c", CommandId::LineCenter}};
    return &table;
}

void CShapeTool::EditSelection() {
    ShowMessage(QStringLiteral("Drag the start or end handle of the Shape mark to change its length."));
}

// In add mode this is the line to be drawn next, otherwise the style of the first selected line.
// With nothing selected, or with another kind of object first, it falls back to LineSolid.
int CShapeTool::GetCommandId() const {
    if (IsAddMode()) return CommandOfType(lineType);
    auto* first = dynamic_cast<KE::CShape*>(FirstSelected());
    return first ? CommandOfType(int(first->Shape().GetShapeStyle())) : CommandId::LineSolid;
}

bool CShapeTool::IsCommand(int paletteCommand) const {
    return paletteCommand >= CommandId::LineSolid && paletteCommand <= CommandId::LineGlissando;
}

// Derived from GetCommandId, so the toolbar can change with the mode and with the first selected
// line.
int CShapeTool::GetPaletteToolbarId() const { return CPaletteMgr::GetToolIdForCommand(GetCommandId()); }

void CShapeTool::KeepOnlyLines() {
    if (KE::CScore* score = Score()) score->ClearSelectionExcept(false, {MarkClass()});
}

void CShapeTool::Activate() {
    KeepOnlyLines();
    CSpanningObjectTool::Activate();
}

bool CShapeTool::OnChosenFromPalette(int& command, int& /*toolbar*/, int /*previousCommand*/, int /*flag*/) {
    // Other objects have to leave the selection before SetLineType counts it. If only notes were
    // selected, the count is then 0 and the tool goes into add mode instead of finding no line to
    // change.
    KeepOnlyLines();
    if (IsCommand(command)) SetLineType(command);
    return true;
}

// Takes its position from the last hit test and its look from the stored settings. A score must
// exist, as it is dereferenced without a test.
KE::CSpanningObject* CShapeTool::AddMark(CCantrixView* /*view*/) {
    KE::CLocation at(HitMeasure(), HitSlice());
    return KE::AddShape(*Score(), HitTrack(), at, HitYInStaff(), HitXOffset(), lineType, dynamicsMode);
}

void CShapeTool::SetLineType(int command) {
    // With nothing selected there is no line to change, so the command is taken as a wish to draw
    // one. The mode is asked again below because this call may have changed it.
    if (IsSelectMode() && SelectionCount() == 0) MouseModes().OnAddMode();
    const int type = TypeOfCommand(command);
    if (IsAddMode()) {
        lineType = type;
        return;
    }
    const std::vector<KE::CShape*> lines = SelectedOf<KE::CShape>();
    if (lines.empty()) return;
    // The start measures are reported before the edit begins; Center and SetDynamicsLine keep the
    // same order.
    for (KE::CShape* line : lines) MarkChangedMeasure(line->GetStartLocation().m_measure);
    RunMarkEdit(QStringLiteral("Change Line Type"), [&] {
        for (KE::CShape* line : lines) line->Shape().SetShapeStyle(line->GetSongUndoManager(), type);
        return true;
    });
}

// The first selected line decides whether a command can be marked at all, and the others only
// decide between checked and indeterminate. With a dashed line first and a solid one second,
// LineDashed is indeterminate and LineSolid is unchecked.
int CShapeTool::UpdateLineType(int command) const {
    const int type = TypeOfCommand(command);
    if (IsAddMode()) return lineType == type ? CToolMenu::kChecked : CToolMenu::kUnchecked;
    auto* first = dynamic_cast<KE::CShape*>(FirstSelected());
    if (!first || first->Shape().GetShapeStyle() != type) return CToolMenu::kUnchecked;
    for (KE::CShape* line : SelectedOf<KE::CShape>())
        if (line->Shape().GetShapeStyle() != type) return CToolMenu::kIndeterminate;
    return CToolMenu::kChecked;
}

// Both flags together mean that the direction is chosen here. After that block exactly one flag is
// set, which the edit name and Straighten rely on.
bool CShapeTool::Center(bool horizontal, bool vertical) {
    const std::vector<KE::CShape*> lines = SelectedOf<KE::CShape>();
    if (horizontal && vertical) {
        // The engine picks the direction for the first selected line.
        auto* first = dynamic_cast<KE::CShape*>(FirstSelected());
        if (!first) return false;
        // The choice made for the first line applies to the whole selection. If it is more level
        // than vertical, all lines are made horizontal, even a steep one among them.
        vertical = !first->IsMoreLevelThanVertical();
        horizontal = !vertical;
    }
    if (lines.empty()) return false;
    for (KE::CShape* line : lines) MarkChangedMeasure(line->GetStartLocation().m_measure);
    return RunMarkEdit(
        horizontal ? QStringLiteral("Center Shape Horizontally") : QStringLiteral("Center Shape Vertically"), [&] {
            for (KE::CShape* line : lines) line->Straighten(vertical);
            return true;
        });
}

// Works as a switch. In add mode, choosing the stored mode again returns it to 0.
bool CShapeTool::SetDynamicsLine(int mode) {
    if (IsAddMode()) {
        dynamicsMode = dynamicsMode == mode ? 0 : mode;
        return true;
    }
    const std::vector<KE::CShape*> lines = SelectedOf<KE::CShape>();
    auto* first = dynamic_cast<KE::CShape*>(FirstSelected());
    if (lines.empty() || !first) return false;
    // The first line decides for all. If it has anchor 2 and mode 2 is chosen, every selected line
    // gets 0, including one with anchor 1; if it has 0, every line gets 2.
    const bool unset = first->Shape().GetShapeAnchor() == mode;
    const int newMode = unset ? 0 : mode;
    for (KE::CShape* line : lines) MarkChangedMeasure(line->GetStartLocation().m_measure);
    return RunMarkEdit(
        unset ? QStringLiteral("Unset Line Between Dynamic Marks") : QStringLiteral("Set Line Between Dynamic Marks"),
        [&] {
            for (KE::CShape* line : lines) line->Shape().SetShapeAnchor(line->GetSongUndoManager(), newMode);
            return true;
        });
}

// Only the first line counts and there is no indeterminate state. This agrees with
// SetDynamicsLine: a checked mode is one that choosing again would unset.
int CShapeTool::UpdateDynamicsLine(int mode) const {
    if (IsAddMode()) return dynamicsMode == mode ? CToolMenu::kChecked : CToolMenu::kUnchecked;
    auto* first = dynamic_cast<KE::CShape*>(FirstSelected());
    return first && first->Shape().GetShapeAnchor() == mode ? CToolMenu::kChecked : CToolMenu::kUnchecked;
}

bool CShapeTool::OnToolCommand(int id) {
    if (IsCommand(id)) {
        SetLineType(id);
        return true;
    }
    switch (id) {
    case CommandId::LineDynamicsAbove:
    case CommandId::LineDynamicsBelow:
    case CommandId::LineDynamicsCentred:
        // The result is dropped here and for the centering commands below, so the id counts as
        // handled even when no line was there to change.
        SetDynamicsLine(modeOfCommand(id));
        return true;
    case CommandId::LineCenterHorizontally:
        Center(true, false);
        return true;
    case CommandId::LineCenterVertically:
        Center(false, true);
        return true;
    case CommandId::LineCenter:
        Center(true, true);
        return true;
    default:
        return CSpanningObjectTool::OnToolCommand(id);
    }
}

bool CShapeTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    if (IsCommand(command)) {
        enabled = !IsPlaying();
        checked = UpdateLineType(command);
        return true;
    }
    switch (command) {
    case CommandId::LineDynamicsAbove:
    case CommandId::LineDynamicsBelow:
    case CommandId::LineDynamicsCentred:
        // Add mode needs no selection, since the mode is only stored for lines still to be drawn.
        enabled = IsAddMode() || SelectionCount() > 0;
        checked = UpdateDynamicsLine(modeOfCommand(command));
        return true;
    case CommandId::LineCenterHorizontally:
    case CommandId::LineCenterVertically:
    case CommandId::LineCenter:
        // Centering works on existing lines alone, so it needs at least one selected, in add mode
        // as well.
        enabled = !IsPlaying() && !SelectedOf<KE::CShape>().empty();
        return true;
    default:
        return CSpanningObjectTool::UpdateCmdUI(command, enabled, checked);
    }
}

}  // namespace CX
