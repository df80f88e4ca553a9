/*
 * Answers the pedal commands: it adds and restyles sustain-pedal marks and converts between marks
 * and controller events. The spanning-object tool beneath it works through the hooks given here,
 * while OnToolCommand and UpdateCmdUI take the pedal ids first and pass the rest down. pedalStyle
 * ties the palette to AddMark: SetPedalStyle stores it in add mode, and AddMark gives it to the
 * next mark. Turning a performance into marks needs the pedal graph on screen and a complete range
 * beforehand.
 */
#include "app/tools/PedalTool.h"

#include "app/shell/CantrixMainFrame.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolMenu.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/engrave/EngravePedal.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/EngravePedalLink.h"
#include "scrivel/symbols/Pedal.h"
#include "scrivel/symbols/SpanningEdits.h"

namespace CX {

namespace {

// The style lives on the engraved mark; the drawn one reads it.
void setStyle(KE::CPedal& pedal, int style) {
    // A mark of another class is left as it is. The pedal's own undo manager is passed in, so
    // callers need not hold one.
    if (auto* engraved = dynamic_cast<KE::CEngravePedal*>(&pedal.Pedal()))
        engraved->SetStyle(pedal.GetSongUndoManager(), style);
}

}  // namespace

const CRuntimeClass* CPedalTool::MarkClass() const { return &KE::CPedal::classCPedal; }

QString CPedalTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Pedal") : QStringLiteral("Pedal");
}

QString CPedalTool::MovePrefix(bool end) const {
    return end ? QStringLiteral("Move Cresc End to ") : QStringLiteral("Move Cresc Start to ");
}

std::vector<SToolMenuItem> CPedalTool::GetMenuItems() const {
    return {{CommandId::PedalEndNext, "Extend end to next measure\te + Right Arrow"},
            {CommandId::PedalEndPrevious, "Move end to previous measure\te + Left Arrow"},
            {CommandId::PedalStartPrevious, "Extend start to previous measure\ts + Left Arrow"},
            {CommandId::PedalStartNext, "Move start to next measure\ts + Right Arrow"},
            {0, nullptr},
            {CommandId::PedalShowGraph, "Pedal performance view graph\tg"},
            {CommandId::PedalCreatePerformance, "      create\tp"},
            {CommandId::PedalConvertToMarks, "      convert to pedal marks\tm"}};
}

const std::vector<STypedCommand>* CPedalTool::GetTypedCommands() const {
    // Static, because the caller gets a pointer that must outlive this call.
    static const std::vector<STypedCommand> table = {{"g", CommandId::PedalShowGraph},
                                                     {"p", CommandId::PedalCreatePerformance},
                                                     {"m", CommandId::PedalConvertToMarks}};
    return &table;
}

void CPedalTool::EditSelection() {
    ShowMessage(QStringLiteral("Drag the start or end handle of the pedal mark to change its length."));
}

KE::CSpanningObject* CPedalTool::AddMark(CCantrixView* /*view*/) {
    // The place comes from the tool's last hit test, so one must have succeeded before this runs.
    KE::CLocation at(HitMeasure(), HitSlice());
    // A mark already starting there refuses the add.
    KE::CPedal* pedal = KE::AddPedal(*Score(), HitTrack(), at, HitXOffset());
    // Style 0 is not written: the mark then keeps what AddPedal gave it. A refused add leaves the
    // pointer null and is passed back as null.
    if (pedal && pedalStyle != 0) setStyle(*pedal, pedalStyle);
    return pedal;
}

void CPedalTool::SetPedalStyle(int command) {
    // A style chosen with nothing selected is meant for the next mark, so the tool changes to add
    // mode first; the test below then sees add mode and stores the style.
    if (IsSelectMode() && SelectionCount() == 0) MouseModes().OnAddMode();
    const int style = command == CommandId::PedalBracket ? 0 : 1;
    if (IsAddMode()) {
        pedalStyle = style;
        return;
    }
    const std::vector<KE::CPedal*> pedals = SelectedOf<KE::CPedal>();
    if (pedals.empty()) return;
    for (KE::CPedal* p : pedals) MarkChangedMeasure(p->GetStartLocation().m_measure);
    RunMarkEdit(QStringLiteral("Change Pedal Mark Style"), [&] {
        for (KE::CPedal* p : pedals) setStyle(*p, style);
        return true;
    });
}

// The first selected pedal decides which button may light: with styles 0, 0, 1 the bracket button
// matches the first, meets the differing third and shows indeterminate, while the text button
// stays unchecked. With styles 0, 0 the bracket button is checked. In add mode the pending
// pedalStyle is shown instead.
int CPedalTool::UpdatePedalStyle(int command) const {
    const int style = command == CommandId::PedalBracket ? 0 : 1;
    if (IsAddMode()) return pedalStyle == style ? CToolMenu::kChecked : CToolMenu::kUnchecked;
    const std::vector<KE::CPedal*> pedals = SelectedOf<KE::CPedal>();
    if (pedals.empty() || pedals.front()->Pedal().GetPedalStyle() != style) return CToolMenu::kUnchecked;
    for (KE::CPedal* p : pedals)
        if (p->Pedal().GetPedalStyle() != style) return CToolMenu::kIndeterminate;
    return CToolMenu::kChecked;
}

