#pragma once
// The edit tool for rests: a click in add mode enters a rest of the entry
// value at the clicked place; in select mode its commands change value, dots,
// tuplet, voice and hiding of the selected rests.
#include "app/shell/CommandId.h"
#include "app/tools/Tool.h"

namespace KE {
class CLocation;
}  // namespace KE

namespace CX {

class CRestTool : public CTool {
public:
    static constexpr int kNoTuplet = CommandId::RestNoTuplet;

    explicit CRestTool(CToolMgr& manager);

    // Entry settings of new rests.
    int entryValue = 240;
    int entryDot = 0;
    int entryTuplet = 0;

    // What the selected rests are, recomputed on every selection change.
    struct SSummary {
        int value = 0, dots = 0, tuplet = 0;
        bool valueDiffers = false, dotsDiffer = false, tupletDiffers = false;
        bool hasValue[8] = {};  // 1920, 960 ... 15
        bool someDotted = false;
        bool hasTuplet[3] = {};  // none, triplet, quintuplet
        int count = 0;
    };
    const SSummary& Summary() const { return m_summary; }
    void ComputeSummary();
    // Ticks of a new rest from the entry settings.
    long EntryDuration() const;
    // Splits a rest's length into value, dots and tuplet (0 when not one).
    static void SplitRestLength(long ticks, int& value, int& dots, int& tuplet);

    enum class EChange { Value, Dots, Tuplet };
    // "Change Rest": all selected rests or none.
    bool ChangeSelectedRests(EChange change, int amount);
    // Inside an open step: false when the rest would cross the barline;
    // engine refusals raise.
    bool AddRestAt(KE::CTrack* track, const KE::CLocation& at, long duration, int tuplet, int voice);

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolRest; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return 1711; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void OnSelectionChanged(bool playing) override;
    int GetPaletteToolbarId() const override { return 1709; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    // The red rest a click would add, in add mode.
    QRect MeasureFeedback(CCantrixView* view, QPoint point) override;
    void PaintFeedback(CCantrixView* view, QPainter& painter) override;

    // The place a click enters a rest: the hit snapped to the note tool's step.
    bool HitLocation(CCantrixView* view, QPoint point, KE::CLocation& at);

private:
    bool Advance(bool next);
    // Where the add-mode ghost stands.
    KE::CTrack* m_ghostTrack = nullptr;
    long m_ghostMeasure = 0;
    long m_ghostTicks = 0;
    SSummary m_summary;
};

}  // namespace CX
