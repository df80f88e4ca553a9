#pragma once
// The graph tool: edits the song's value events (tempo, volume, pan, pitch
// bend, sustain pedal, any controller, pressure) as graphs drawn under the
// staves. A drag in add mode draws a curve, a sloped line, a constant value
// or erases; on the view's region the arrow keys shift and stretch the graph
// and the value commands set one value or a ramp.
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/CommandId.h"
#include "app/tools/NoObjectSelectedTool.h"
#include "app/tools/Tool.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/foundation/Location.h"

namespace KE {
class CEventStream;
class CMidiEvent;
class CStaff;
class CTrack;
class CUndoTransaction;
}  // namespace KE

namespace CX {

class CContinuousEventTool : public CTool {
public:
    // Graph kinds (command ids).
    static constexpr int kPitchBend = CommandId::GraphTypePitchBend, kPan = CommandId::GraphTypePan,
                         kVolume = CommandId::GraphTypeVolume, kTempo = CommandId::GraphTypeTempo,
                         kSustain = CommandId::GraphTypeSustainPedal, kController = CommandId::GraphTypeControllerType;
    // Draw modes.
    static constexpr int kLine = CommandId::GraphLine, kConstant = CommandId::GraphConstant,
                         kCurve = CommandId::GraphCurve, kErase = CommandId::GraphErase;
    // Region commands.
    static constexpr int kEraseRegion = CommandId::GraphEraseRegion;
    static constexpr int kNumericValue = CommandId::GraphNumericValue;

    // The graph's value events: class and key (controller number...).
    struct SEventType {
        const CRuntimeClass* cls = nullptr;
        int key = 0;
    };
    // The type's description, as the drawing reads it.
    struct STypeInfo {
        int minimum = 0, maximum = 127, defaultValue = 0, restValue = 0, step = 4, tickSpacing = 30;
        bool returnsToRest = false, isSwitch = false, eraseWritesRest = false;
        QString name;
    };
    // A point of a graph band.
    struct SGraphPoint {
        KE::CTrack* track = nullptr;
        KE::CStaff* staff = nullptr;
        int tick = 0;
        int value = 0;
    };

    explicit CContinuousEventTool(CToolMgr& manager);
    ~CContinuousEventTool() override;

    int Kind() const { return m_kind; }
    int DrawMode() const { return m_mode; }
    int Controller() const { return m_controller; }
    void SetController(int controller) { m_controller = controller; }
    bool IsDrawing() const { return m_drawing; }

    void SelectGraphKind(int kind);
    // The kind as from its palette button: its page shows and this tool is current.
    void ChooseGraphKind(int kind);
    void SetDrawMode(int mode);
    SEventType GetGraphEventType() const;
    // The display name of the current kind; empty for a controller the table lacks.
    QString GetGraphName() const;
    const STypeInfo& LoadTypeInfo();
    std::optional<SGraphPoint> FindGraphPoint(CCantrixView* view, QPoint devicePoint);
    void ShowValueStatus(int tick, int value);
    void ShowValueStatusAtCursor();
    // Ends a drag; whether one was running.
    bool EndDrawing();

    // Shifts or stretches the graph of the region's tracks by one step of the command.
    void ShiftOrStretch(const std::vector<KE::CTrack*>& tracks, const KE::CLocation& start, const KE::CLocation& end,
                        int command);
    void OnShiftStretchCommand(int command);
    void EnterNumericValue();
    void EditTempoGraphRange();
    // Deletes the shown graph's events in the view's region, as "Edit Clear".
    void EraseRegion();

    // ---- CTool ----
    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    void Activate() override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    int GetCommandId() const override { return m_kind; }
    bool IsCommand(int paletteCommand) const override;
    // A graph palette button chooses its kind.
    bool OnChosenFromPalette(int& command, int& toolbar, int previousCommand, int flag) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    bool WantsActivationWithoutSelection() const override;
    bool ClearsSelectionOnAddMode() const override { return m_kind != CommandId::GraphKeyPressure; }
    int GetMenuResourceId() const override { return 312; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnLButtonUp(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnMouseMove(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void DeleteSelection() override { EraseRegion(); }
    int GetPaletteToolbarId() const override;
    void OnPaletteKeyRepeat(int command) override;
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;
    void SaveUndoState(CViewUndoSnapshot& snapshot) override;
    void RestoreUndoState(CViewUndoSnapshot& snapshot) override;

private:
    void DrawSegment(CCantrixView* view, const SEventType& type, const SGraphPoint& point);
    // Each returns the event it put in, or null.
    KE::CMidiEvent* DrawCurveStep(const SEventType& type, int tick, int value);
    KE::CMidiEvent* DrawConstant(const SEventType& type, int tick, int value);
    KE::CMidiEvent* DrawLine(const SEventType& type, int tick, int value);
    void EraseRange(const SEventType& type, int tick);
    KE::CMidiEvent* InterpolateLine(KE::CTrack* track, const SEventType& type, int from, int to, int a, int b);
    void Widen(int tick, int value);
    // Removes the type's events in [first, last] but `keep`; whether any went.
    bool RemoveEvents(KE::CTrack* track, const SEventType& type, int first, int last, KE::CMidiEvent* keep);
    KE::CMidiEvent* Insert(KE::CTrack* track, const SEventType& type, int tick, int value);
    int ValueAt(KE::CTrack* track, const SEventType& type, int tick);
    int SelectedNotePitch() const;
    KE::CUndoManager* UndoManager() const;
    QString ModeUndoName();
    bool InRangeMode() const;

    int m_kind = CommandId::GraphTypeVolume;
    int m_mode = CommandId::GraphCurve;
    bool m_drawing = false;
    bool m_choosing = false;
    KE::CTrack* m_drawingTrack = nullptr;
    int m_previousTick = -1;
    bool m_pedalAbove = false;
    bool m_changed = false;
    int m_leftmost = INT_MAX, m_rightmost = -1;
    int m_valueAtLeftmost = 0, m_valueAtRightmost = 0;
    int m_restEventTick = -1;
    bool m_stepChanged = false;
    KE::CUndoTransaction* m_dragStep = nullptr;

    // The region of the last shift or stretch and its graph as it was then.
    std::vector<KE::CTrack*> m_regionTracks;
    KE::CLocation m_regionStart, m_regionEnd;
    struct SSavedTrack {
        std::unique_ptr<KE::CEventStream> events;
        int valueAtEnd = 0;
        bool eventAtEnd = false;
    };
    std::vector<SSavedTrack> m_saved;
    int m_stretchX = 0, m_shiftY = 0, m_shiftX = 0, m_stretchY = 0;

    STypeInfo m_info;
    bool m_startedAtRest = true;
    int m_controller = 1;
    // The controller row's text names the controller chosen.
    mutable std::string m_controllerItem;
};

}  // namespace CX
