/*
 * Supplies the hairpin-specific parts of the spanning-object tool: the mark class, how a click
 * creates a hairpin, and the menu, typed keys and captions. The kind field decides what the next
 * added hairpin becomes. SetKind writes that field in add mode and otherwise converts the selected
 * hairpins in one edit, while UpdateKind reads the same state back for the menu checks. Commands
 * not handled here go on to CSpanningObjectTool.
 */
#include "app/tools/HairpinTool.h"

#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolMenu.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Crescendo.h"
#include "scrivel/symbols/EngraveCrescendoLink.h"
#include "scrivel/symbols/SpanningEdits.h"

namespace CX {

const CRuntimeClass* CCrescendoTool::MarkClass() const { return &KE::CCrescendo::classCCrescendo; }

QString CCrescendoTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Hairpin") : QStringLiteral("Hairpin");
}

QString CCrescendoTool::MovePrefix(bool end) const {
    return end ? QStringLiteral("Move Cresc End to ") : QStringLiteral("Move Cresc Start to ");
}

std::vector<SToolMenuItem> CCrescendoTool::GetMenuItems() const {
    return {{CommandId::HairpinCrescendo, "Crescendo\t<"},
            {CommandId::HairpinDecrescendo, "Decrescendo\t>"},
            {0, nullptr},
            {CommandId::HairpinCenter, "Center vertically\tc"},
            {0, nullptr},
            {CommandId::HairpinEndNext, "Extend end to next measure\te + Right Arrow"},
            {CommandId::HairpinEndPrevious, "Move end to previous measure\te + Left Arrow"},
            {CommandId::HairpinStartPrevious, "Extend start to previous measure\ts + Left Arrow"},
            {CommandId::HairpinStartNext, "Move start to next measure\ts + Right Arrow"},
            {0, nullptr},
            {CommandId::ToolDelete, "&Delete\tDel"}};
}

const std::vector<STypedCommand>* CCrescendoTool::GetTypedCommands() const {
    // Static because the caller gets a pointer to the table, which must outlive this call.
    static const std::vector<STypedCommand> table = {
        {"<", CommandId::HairpinCrescendo}, {">", CommandId::HairpinDecrescendo}, {"c", CommandId::HairpinCenter}};
    return &table;
}

// The palette entry's flag picks the kind: '>' gives a decrescendo, and any other value resets to
// a crescendo, even if a decrescendo was chosen before.
bool CCrescendoTool::OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) {
    const bool answer = CTool::OnChosenFromPalette(command, toolbar, previousCommand, flag);
    kind = flag == '>' ? CommandId::HairpinDecrescendo : CommandId::HairpinCrescendo;
    return answer;
}

// Creates the hairpin at the last hit position and turns it into a decrescendo only when kind asks
// for one, recording that change with the song's undo manager. Returns null when AddHairpin made
// nothing.
KE::CSpanningObject* CCrescendoTool::AddMark(CCantrixView* /*view*/) {
    KE::CLocation at(HitMeasure(), HitSlice());
    KE::CCrescendo* hairpin = KE::AddHairpin(*Score(), HitTrack(), at, HitYInStaff(), HitXOffset());
    if (hairpin && kind == CommandId::HairpinDecrescendo)
        hairpin->Hairpin().SetDiminuendo(hairpin->GetSongUndoManager(), true);
    return hairpin;
}

long CCrescendoTool::AddedHandle(KE::CSpanningObject* /*mark*/) const {
    // The open end: a crescendo's end, a decrescendo's start.
    return 1;
}

void CCrescendoTool::OnAddDragFinished() {
    // The new hairpin's narrow end comes level with its open end.
    for (KE::CCrescendo* hairpin : SelectedOf<KE::CCrescendo>()) hairpin->LevelHairpin();
}

// With nothing selected in select mode this first asks for add mode, so the command then sets the
// kind of the next hairpin instead of doing nothing. The mode is tested again afterwards for that
// reason. With a selection, the selected hairpins change and kind stays as it was.
void CCrescendoTool::SetKind(int command) {
    if (IsSelectMode() && SelectionCount() == 0) MouseModes().OnAddMode();
    if (IsAddMode()) {
        kind = command;
        return;
    }
    const std::vector<KE::CCrescendo*> hairpins = SelectedOf<KE::CCrescendo>();
    if (hairpins.empty()) return;
    for (KE::CCrescendo* h : hairpins) MarkChangedMeasure(h->GetStartLocation().m_measure);
    RunMarkEdit(QStringLiteral("Change Cresc or Decresc"), [&] {
        for (KE::CCrescendo* h : hairpins)
            h->Hairpin().SetDiminuendo(h->GetSongUndoManager(), command == CommandId::HairpinDecrescendo);
        return true;
    });
}

// In add mode the check follows kind. Otherwise the first selected object decides: with a
// crescendo selected first and a decrescendo second, the crescendo command shows indeterminate and
// the decrescendo command shows unchecked.
int CCrescendoTool::UpdateKind(int command) const {
    if (IsAddMode()) return kind == command ? CToolMenu::kChecked : CToolMenu::kUnchecked;
    const std::vector<KE::CCrescendo*> hairpins = SelectedOf<KE::CCrescendo>();
    // Null when nothing is selected or the first selected object is not a hairpin; both cases
    // leave the command unchecked.
    auto* first = dynamic_cast<KE::CCrescendo*>(FirstSelected());
    const bool wantDecrescendo = command == CommandId::HairpinDecrescendo;
    if (!first || first->Hairpin().IsDiminuendo() != wantDecrescendo) return CToolMenu::kUnchecked;
    for (KE::CCrescendo* h : hairpins)
        if (h->Hairpin().IsDiminuendo() != wantDecrescendo) return CToolMenu::kIndeterminate;
    return CToolMenu::kChecked;
}

// Levels the selected hairpins with the same call that finishes an add drag, here as a named edit
// of its own. Returns false without starting an edit when no hairpin is selected.
bool CCrescendoTool::CenterVertically() {
    const std::vector<KE::CCrescendo*> hairpins = SelectedOf<KE::CCrescendo>();
    if (hairpins.empty()) return false;
    for (KE::CCrescendo* h : hairpins) MarkChangedMeasure(h->GetStartLocation().m_measure);
    return RunMarkEdit(QStringLiteral("Center Hairpin Cresc"), [&] {
        for (KE::CCrescendo* h : hairpins) h->LevelHairpin();
        return true;
    });
}

bool CCrescendoTool::OnToolCommand(int id) {
    switch (id) {
    case CommandId::HairpinCrescendo:
    case CommandId::HairpinDecrescendo:
        SetKind(id);
        return true;
    case CommandId::HairpinCenter:
        CenterVertically();
        return true;
    default:
        return CSpanningObjectTool::OnToolCommand(id);
    }
}

bool CCrescendoTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    switch (command) {
    case CommandId::HairpinCrescendo:
    case CommandId::HairpinDecrescendo:
        // Needs no selection, because SetKind turns to add mode when nothing is selected. Centring
        // below has nothing to act on without a selected hairpin, so it is disabled then.
        enabled = !IsPlaying();
        checked = UpdateKind(command);
        return true;
    case CommandId::HairpinCenter:
        enabled = !IsPlaying() && !SelectedOf<KE::CCrescendo>().empty();
        return true;
    default:
        return CSpanningObjectTool::UpdateCmdUI(command, enabled, checked);
    }
}

}  // namespace CX
