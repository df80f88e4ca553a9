#pragma once
// The edit tool for articulation marks (staccato, accents, tenuto, bowings,
// harmonic, fermatas): a click adds the current mark to a chord (on a rest
// only a fermata); in select mode its commands toggle marks, move them
// between note head and stem end, and turn a note and its following rests
// into one staccato note.
#include "app/shell/CommandId.h"
#include "app/tools/Tool.h"

namespace KE {
class CChord;
}  // namespace KE

namespace CX {

class CAccentTool : public CTool {
public:
    static constexpr int kNoCode = 99;

    explicit CAccentTool(CToolMgr& manager);

    int currentCode = 3;
    int placement = 1;  // 1 at the note head, 0 at the stem end
    int staccatoReplaceMode = 0;

    // 1 every articulated selected chord carries the code, 2 some, 0 none.
    int SelectionCheckOf(int code) const;
    bool ToggleCode(int code);
    bool SetPlacement(int value);
    bool ReplaceWithStaccato();
    bool DeleteArticulations();

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolAccent; }
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 306; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void DeleteSelection() override;
    int GetPaletteToolbarId() const override { return 305; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

private:
    KE::CChord* ChordAtClick(CCantrixView* view, QPoint point);
};

}  // namespace CX
