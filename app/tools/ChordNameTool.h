#pragma once
// The chord-name tool: chord symbols typed in place above the system, Tab
// stepping on to the next beat so a progression is typed in one go, moving a
// symbol by a beat, changing its enharmonic spelling, and chords played on a
// MIDI keyboard named and written into the symbol being edited or selected.
#include <QPointer>
#include <QString>

#include <memory>

#include "app/shell/CommandId.h"
#include "app/tools/TextTool.h"
#include "app/view/CantrixView.h"
#include "platform/core/Clock.h"
#include "platform/core/Types.h"
#include "scrivel/chords/ChordKeyboardInput.h"
#include "scrivel/foundation/Location.h"

namespace KE {
class CChordName;
}  // namespace KE

namespace CX {

class CChordNameTool : public CTextTool {
public:
    static constexpr int kToolbar = 1717;
    static constexpr int kMenuId = 423;
    static constexpr int kChordPurpose = 14;
    static constexpr unsigned kAddChordNameId = 128;
    enum : int {
        kCmdShowChordNames = CommandId::ViewShowChordNames,
        kCmdChordDialog = CommandId::ChordDialog,
        kCmdRaiseSpelling = CommandId::ChordRaiseSpelling,
    };

    explicit CChordNameTool(CToolMgr& manager, const CClock& clock = CClock::System());
    ~CChordNameTool() override;

    // The beat after the location (before it, for previous), or the nearer
    // chord name standing between. False at the song's start.
    bool GetAdjacentChordPlace(const KE::CLocation& at, bool previous, KE::CLocation& place) const;
    // Tab / Shift+Tab: ends the editor and opens it on the chord name at the
    // adjacent place, made there when missing (adding and typing one step).
    bool MoveToAdjacentChord(CCantrixView* view, bool previous);
    // Moves the first selected chord name one beat; refused onto a chord name.
    bool ShiftChordName(bool right);
    bool ChangeEnharmonicSpelling(bool raise);
    // A live MIDI short message (status | data 1 << 8 | data 2 << 16).
    void OnNotifyMidiIn(DWORD message);
    // The clock that times the held keys (tests drive a manual one).
    void SetClock(const CClock& clock) { m_keyboard = KE::CChordKeyboardInput(clock); }
    const KE::CChordKeyboardInput& Keyboard() const { return m_keyboard; }

    // ---- CTextTool ----
    int EndTextEntry() override;
    void OnTextEditStarted(KE::COndrel* object) override;
    int GetFontPurpose() const override { return kChordPurpose; }
    bool ReusesObjectAtPlace() const override { return true; }
    unsigned GetAddEditId() const override { return kAddChordNameId; }
    bool AddAtPoint(CCantrixView* view, QPoint point) override;
    KE::COndrel* FindObjectAt(KE::CTrack* track, KE::COndrel* hit, const KE::CLocation& location) override;
    void GetTrackAndLocation(KE::COndrel* object, KE::CTrack*& track, KE::CLocation& location) const override;
    const CRuntimeClass* GetTextClass() const override;
    QString GetFontCaption() const override { return QStringLiteral("Select Font for Chord Name"); }
    bool OnEditorKey(CCantrixView* view, int key, Qt::KeyboardModifiers modifiers) override;

    // ---- CTool ----
    // While current, the tool hears the live notes of the view's MIDI input.
    void Activate() override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolChordName; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return kMenuId; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnEnterKey() override;
    void EditSelection() override;
    // An open chord builder follows the selected chord name.
    void OnSelectionChanged(bool playing) override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool IsPaletteCommand(int paletteCommand) const override { return paletteCommand == CommandId::ToolChordName; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

private:
    class CEscapeFilter;
    KE::CChordName* FirstSelectedChordName() const;
    // A chord name left empty when its editor ended goes: with its add step
    // when it was just added, else in its own step.
    void DropIfEmpty(const KE::CLocation& at);
    // A chord name's place on the conductor.
    static bool PlaceOf(KE::COndrel* object, KE::CLocation& at);
    // The drawn chord name at a place, after the layout caught up.
    KE::CChordName* DrawnAt(const KE::CLocation& at) const;
    bool IsIdleWithSelection() const;

    KE::CChordKeyboardInput m_keyboard;
    std::unique_ptr<CEscapeFilter> m_escapeFilter;
    // The view whose live notes reach the tool, and the token its handler
    // checks, as the view may outlive the tool.
    QPointer<CCantrixView> m_listenedView;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace CX
