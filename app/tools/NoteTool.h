#pragma once
// The edit tool for notes. In an add mode it enters notes by click or by the
// keyboard's insertion point; in select mode it edits the selected notes:
// pitch, spelling, rhythm, voices and staves, as-performed timing (piano
// roll) and loudness. Its face (name, menu, palette toolbar) follows the
// palette: notes, grace notes, piano roll or loudness.
#include <memory>

#include "app/tools/NoteToolEdits.h"
#include "app/tools/NoteToolEntry.h"
#include "app/tools/Tool.h"

namespace CX {

class CNoteTool : public CTool {
public:
    static constexpr int kPaletteCommand = 33405;
    static constexpr int kAddNotesCommand = 42243;
    static constexpr int kVelocityCommand = 43952;
    static constexpr int kGraceToolbar = 1791;
    static constexpr int kEntryModeToolbar = 1790;
    static constexpr int kVelocityToolbar = 1787;

    explicit CNoteTool(CToolMgr& manager);
    ~CNoteTool() override;

    CNoteToolEntry& Entry();
    CNoteToolEdits& Edits();

    // ---- face ----
    bool IsGraceEntry() const;
    QString GetName(bool withAccelerator) const override;
    int GetMenuResourceId() const override;
    std::vector<SToolMenuItem> GetMenuItems() const override;
    int GetPaletteToolbarId() const override;
    int GetCommandId() const override { return kPaletteCommand; }
    bool IsCommand(int paletteCommand) const override;
    bool IsPaletteCommand(int paletteCommand) const override;
    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    bool WantsActivationWithoutSelection() const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    QString GetMoveActionName() const override { return QStringLiteral("Change Pitch"); }

    // ---- input ----
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    void DeleteSelection() override;
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    void OnSelectionChanged(bool playing) override;
    void OnUndoStateChanged(unsigned undoId) override;

    // The selected notes' span becomes the view's range; nothing stays selected.
    void ConvertSelectionToRegion();
    // The status text of the current face (piano roll, loudness, or none).
    QString StatusText() const;
    void UpdateStatusText();

    int lastPaletteCommand = kAddNotesCommand;
    // Keys: the timing step by a key (1 tick, 15 while it repeats).
    static int KeyStep(bool autoRepeat) { return autoRepeat ? 15 : 1; }

private:
    bool Sync() const;
    void ShowStatus(const QString& text, bool timed) const;
    bool OnTimingCommand(int id);
    bool OnVelocityCommand(int id);
    bool OnPitchCommand(int id);
    bool OnRhythmCommand(int id);
    bool OnTypedNumberCommand(int id);
    bool Navigate(int id);

    std::unique_ptr<CNoteToolEntry> m_entry;
    std::unique_ptr<CNoteToolEdits> m_edits;
};

}  // namespace CX
