#pragma once
// Owns every edit tool, keeps the current one and answers which tool edits a
// selection and which tool belongs to a palette command. It also joins the
// tools to the frame: the frame asks it for the tool input goes to, the
// palette for the tool of a command, the view's undo for the tool to restore.
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/PaletteToolHost.h"
#include "app/view/ToolHost.h"

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QAction;

struct CRuntimeClass;

namespace KE {
class CScore;
class CSelectedOndrelList;
}  // namespace KE

namespace CX {

class CCantrixMainFrame;
class CCantrixView;
class CMouseModeMgr;
class CNoObjectSelectedTool;
class CPianoRollMgr;
class CTool;
class CToolInputRouter;

class CToolMgr : public CPaletteToolHost, public CToolHost {
public:
    // The kinds of tool, in creation order (30 tools; the second rest tool
    // stands in the list only).
    enum EKind {
        kGraph,
        kNote,
        kRest,
        kBeam,
        kTie,
        kNoObject,
        kKeySig,
        kClef,
        kLayout,
        kAccent,
        kGraceNote,
        kOrnament,
        kBarline,
        kAdjustmentBarline,
        kBracket,
        kChordName,
        kCrescendo,
        kPedal,
        kOctave,
        kShape,
        kSlur,
        kDynamicMark,
        kInstrumentSoundChange,
        kLyric,
        kMeter,
        kPageText,
        kRehearsalMark,
        kSecondRest,
        kText,
        kSymbol,
        kToolCount
    };

    // Makes the tool of a kind; an unset or null answer gets the kind's stand-in.
    using CToolFactory = std::function<std::unique_ptr<CTool>(EKind kind, CToolMgr& manager)>;

    // Note-selection filters.
    enum EFilter {
        kFilterNone,
        kFilterNotes,
        kFilterVoice,
        kFilterBeams,
        kFilterAccents,
        kFilterTies,
        kFilterOrnaments,
        kFilterGrace
    };

    // Creates the tools, the mouse-mode and piano-roll managers, and joins
    // them to the frame (its command chain, palette and tool routing).
    explicit CToolMgr(CCantrixMainFrame& frame, const CToolFactory& factory = {});
    ~CToolMgr() override;
    CToolMgr(const CToolMgr&) = delete;
    CToolMgr& operator=(const CToolMgr&) = delete;

    // A factory for the program's real tools; kinds it leaves get stand-ins.
    static void SetDefaultFactory(CToolFactory factory);

    CCantrixMainFrame& Frame() const { return m_frame; }
    CMouseModeMgr& MouseModes() const { return *m_modes; }
    CPianoRollMgr& PianoRoll() const { return *m_pianoRoll; }
    // The active score view of the frame, or null.
    CCantrixView* ActiveView() const;

    const std::vector<CTool*>& Tools() const { return m_list; }
    CTool* Tool(EKind kind) const { return m_list[kind]; }
    CTool* NoteTool() const { return m_list[kNote]; }
    CNoObjectSelectedTool* NoObjectTool() const { return m_noObject; }

    CTool* GetCurrentTool() const { return m_current; }
    CTool* GetActiveTool() const;
    // While one menu's rows take their states, the active tool and the size of
    // the selection (counted by a walk of it) are found once, not per row.
    class CStatePass {
    public:
        explicit CStatePass(const CToolMgr& tools) : m_tools(tools) {
            if (m_tools.m_pass.depth++ == 0) m_tools.m_pass.serial = ++m_tools.m_passSerial;
        }
        ~CStatePass() {
            if (--m_tools.m_pass.depth == 0) m_tools.m_pass = {};
        }
        CStatePass(const CStatePass&) = delete;
        CStatePass& operator=(const CStatePass&) = delete;

    private:
        const CToolMgr& m_tools;
    };
    // The score's count of selected objects (counted once in a state pass).
    int SelectionCountOf(KE::CScore* score) const;
    // Nonzero inside a state pass, another number in each: what a tool reads
    // of the selection for several rows is kept for that pass only.
    unsigned StatePassSerial() const { return m_pass.serial; }
    CTool* ChooseToolForSelection() const;
    CTool* FindToolForSelection(int paletteCommand) const;
    CTool* FindToolWantingActivation() const;
    CTool* FindToolByCommand(int paletteCommand) const;
    void SetCurrentByCommand(int paletteCommand);
    void SetCurrentTool(CTool* tool) { m_current = tool; }
    void SwitchToTool(CTool* tool);
    void Refresh();
    int SelectionCount() const;
    bool AnyNoteHeadSelected() const;
    void CollectSelectableClasses(std::vector<const CRuntimeClass*>& classes) const;
    // After any change of the selection: the tool chosen for it takes over.
    void NotifySelectionChanged();
    // In select mode the palette shows the page of the tool that took the
    // selection, unless it already shows one of that tool's pages.
    void ShowPalettePageOf(CTool* tool);

