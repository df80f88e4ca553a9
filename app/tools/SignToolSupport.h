#pragma once
// What the sign tools share: the selection as a list, the chord an object
// stands for, one named undo step around an engine edit (an engine error
// rolls it back and shows its message), and keys handed to the note tool
// with selected chords standing for their note heads.
#include <QString>

#include <functional>
#include <vector>

namespace KE {
class CChord;
class COndrel;
}  // namespace KE

namespace CX {

class CCantrixView;
class CTool;

namespace signtool {

std::vector<KE::COndrel*> SelectedObjects(const CTool& tool);
// The chord of a chord, rest (when allowed), note head or articulation; else null.
KE::CChord* ChordOf(KE::COndrel* object, bool allowRest);
// Runs the edit inside the tool's named step. The edit answers whether to
// keep the step; an engine error rolls it back and shows the engine's message.
// False when refused, rolled back or not kept.
bool RunStep(CTool& tool, const QString& name, const std::function<bool()>& edit, long measure = -1,
             unsigned commandId = 0);
// A key for the note tool while only chords and note heads are selected:
// the chords stand for their note heads meanwhile. False: not handled.
bool ForwardKeyToNoteTool(CTool& tool, CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl);
// A tool that chose among notes' signs hands the choice back to plain notes
// as it stops being current.
void ReturnChoiceToNotes(CTool& tool);

}  // namespace signtool
}  // namespace CX
