/*
 * Adds a bracket or brace at the staff clicked in add mode, and changes the type or group names of
 * brackets already selected. OnToolCommand decides by the mode: with a selection the command
 * changes it, otherwise the command is kept in typeCommand, which OnLButtonDown turns into a
 * bracket type. Each change runs inside RunEdit and ends by invalidating the layout of the whole
 * song.
 */
#include "app/tools/BracketTool.h"

#include "app/tools/BarToolDialogs.h"
#include "app/view/CantrixView.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {

bool CBracketTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back((&KE::CBracket::classCBracket));
    return false;
}

// The base class must accept the choice first. Only the flag '{' sets the type; with another flag
// the tool keeps the type it last had.
bool CBracketTool::OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) {
    if (!CTool::OnChosenFromPalette(command, toolbar, previousCommand, flag)) return false;
    if (flag == '{') typeCommand = CommandId::BracketBrace;
    return true;
}

// Answers with the first selected bracket, or null, whatever the palette command.
KE::COndrel* CBracketTool::AcceptsSelection(int /*paletteCommand*/) {
    std::vector<KE::CBracket*> brackets = Selected<KE::CBracket>();
    return brackets.empty() ? nullptr : brackets.front();
}

QString CBracketTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Bracket") : QStringLiteral("Bracket");
}

std::vector<SToolMenuItem> CBracketTool::GetMenuItems() const {
    return {{CommandId::ViewShowBrackets, "Show brackets\tqsbr"},
            {0, nullptr},
            {CommandId::BracketBracket, "Brac&ket\t["},
            {CommandId::BracketBrace, "Bra&ce\t{"},
            {0, nullptr},
            {CommandId::BracketGroupNames, "Instrument (group) name"}};
}

const std::vector<STypedCommand>* CBracketTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> table = {
        {"[", CommandId::BracketBracket}, {"{", CommandId::BracketBrace}, {"n", CommandId::BracketGroupNames}};
    return &table;
}

// The clicked place only picks the staff. The bracket itself goes into the list of the first
// measure on the score's first page, wherever on the pages the click fell.
bool CBracketTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view) return false;
    SHitOptions options;
    options.mode = KE::kFindEarlier;
    if (!HitTest(view, point, options)) return false;
    auto* staff = reinterpret_cast<KE::CStaff*>(HitStaff());
    KE::CTrack* track = HitTrack();
    if (track && track->IsConductor()) {
        // The conductor's staff takes no bracket: the staff below it does.
        KE::CSystem* system = staff ? staff->GetSystem() : nullptr;
        // Each step can come out null, as when no staff follows the conductor's; the track is then
        // null too and the click is not handled.
        staff = system ? system->GetStaffAfter(staff) : nullptr;
        track = staff ? staff->GetTrack() : nullptr;
    }
    if (!track) return false;
    KE::CScore* score = Score();
    KE::CSong* song = Song();
    const int type = BracketTypeOfCommand(typeCommand);
    score->ClearSelection(false);
    KE::CScorePage* first = score->GetPage(0);
    // A score without pages falls back to measure 0.
    const long measure = first ? first->GetFirstMeasure() : 0;
    return RunEdit(QStringLiteral("Add bracket or brace"), measure, [&] {
        KE::CUndoManager* undo = song->GetActiveUndoManager();
        // The active undo manager is fetched inside the edit and handed to both calls, so that the
        // bracket list and the new bracket are recorded in the same step.
        KE::CEngraveBracketList* list = KE::CEngraveBracketList::GetOfMeasure(undo, *song->GetConductor(), int(measure),
                                                                              true);
        if (!list || !list->AddBracket(undo, track, track, type, nullptr)) return false;
        score->InvalidateSongLayout();
        return true;
    });
}

// Sets the type on all selected brackets in one step; without a selection no step is opened.
bool CBracketTool::ChangeSelectedType(int type) {
    std::vector<KE::CBracket*> brackets = Selected<KE::CBracket>();
    if (brackets.empty()) return false;
    return RunEdit(QStringLiteral("Change Bracket Type"), 0, [&] {
        for (KE::CBracket* b : brackets) b->SetType(type);
        Score()->InvalidateSongLayout();
        return true;
    });
}

// Only the first selected bracket is edited. The dialog gets both names by reference and leaves
// the new ones in the same strings, so a cancelled dialog changes nothing in the score.
bool CBracketTool::EditGroupNames() {
    auto* bracket = FirstSelectedOf<KE::CBracket>();
    if (!bracket) return false;
    std::string full = bracket->GetLongGroupName();
    std::string abbreviated = bracket->GetShortGroupName();
    auto& dialog = CBarToolDialogs::Current().bracketNames;
    // The dialog is a replaceable hook and may be unset, which ends the command like a cancel.
    if (!dialog || !dialog(full, abbreviated)) return false;
    return RunEdit(QStringLiteral("Set Bracket Staff Group Name"), 0, [&] {
        bracket->SetGroupNames(full, abbreviated);
        Score()->InvalidateSongLayout();
        return true;
    });
}

bool CBracketTool::OnToolCommand(int id) {
    if (id >= CommandId::BracketFirst && id <= CommandId::BracketLast) {
        // This must come before the mode test: with nothing selected the tool moves to add mode,
        // so the command sets typeCommand instead of looking for brackets to change.
        EnterAddModeIfNothingSelected();
        if (IsSelectMode())
            ChangeSelectedType(BracketTypeOfCommand(id));
        else
            typeCommand = id;
        return true;
    }
    if (id == CommandId::BracketGroupNames) {
        EditGroupNames();
        return true;
    }
    return CTool::OnToolCommand(id);
}

bool CBracketTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    if (command >= CommandId::BracketFirst && command <= CommandId::BracketLast) {
        enabled = !IsPlaying();
        if (IsAddMode()) {
            checked = command == typeCommand ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        } else {
            // Each bracket's type is translated back to its command before the comparison, so the
            // check mark reflects the whole selection.
            checked = SelectionCheck<KE::CBracket, int>(
                Selected<KE::CBracket>(), command, [](KE::CBracket* b) { return BracketCommandOfType(b->GetType()); });
        }
        return true;
    }
    // Leaves `checked` untouched, since naming a group is an action and not a state.
    if (command == CommandId::BracketGroupNames) {
        enabled = SelectionCount() > 0 && !IsPlaying();
        return true;
    }
    return CTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
