#pragma once

#include <QChar>
#include <array>

#include "app/shell/CommandId.h"
#include "app/shell/CommandTarget.h"

namespace CX {

class CEditTool;
class CMainFrame;
class CPaletteToolHost;
class CThreeLevelPalette;

// Turns a palette command, a typed key or another part's request into a
// switch of the current edit tool, and keeps the palette showing it.
class CPaletteMgr : public CCommandTarget {
public:
    static constexpr const char* kPlaybackRefusal = "Cannot switch to page layout during playback";
    static constexpr int kNoteTool = 128;
    static constexpr int kPageTextTool = 1609;
    static constexpr int kPageLayoutTool = 1785;
    static constexpr int kLayoutPageTextTool = 1882;
    static constexpr int kKeyCount = 70;

    // One record of the key-to-tool table.
    struct CKeyEntry {
        int key;
        int ctrl;
        int command;
        int tool;
        int kind;  // 2: chosen from anywhere; 0: only through the context rule
        int fallback;
        int context;
        int partner;
        int reserved;
        int typedChar;
        int noObject;
    };

    explicit CPaletteMgr(CMainFrame* frame);

    // Puts the manager into the frame's command chain and key routes.
    void Install();
    void SetPalette(CThreeLevelPalette* palette) { m_palette = palette; }
    void SetToolHost(CPaletteToolHost* host) { m_tools = host; }

    // Palette commands (PaletteRangeFirst..PaletteRangeLast) with a record switch to their tool.
    bool OnCommand(int id) override;
    bool SwitchCommand(int tool, int command = 0, int typedChar = 0);
    // Records the tool as current without asking any tool.
    void SetCurrentCommand(int tool);
    int CurrentTool() const { return m_currentTool; }
    int CurrentContext() const { return m_currentContext; }
    int LastAddModeTool() const { return m_lastAddModeTool; }
    // The command of the current tool; 0 when it has no record.
    int GetCurrentCommand() const { return GetCommandForTool(m_currentTool); }

    static const std::array<CKeyEntry, kKeyCount>& KeyTable();
    static int GetToolIdForCommand(int command);
    static int GetCommandForTool(int tool);
    static int GetContextForTool(int tool);
    static bool IsKeptByFallbackTool(int tool);
    static bool HasNoObject(int tool);
    static int FindToolRecord(int tool);

    // Characters the current tool declined (only without Ctrl), and keys
    // with Ctrl held. Both answer whether the key was consumed.
    bool OnChar(QChar c, bool ctrl);
    bool OnKeyDown(int key, bool shift, bool ctrl);
    bool OnTypedKey(int key, bool shift, bool ctrl);

private:
    bool PrepareViewForTool(int tool);
    bool ActivateTool(int command, int tool, int oldTool, int typedChar);
    void NotifyLayoutToolChange(int oldTool);
    bool SwitchTo(const CKeyEntry& e) { return SwitchCommand(e.tool, e.command, e.typedChar); }
    CEditTool* FindToolForSelection(int command, int tool) const;

    CMainFrame* m_frame;
    CThreeLevelPalette* m_palette = nullptr;
    CPaletteToolHost* m_tools = nullptr;
    int m_currentTool = kNoteTool;
    int m_currentContext = kNoteTool;
    int m_keyChar = 0;
    int m_lastAddModeTool = kNoteTool;
};

}  // namespace CX
