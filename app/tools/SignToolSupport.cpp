/*
 * Helpers the sign tools build their commands on. They read the selection through the tool's
 * score, wrap engine edits in one undo step, and pass keys or the palette choice on to the note
 * tool found through the tool manager.
 */
#include "app/tools/SignToolSupport.h"

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/tools/NoteTool.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"

namespace CX::signtool {

std::vector<KE::COndrel*> SelectedObjects(const CTool& tool) {
    std::vector<KE::COndrel*> objects;
    KE::CScore* score = tool.Score();
    if (!score) return objects;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) objects.push_back(o);
    return objects;
}

KE::CChord* ChordOf(KE::COndrel* object, bool allowRest) {
    if (auto* articulation = dynamic_cast<KE::CArticulation*>(object)) {
        KE::CChord* chord = articulation->GetChord();
        // An articulation on a rest gives null unless rests are allowed, the same rule the lookup
        // below gets through its argument.
        return chord && (allowRest || !chord->IsRest()) ? chord : nullptr;
    }
    return KE::CChord::GetChordOf(object, allowRest);
}

bool RunStep(CTool& tool, const QString& name, const std::function<bool()>& edit, long measure, unsigned commandId) {
    // Clears an earlier failure first, so that a message shown below belongs to this edit.
    KE::SetLastEngineError(0, nullptr, nullptr);
    if (!tool.BeginToolEdit(name, commandId, true)) return false;
    bool keep = false;
    bool failed = false;
    try {
        keep = edit();
    } catch (const KE::COndrelException&) {
        failed = true;
    }
    // The step is closed before the message opens, so the score is already rolled back while the
    // user reads it. An edit that answers false is dropped silently.
    if (!keep || failed) {
        tool.EndToolEdit(false);
        if (failed) tool.Frame()->ShowEngineMessage();
        return false;
    }
    return tool.EndToolEdit(true, measure);
}

bool ForwardKeyToNoteTool(CTool& tool, CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    CTool* note = tool.Manager().NoteTool();
    KE::CScore* score = tool.Score();
    // Comparing with the tool itself keeps the note tool from forwarding a key to itself without
    // end.
    if (!note || note == &tool || !score || !score->GetSelection() || !tool.AllSelectedAreNotes()) return false;
    KE::CSelectedOndrelList& selection = *score->GetSelection();
    bool hadChords = false;
    for (KE::COndrel* o : SelectedObjects(tool)) hadChords = hadChords || dynamic_cast<KE::CChord*>(o) != nullptr;
    if (hadChords) selection.SwapChordsAndNoteHeads(false);
    const bool handled = note->OnKeyDown(view, key, autoRepeat, shift, ctrl);
    // The selection is fetched again because the key may have removed it; chords return only if
    // some were swapped before.
    if (hadChords && score->GetSelection()) score->GetSelection()->SwapChordsAndNoteHeads(true);
    return handled;
}

void ReturnChoiceToNotes(CTool& tool) {
    tool.Manager().SetFilterMode(CToolMgr::kFilterNotes);
    if (auto* note = dynamic_cast<CNoteTool*>(tool.Manager().NoteTool()))
        note->lastPaletteCommand = CommandId::PaletteAddNotes;
}

}  // namespace CX::signtool