bool CPedalTool::IsPedalGraphShown() const {
    CCantrixMainFrame* frame = Frame();
    if (!frame || !frame->IsGraphShown()) return false;
    int eventClass = 0, controller = 0;
    frame->GetGraphEventType(eventClass, controller);
    return eventClass == CCantrixMainFrame::kControlEvent && controller == KE::kSustainController;
}

void CPedalTool::ShowPedalGraph() {
    // Asked for only while it is not up; a repeated command just redraws the score.
    if (!IsPedalGraphShown()) Frame()->OnGraphType(CCantrixMainFrame::kGraphSustain);
    if (CCantrixView* view = ActiveView()) view->InvalidateScore();
}

bool CPedalTool::CreatePedalPerformance() {
    // Leaves before an edit is opened, so an empty selection makes no undo step.
    if (SelectedOf<KE::CPedal>().empty()) return false;
    // The spelling is the program's own: undo lists show it so.
    return RunMarkEdit(QStringLiteral("Create Perdal Performance"),
                       [&] { return KE::PedalsToControllers(*Score()) > 0; });
}

bool CPedalTool::ConvertPerformanceToMarks() {
    CCantrixView* view = ActiveView();
    // The range must be complete, since one still being chosen has no settled end to read below.
    if (!view || !IsPedalGraphShown() || view->Region().State != KE::CRangeSelectionEngine::kComplete) {
        ShowMessage(
            QStringLiteral("In order to use this command, turn on viewing of the pedal marks graph; and "
                           "select a range (see Range menu) of the song  for which you wish to convert the "
                           "pedal performance to pedal marks."));
        return false;
    }
    KE::CTrack *first = nullptr, *last = nullptr;
    KE::CLocation from, to;
    if (!view->GetSelectionRange(true, first, last, from, to)) return false;
    KE::CStaffArrangement* part = Song() ? Song()->GetCurrentStaffArrangement() : nullptr;
    if (!part || !part->GetStaves()) return false;
    MarkChangedMeasure(from.m_measure);
    return RunMarkEdit(QStringLiteral("Convert Pedal Performance to Marks"), [&] {
        int made = 0;
        // Staves are walked in the order of the arrangement, and the flag turns on at the first
        // selected track. With staves A, B, C, D and a range from B to C, A is passed over, B and
        // C are converted, and the loop ends before D.
        bool inside = false;
        for (KE::POSITION pos = part->GetStaves()->GetHeadPosition(); pos;) {
            KE::CStaffDescription* staff = part->GetStaves()->GetNext(pos);
            KE::CTrack* track = staff ? staff->GetTrack() : nullptr;
            if (track == first) inside = true;
            // Drum staves carry no pedal marks.
            if (inside && track && !track->IsConductor() && !track->IsDrumTrack())
                made += KE::ControllersToPedals(*Score(), track, from, to);
            // Tested after the conversion so that the last track is included, also when it is the
            // first one too.
            if (track == last) break;
        }
        return made > 0;
    });
}

bool CPedalTool::OnToolCommand(int id) {
    switch (id) {
    case CommandId::PedalBracket:
    case CommandId::PedalText:
        SetPedalStyle(id);
        return true;
    case CommandId::PedalShowGraph:
        ShowPedalGraph();
        return true;
    case CommandId::PedalCreatePerformance:
        // The result is dropped: the command counts as handled even when nothing was converted.
        CreatePedalPerformance();
        return true;
    case CommandId::PedalConvertToMarks:
        ConvertPerformanceToMarks();
        return true;
    default:
        return CSpanningObjectTool::OnToolCommand(id);
    }
}

bool CPedalTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    switch (command) {
    case CommandId::PedalBracket:
    case CommandId::PedalText:
        enabled = true;
        checked = UpdatePedalStyle(command);
        return true;
    case CommandId::PedalShowGraph:
        enabled = true;
        checked = IsPedalGraphShown() ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    case CommandId::PedalCreatePerformance:
        enabled = !IsPlaying() && !SelectedOf<KE::CPedal>().empty();
        return true;
    case CommandId::PedalConvertToMarks:
        // Stays enabled without graph or range; ConvertPerformanceToMarks then explains what is
        // needed.
        enabled = !IsPlaying();
        return true;
    default:
        return CSpanningObjectTool::UpdateCmdUI(command, enabled, checked);
    }
}

}  // namespace CX
