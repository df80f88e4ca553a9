#pragma once
// The edit tool for ornaments: trills, mordents, turns, tremolos and
// arpeggios. A click adds the current ornament to the chord there; in select
// mode the ornament commands convert selected notes into an ornament or
// switch selected signs between their two variants; other commands set
// ornament accidentals, delete ornaments with their performance and turn
// them back into written notes.
#include "app/shell/CommandId.h"
#include "app/tools/Tool.h"

namespace KE {
class COrnament;
}  // namespace KE

namespace CX {

class COrnamentTool : public CTool {
public:
    static constexpr int kAccidentalDialog = CommandId::OrnamentAccidentalDialog;

    explicit COrnamentTool(CToolMgr& manager);

    int currentOrnament = CommandId::OrnamentTrill;
    int noteValue = 60;
    int noteTuplet = 0;
    long PlayedNoteLength() const { return TicksOf(noteValue, 0, noteTuplet); }

    // The engine's ornament code of a command (0 when none) and its name in step names.
    static int CodeOf(int command);
    static QString NameOf(int command);
    static bool IsOrnamentCommand(int id) { return id >= CommandId::OrnamentFirst && id <= CommandId::OrnamentLast; }
    // The accidental code of commands NoteDoubleFlat..NoteRemoveAccidental, 0 for others.
    static int AccidentalCodeOf(int command);

    bool ConvertSelectedNotes(int command);
    bool ChangeSelectedVariant(int command);
    bool DeleteWithPerformance();
    // Shared with the grace-note tool.
    static bool SetAccidentalOfSelection(CTool& tool, int code);
    // The accidental dialog on the selected signs; a message when the first
    // selected object is no ornament sign (unless quiet).
    static bool EditAccidentalsOfSelection(CTool& tool, bool quiet);
    static bool ConvertToNormalNotes(CTool& tool);
    static bool TranscribeGraceNotes(CTool& tool);

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    void OnSelectModeCommand(bool& handled) override { handled = true; }
    int GetCommandId() const override { return CommandId::ToolOrnament; }
    bool IsCommand(int paletteCommand) const override { return paletteCommand == CommandId::ToolOrnament; }
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 1805; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void DeleteSelection() override;
    int GetPaletteToolbarId() const override { return 1748; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
};

}  // namespace CX
