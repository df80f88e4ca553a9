#pragma once
// The text tool: free text placed anywhere on a page, and the base of every
// tool whose objects carry editable text (chord names, lyrics, page texts,
// sound changes, rehearsal marks, symbols). Text is typed in the view's
// in-place editor, which this tool opens on an object and closes again; the
// shared commands (font size steps, bold, italic, font dialog, mixed text,
// nudging and aligning) live here. Consecutive changes to one object join one
// undo step.
#include <QPointer>
#include <QString>

#include <memory>

#include "app/shell/CommandId.h"
#include "app/tools/BarFamilyTool.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/Location.h"

struct CRuntimeClass;

namespace KE {
class CMIText;
class COndrelPtr;
}  // namespace KE

namespace CX {

class CEditTextCtl;

class CTextTool : public CBarFamilyTool {
public:
    static constexpr int kToolbar = 1611;
    static constexpr int kMenuId = 2051;
    static constexpr int kFreeTextPurpose = 13;
    static constexpr unsigned kAddFreeTextId = 124;
    static constexpr unsigned kIncreaseSizeId = 131;
    static constexpr unsigned kDecreaseSizeId = 132;
    static constexpr unsigned kMoveFreeTextId = 406;
    enum : int {
        kCmdFontProperties = CommandId::TextFontProperties,
        kCmdBold = CommandId::TextBold,
        kCmdAlignTop = CommandId::TextAlignTop,
        kCmdMixedText = CommandId::TextMixedText,
        kCmdTypedHide = CommandId::LyricHideSelected,
        kCmdTypedShow = CommandId::LyricRevealHidden,
    };

    explicit CTextTool(CToolMgr& manager);
    ~CTextTool() override;

    // Font size steps in tenths of a point.
    static int LargerSize(int tenths);
    static int SmallerSize(int tenths);
    // Folds one object's value into a bold/italic state: -1 unset, 0 none, 1 all, 2 mixed.
    static int FoldState(int state, int value);

    // ---- operations subclasses override (defaults: the free-text tool's) ----
    // Ends the in-place editor and clears the selection; 1 when something was selected.
    virtual int EndTextEntry();
    virtual int GetFontPurpose() const { return kFreeTextPurpose; }
    // The text line in which the caret starts.
    virtual int GetCaretLine() const { return 0; }
    // 1: a click at a place holding the tool's object selects it instead of adding.
    virtual bool ReusesObjectAtPlace() const { return false; }
    virtual unsigned GetAddEditId() const { return kAddFreeTextId; }
    // Adds the tool's object at the click (device point) in its own undo step.
    virtual bool AddAtPoint(CCantrixView* view, QPoint point);
    // Makes the object at the remembered place (inside the add's step); its
    // handle becomes the edited object. Null: nothing made (the add rolls back).
    virtual KE::COndrel* CreateObject();
    // Select-mode click: opens the editor on the selected text under the point.
    virtual bool EditAtPoint(CCantrixView* view, QPoint point);
    virtual void OnTextEditStarted(KE::COndrel* /*object*/) {}
    // Opens or continues (same id, place and staff as the last) the step of a
    // change to a text object; the name gets a blank and the tool's name.
    virtual bool BeginTextChange(KE::COndrel* object, const QString& name, unsigned editId);
    virtual void GetTrackAndLocation(KE::COndrel* object, KE::CTrack*& track, KE::CLocation& location) const;
    // The tool's object at a place (for ReusesObjectAtPlace); null: none.
    virtual KE::COndrel* FindObjectAt(KE::CTrack* /*track*/, KE::COndrel* /*hit*/, const KE::CLocation& /*location*/) {
        return nullptr;
    }
    // States of the commands TextFirst..TextLast; true when answered.
    virtual bool UpdateTextCommandUI(int command, bool& enabled, int& checked) const;
    // The class "Font properties..." edits and the dialog's caption.
    virtual const CRuntimeClass* GetTextClass() const;
    virtual QString GetFontCaption() const { return QStringLiteral("Select Font for Free Text"); }
    // Keys the in-place editor hands on (Tab, Space and Ctrl+minus for
    // lyrics, Ctrl+arrows, Ctrl+M); true when handled.
    virtual bool OnEditorKey(CCantrixView* view, int key, Qt::KeyboardModifiers modifiers);
    // The lyric tool answers true (the editor then hands Space on).
    virtual bool IsLyricTool() const { return false; }
    // The margin (page units) the editor is widened by for a boxed object.
    virtual int GetEditorFrameMargin(KE::COndrel* object) const;
    // Keys the tool takes ahead of the window's shortcuts while it is current.
    virtual bool ClaimsKey(int key, Qt::KeyboardModifiers modifiers) const;

    // The text commands' Ctrl keys (B, I, F and the numeric pad's + and -):
    // the command a key gives, or 0.
    static int AcceleratorCommand(int key, Qt::KeyboardModifiers modifiers);
    // Runs a key's command when the command is enabled; true when the key is one.
    bool OnAcceleratorKey(int key, Qt::KeyboardModifiers modifiers);

