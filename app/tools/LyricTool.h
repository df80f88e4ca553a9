#pragma once
// The lyric tool: lyrics typed note by note under a staff. A click under a
// note adds a lyric and opens the in-place editor; Space or Tab moves on to
// the next note, Ctrl + minus splits a word with a hyphen and carries the
// second syllable on. One line per verse: the current verse is the line the
// caret edits. It also shifts, hides and reveals lyrics.
#include <QObject>
#include <QString>

#include <memory>

#include "app/shell/CommandId.h"
#include "app/tools/TextTool.h"
#include "scrivel/foundation/Location.h"

namespace KE {
class CLyric;
}  // namespace KE

namespace CX {

class CLyricTool : public CTextTool {
public:
    static constexpr int kToolbar = 1610;
    static constexpr int kMenuId = 1715;
    static constexpr int kLyricPurpose = 2;
    static constexpr unsigned kAddLyricId = 123;
    static constexpr int kNotePaletteToolbar = 128;
    enum : int {
        kCmdSpaceTip = CommandId::LyricSpaceTip,
        kCmdPreviousLyric = CommandId::LyricPrevious,
        kCmdLineBreakSlash = CommandId::LyricLineBreakSlash,
    };

    explicit CLyricTool(CToolMgr& manager);
    ~CLyricTool() override;

    int CurrentVerse() const { return m_verse; }
    // Ends the editor on the lyric and goes to the next (previous) note's
    // lyric, made when missing; with `edit` the editor opens on it.
    bool MoveToLyric(CCantrixView* view, KE::CLyric* lyric, bool previous, bool edit);
    void ChangeVerse(bool down);
    void TrimTrailingLineBreaks(KE::CLyric* lyric);
    bool ShiftSelectedLyrics(bool right);
    bool ShiftFollowingLyrics(bool right);
    // 0 none of the selected lyrics hidden, 1 all, 2 mixed.
    int GetHiddenState() const;
    bool ToggleHideSelected();
    bool ToggleRevealHidden();
    bool AlignWithNotes();
    void InsertHyphenBreak();
    // The caret stands at the end of a syllable typed on its line.
    bool CaretEndsSyllable();
    void InsertPageBreakSlash();
    void InsertLineBreakSlash();
    void ShowSpaceTip();

    // ---- CTextTool ----
    int EndTextEntry() override;
    int GetFontPurpose() const override { return kLyricPurpose; }
    int GetCaretLine() const override { return m_verse; }
    bool ReusesObjectAtPlace() const override { return true; }
    unsigned GetAddEditId() const override { return kAddLyricId; }
    bool AddAtPoint(CCantrixView* view, QPoint point) override;
    KE::COndrel* FindObjectAt(KE::CTrack* track, KE::COndrel* hit, const KE::CLocation& location) override;
    bool BeginTextChange(KE::COndrel* object, const QString& name, unsigned editId) override;
    void GetTrackAndLocation(KE::COndrel* object, KE::CTrack*& track, KE::CLocation& location) const override;
    const CRuntimeClass* GetTextClass() const override;
    QString GetFontCaption() const override { return QStringLiteral("Select Font for Lyric"); }
    bool OnEditorKey(CCantrixView* view, int key, Qt::KeyboardModifiers modifiers) override;
    bool IsLyricTool() const override { return true; }
    void OnTextEditStarted(KE::COndrel* object) override;

    // ---- CTool ----
    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    int GetCommandId() const override { return CommandId::ToolLyric; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    int GetMenuResourceId() const override { return kMenuId; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnEnterKey() override;
    void OnSelectionChanged(bool playing) override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool IsPaletteCommand(int paletteCommand) const override { return paletteCommand == CommandId::ToolLyric; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

private:
    class CHyphenKeyFilter;
    KE::CLyric* FirstSelectedLyric() const;
    // The drawn lyric of the track at a place, after the layout caught up.
    KE::CLyric* LyricAt(KE::CTrack* track, const KE::CLocation& at) const;
    // The caret's line in the editor (the verse being typed).
    int EditorCaretLine() const;
    bool ShiftLyrics(bool right, bool following);
    // Removes the lyric from the song inside the open step.
    void DeleteLyric(KE::CLyric* lyric);
    // A lyric left empty when its editor ended goes: with its "Add Lyric"
    // step when it was just added, else in its own step.
    void DropIfEmpty(KE::CTrack* track, const KE::CLocation& at);
    bool IsIdleWithSelection() const;

    int m_verse = 0;
    std::unique_ptr<CHyphenKeyFilter> m_hyphenFilter;
};

}  // namespace CX
