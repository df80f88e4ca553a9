#pragma once
// The meter tool: the time signature of a run of measures through the meter
// dialog, and scaling every note value of the song into a new document.
#include "app/shell/CommandId.h"
#include "app/tools/BarFamilyTool.h"

namespace CX {

class CMeterTool : public CBarFamilyTool {
public:
    static constexpr int kToolbar = 313;

    using CBarFamilyTool::CBarFamilyTool;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolMeter; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 305; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

    // Opens the meter dialog on measures from..to (to -1: the run that keeps
    // the meter of `from`) and applies its answer.
    bool SetTimeSignature(long from, long to);
    // Writes the song with scaled note values to a private temporary file and
    // opens it as a new document; the open song stays as it was. The path
    // written comes back (empty on failure).
    QString ScaleMeter();
    // The song title as one safe file-name component.
    static QString SafeFileComponent(const QString& title);
};

}  // namespace CX