    // ---- CTool ----
    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    void Activate() override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    bool HasOpenTextEdit() const override { return true; }
    int GetCommandId() const override { return CommandId::ToolText; }
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    bool WantsTypedChars() const override;
    int GetMenuResourceId() const override { return kMenuId; }
    std::vector<SToolMenuItem> GetMenuItems() const override;
    QString GetName(bool withAccelerator) const override;
    const std::vector<STypedCommand>* GetTypedCommands() const override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool OnLButtonDblClk(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    void DeleteSelection() override;
    void OnSelectionChanged(bool playing) override;
    void OnBeginObjectDrag() override;
    int GetPaletteToolbarId() const override { return kToolbar; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

    // ---- shared operations ----
    void UpdateBoldItalicState();
    int BoldState() const { return m_boldState; }
    int ItalicState() const { return m_italicState; }
    bool IncreaseFontSize();
    bool DecreaseFontSize();
    bool ToggleBold();
    bool ToggleItalic();
    // The font dialog for the selected objects of a class; true when it changed them.
    bool EditFontOfSelection(const CRuntimeClass* cls, int purpose, const QString& caption);
    bool EditMixedText();
    void EditDefaultFonts();
    bool AlignEdges(const QString& name, bool top);
    bool AlignTopEdges() { return AlignEdges(QStringLiteral("Align Top Edge of Page Text"), true); }
    bool AlignBottomEdges() { return AlignEdges(QStringLiteral("Align Bottom Edge of Page Text"), false); }
    // Arrow keys move the selected objects of the class by one device pixel;
    // a run of nudges on one selection is one step. False for other keys.
    bool NudgeSelection(CCantrixView* view, int key, const QString& name, unsigned editId, const CRuntimeClass* cls);
    // Called by the editor when editing ends: a new object left without
    // text takes its add step with it.
    void OnEditingEnded();
    void ForgetEditedObject();
    bool IsEditingText() const;
    void ForgetLastTransaction() {
        m_lastEditTrack = nullptr;
        m_lastChangeValid = false;
    }
    bool MixedTextEntry() const { return m_mixedTextEntry; }

    // ---- the in-place editor ----
    // The active view's editor while it edits, else null.
    CEditTextCtl* ActiveEditor() const;
    // Opens the view's editor on the object (linked to this tool): reopen
    // joins the score's last step, else a new "Edit <type>" step opens
    // (an open step is joined). The object becomes the edited object.
    bool StartEditor(CCantrixView* view, KE::COndrel* object, bool reopen, int line);
    // The view's editor, linked to this tool.
    CEditTextCtl& EditorFor(CCantrixView& view);
    // The object the editor edits (or that was just added), null when none.
    KE::COndrel* EditedObject() const;
    void SetEditedObject(KE::COndrel* object);

    // ---- the last text-change step ----
    const KE::CLocation& LastEditLocation() const { return m_lastEditLocation; }
    KE::CTrack* LastEditTrack() const { return m_lastEditTrack; }
    void SetLastEditPlace(KE::CTrack* track, const KE::CLocation& location) {
        m_lastEditTrack = track;
        m_lastEditLocation = location;
    }
    // The page point (page units) of the click that is adding an object.
    QPoint ClickPagePoint() const { return m_clickPage; }
    void SetClickPagePoint(QPoint point) { m_clickPage = point; }

    // The selected objects that carry text.
    std::vector<KE::COndrel*> SelectedTexts() const;
    // The selected objects of a class (or derived from it).
    std::vector<KE::COndrel*> SelectedOfClass(const CRuntimeClass* cls) const;
    // Height of "M" in the purpose's font, page units.
    long MeasureEm(int purpose) const;

private:
    class CAcceleratorFilter;

    // Selects the tool's objects within a 3 x 3 page-unit square at the click.
    KE::COndrel* SelectAtPoint(CCantrixView* view, QPoint point);
    bool ChangeFontSize(bool larger);
    // The song deletes the handles left in its list when it goes with its
    // view: the handles of a view closed since are let go of, never deleted.
    void LetGoOfHandlesOfClosedView();

    KE::CLocation m_lastEditLocation;
    KE::CTrack* m_lastEditTrack = nullptr;
    std::unique_ptr<KE::COndrelPtr> m_edited;
    // Objects without a handle class are held directly.
    KE::COndrel* m_editedRaw = nullptr;
    bool m_lastChangeValid = false;
    QPoint m_clickPage;
    int m_boldState = -1;
    int m_italicState = -1;
    bool m_mixedTextEntry = false;
    // The editor is open on an object this tool's last step added.
    bool m_editingNewObject = false;
    // The object the editor last ended on: Ctrl keys the editor hands on work on it.
    std::unique_ptr<KE::COndrelPtr> m_lastEdited;
    // The views whose scores the two handles point into (null: closed since,
    // when the flag says there was one).
    QPointer<CCantrixView> m_editedView;
    QPointer<CCantrixView> m_lastEditedView;
    bool m_editedInView = false;
    bool m_lastEditedInView = false;
    // The editor's link outlives no tool: its lambdas hold this weakly.
    std::shared_ptr<CTextTool*> m_alive;
    std::unique_ptr<CAcceleratorFilter> m_acceleratorFilter;
};

}  // namespace CX