    bool SetNoteSelectionFilter(int paletteCommand);
    bool ReapplyNoteSelectionFilter();
    bool ClassifyNoteSelection();
    int NoteSelectionFilter() const { return m_filter; }
    void SetFilterMode(int mode) { m_filter = mode; }

    // Joins a score view: its input reaches the tools from now on.
    void AttachView(CCantrixView* view);
    // The view drags selected objects' handles for the tool that takes its
    // presses (the current tool); kept while a drag is under way.
    void MakeDragTool(CCantrixView* view, CTool* tool);

    // Puts the tool's menu into the menu bar after "Region", titled with its
    // name, in place of the one before.
    void InstallToolMenu(CTool* tool);
    QMenu* InstalledToolMenu() const { return m_toolMenu; }
    // The tool whose menu the bar shows: the tool input goes to, or the tool
    // behind the fallback tool (which has no menu of its own in the bar).
    CTool* MenuTool() const;
    // Brings the bar's tool menu in line with the menu tool and its face (a
    // tool's name and menu follow the mode and the selection); without a
    // score view there is none. Forced: built again even when it looks the same.
    void SyncToolMenu(bool force = false);
    // Shows a context menu (tests take it in place of showing).
    void ShowContextMenu(QMenu* menu, QPoint globalPoint);
    void SetContextMenuHook(std::function<void(QMenu*, QPoint)> hook) { m_contextHook = std::move(hook); }
    // Enables and checks a tool-menu item by the active tool and the managers.
    void UpdateCommandState(QAction* action) const;
    // A menu-bar item after the frame's own update: the tools' answer
    // overrides it where a tool (or the mouse modes, the piano roll) knows
    // the command; other items keep the frame's state.
    void UpdateMenuBarState(QAction* action) const;
    // Each popup of the frame's menu bar asks the tools too (once per popup).
    void HookMenuBar();

    // Tells the tool, once the running undo or redo is over, which step it changed.
    void QueueUndoNotice(CTool* tool, unsigned commandId);

    // Test tooling: the mouse mode, whether a timed message is up and the tool
    // that takes input, as lines "mode N", "timed 0|1", "palette TOOLBAR",
    // "current NAME" (the tool the palette made current) and "tool NAME".
    QStringList TestStateLines() const;

    // The key state of the key being routed (the shell's interface carries none).
    void SetKeyState(bool shift, bool ctrl, bool autoRepeat) {
        m_shift = shift, m_ctrl = ctrl, m_autoRepeat = autoRepeat;
    }
    bool ShiftDown() const { return m_shift; }
    bool CtrlDown() const { return m_ctrl; }
    bool AutoRepeat() const { return m_autoRepeat; }

    // ---- the palette's and the view undo's interfaces ----
    CEditTool* FindTool(int command) override;
    CEditTool* ToolForSelection(int command) override;
    void EnterAddMode(int command, int tool) override;
    void RefreshCurrentTool(CEditTool* tool) override;
    // The tool whose palette key, typed again, goes on to the next tool that
    // shares it: the current tool, even while the fallback tool takes an
    // empty selection. The note tool takes an empty selection itself, so its
    // key then chooses it anew and starts adding notes.
    CEditTool* CurrentTool() const override;
    CUndoableTool* ActiveTool() const override;
    CUndoableTool* DefaultTool() const override;
    void SetCurrentTool(CUndoableTool* tool) override;

private:
    CTool* findActiveTool() const;

    struct SStatePassCache {
        int depth = 0;
        unsigned serial = 0;
        bool toolKnown = false;
        CTool* tool = nullptr;
        KE::CScore* score = nullptr;
        int selected = -1;
    };
    mutable SStatePassCache m_pass;
    mutable unsigned m_passSerial = 0;
    CCantrixMainFrame& m_frame;
    // The frame may go first when its window is closed.
    QPointer<CCantrixMainFrame> m_frameAlive;
    std::vector<std::unique_ptr<CTool>> m_owned;
    std::vector<CTool*> m_list;
    CTool* m_current = nullptr;
    CTool* m_lastNotified = nullptr;
    int m_filter = kFilterNotes;
    CNoObjectSelectedTool* m_noObject = nullptr;
    std::unique_ptr<CMouseModeMgr> m_modes;
    std::unique_ptr<CPianoRollMgr> m_pianoRoll;
    std::vector<std::unique_ptr<CToolInputRouter>> m_routers;
    bool m_shift = false, m_ctrl = false, m_autoRepeat = false;
    QPointer<QMenu> m_toolMenu;
    // What the installed menu shows: its tool, menu and title.
    CTool* m_menuTool = nullptr;
    int m_menuId = 0;
    QString m_menuTitle;
    std::function<void(QMenu*, QPoint)> m_contextHook;
    // Queued calls and menu-bar hooks die with it, before the tools they would reach.
    std::unique_ptr<QObject> m_queue;
};

}  // namespace CX
