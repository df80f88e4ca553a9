#pragma once
// The rebar tool: adjustment barlines placed where the real barlines (or
// beats) of a free performance fall, by clicks or by tapping Insert while
// the song plays; "Show adjusted score" rebuilds the measures at them and
// "Finalize" commits the result and removes them.
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/CommandId.h"
#include "app/tools/BarFamilyTool.h"

namespace KE {
class CAdjustmentBarline;
class CEngraveAdjustmentBarline;
}  // namespace KE

namespace CX {

class CAdjustmentBarlineTool : public CBarFamilyTool {
public:
    static constexpr int kToolbar = 1795;

    using CBarFamilyTool::CBarFamilyTool;
    ~CAdjustmentBarlineTool() override;

    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    void Activate() override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    int GetCommandId() const override { return CommandId::ToolRebar; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    bool WantsActivationWithoutSelection() const override;
    int GetMenuResourceId() const override { return 2044; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnLButtonDblClk(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void DeleteSelection() override;
    void EditSelection() override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    void PaintFeedback(CCantrixView* view, QPainter& painter) override;

    // What recording asks of playback; each unset slot uses the view's own.
    struct SPlayback {
        std::function<bool(long startTick, long endTick)> start;
        std::function<void()> stop;
        std::function<bool()> playing;
        // The song tick playing now, read from the sequencer under its lock.
        std::function<long()> tick;
    };
    SPlayback playback;

    bool beatMode = false;
    bool IsRecording() const { return m_recording; }

    bool AddAt(const KE::CLocation& target);
    bool StartRecording();
    // Stops a run: the recorded marks are applied inside the run's step.
    void StopRecording();
    // The playback of a run ended (by whoever stopped it).
    void OnPlaybackStopped();
    // Insert while recording: a recorded mark at the playback position.
    bool TapAtPlaybackPosition();
    bool ShowAdjusted();
    bool Finalize();
    bool DeleteAll();
    bool MakeEditable();
    bool SetMeter();
    bool SelectNeighbour(bool next);
    bool MoveToNote(bool next);
    bool MoveBy(long ticks);
    // The tapped marks drawn during a run, in page units.
    const std::vector<QRect>& TapMarks() const { return m_tapMarks; }

private:
    KE::CAdjustmentBarline* FirstAdjustment() const;
    // The adjustment pass (the measures rebuilt at the marks), in a step of
    // its own when asked.
    bool ApplyAdjustments(bool ownStep, bool recordedOnly);
    // A move to a note snaps to a measure start 15 ticks away; a nudge does not.
    bool MoveSelectedTo(const KE::CLocation& target, bool forward, bool snap);
    bool AverageAttack(const KE::CLocation& at, KE::CLocation& out) const;
    bool PlaybackRunning() const;
    void WatchPlayback();

    bool m_recording = false;
    bool m_recordingBeatMode = false;
    bool m_warningShown = false;
    int m_selectClicks = 0;
    std::vector<QRect> m_tapMarks;
    std::unique_ptr<QTimer> m_watch;
};

}  // namespace CX
