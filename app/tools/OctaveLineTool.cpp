/*
 * Adds octave lines to the score and changes the kind of the selected ones. In add mode a kind
 * command sets octaveType, which AddMark gives to the next line; in select mode it changes the
 * selected lines within one RunMarkEdit call. OnToolCommand and UpdateCmdUI handle the three kind
 * commands themselves and hand the rest, the move commands among them, to CSpanningObjectTool.
 */
#include "app/tools/OctaveLineTool.h"

#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolMenu.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/EngraveOctaveLink.h"
#include "scrivel/symbols/Octave.h"
#include "scrivel/symbols/SpanningEdits.h"

namespace CX {

namespace {

// The kind is the distance from Octave8va, so the three command ids must stay consecutive in the
// order 8va, 8vb, 15ma to give 0, 1 and 2.
int typeOfCommand(int command) { return command - CommandId::Octave8va; }

}  // namespace

const CRuntimeClass* COctaveTool::MarkClass() const { return &KE::COctave::classCOctave; }

QString COctaveTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Octave") : QStringLiteral("Octave");
}

QString COctaveTool::MovePrefix(bool end) const {
    return end ? QStringLiteral("Move 8va End to ") : QStringLiteral("Move 8va Start to ");
}

std::vector<SToolMenuItem> COctaveTool::GetMenuItems() const {
    return {{CommandId::Octave8va, "8va\t8va"},
            {CommandId::Octave8vb, "8va basso\t8vb"},
            {CommandId::Octave15ma, "Play two octaves higher\t15ma"},
            {0, nullptr},
            {CommandId::OctaveEndNext, "Extend end to next measure\te + Right Arrow"},
            {CommandId::OctaveEndPrevious, "Move end to previous measure\te + Left Arrow"},
            {CommandId::OctaveStartPrevious, "Extend start to previous measure\ts + Left Arrow"},
            {CommandId::OctaveStartNext, "Move start to next measure\ts + Right Arrow"}};
}

// The caller gets a pointer, so the table is static and outlives the call. Its texts repeat those
// after the tabs in GetMenuItems.
const std::vector<STypedCommand>* COctaveTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> table = {
        {"8va", CommandId::Octave8va}, {"8vb", CommandId::Octave8vb}, {"15ma", CommandId::Octave15ma}};
    return &table;
}

void COctaveTool::EditSelection() {
    ShowMessage(QStringLiteral("Drag the start or end handle of the Octave mark to change its length."));
}

// The place comes from the tool's stored hit, not from the view, so the hit must be set before
// this runs.
KE::CSpanningObject* COctaveTool::AddMark(CCantrixView* /*view*/) {
    KE::CLocation at(HitMeasure(), HitSlice());
    return KE::AddOctaveLine(*Score(), HitTrack(), at, HitYInStaff(), HitXOffset(), octaveType);
}

void COctaveTool::SetOctaveType(int command) {
    // With nothing selected there is no line to change, so the command moves to add mode and picks
    // the kind of the next line instead.
    if (IsSelectMode() && SelectionCount() == 0) MouseModes().OnAddMode();
    const int type = typeOfCommand(command);
    if (IsAddMode()) {
        octaveType = type;
        return;
    }
    const std::vector<KE::COctave*> lines = SelectedOf<KE::COctave>();
    if (lines.empty()) return;
    // The lines respell the notes they cover: their measures are engraved again.
    for (KE::COctave* line : lines) MarkChangedMeasure(line->GetStartLocation().m_measure);
    RunMarkEdit(QStringLiteral("Change 8va Type"), [&] {
        for (KE::COctave* line : lines) line->Octave().SetOctaveKind(line->GetSongUndoManager(), type);
        return true;
    });
}

// The first selected object decides whether there is any mark at all. With an 8va first and a 15ma
// after it, 8va shows indeterminate and 15ma shows unchecked.
int COctaveTool::UpdateOctaveType(int command) const {
    const int type = typeOfCommand(command);
    if (IsAddMode()) return octaveType == type ? CToolMenu::kChecked : CToolMenu::kUnchecked;
    auto* first = dynamic_cast<KE::COctave*>(FirstSelected());
    if (!first || first->GetOctaveKind() != type) return CToolMenu::kUnchecked;
    for (KE::COctave* line : SelectedOf<KE::COctave>())
        if (line->GetOctaveKind() != type) return CToolMenu::kIndeterminate;
    return CToolMenu::kChecked;
}

bool COctaveTool::OnToolCommand(int id) {
    if (id >= CommandId::Octave8va && id <= CommandId::Octave15ma) {
        SetOctaveType(id);
        return true;
    }
    return CSpanningObjectTool::OnToolCommand(id);
}

bool COctaveTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    if (command >= CommandId::Octave8va && command <= CommandId::Octave15ma) {
        enabled = !IsPlaying();
        checked = UpdateOctaveType(command);
        return true;
    }
    return CSpanningObjectTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
