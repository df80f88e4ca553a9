#pragma once
// The instrument-sound-change tool: a click adds a change where it hits and
// opens the sound dialog at once (Cancel takes the change away again); a
// change at the very start also becomes the staff's own sound. Hovering over
// a change shows its bank and patch names.
#include "app/shell/CommandId.h"
#include "app/tools/TextTool.h"

namespace KE {
class CInstrumentSoundChange;
class CMidiDevice;
}  // namespace KE

namespace CX {

class CInstrumentSoundChangeTool : public CTextTool {
public:
    static constexpr int kMenuId = 1801;
    static constexpr int kToolbar = 1784;
    static constexpr int kSoundChangePurpose = 17;

    using CTextTool::CTextTool;

    // The first selected change, its staff and the staff's device (null when
    // the staff has none; with warn the user is told).
    KE::CInstrumentSoundChange* GetSelectedChange(KE::CTrack*& track, KE::CMidiDevice*& device, bool warn) const;
    // The sound dialog on the selected change; inside an open add the add's
    // step takes the result, else its own step. True on OK.
    bool EditSound(bool insideAdd);
    bool ShiftSoundChange(bool right);
    // The hover box's two lines for a change (Bank Select ... / Patch ...).
    static void DescribeSound(KE::CInstrumentSoundChange& change, KE::CMidiDevice* device, QString& first,
                              QString& second);

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolInstrumentSound; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    bool WantsTypedChars() const override;
    int GetMenuResourceId() const override { return kMenuId; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override { return nullptr; }
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnLButtonDblClk(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void EditSelection() override;
    void OnSelectionChanged(bool /*playing*/) override {}
    int GetPaletteToolbarId() const override { return kToolbar; }
    QRect MeasureFeedback(CCantrixView* view, QPoint point) override;
    void PaintFeedback(CCantrixView* view, QPainter& painter) override;
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    int GetFontPurpose() const override { return kSoundChangePurpose; }
    const CRuntimeClass* GetTextClass() const override;
    QString GetFontCaption() const override { return QStringLiteral("Select Font for Instrument Sound Change"); }

private:
    QString m_hoverFirst, m_hoverSecond;
};

}  // namespace CX
