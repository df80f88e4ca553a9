/*
 * Ties a score view to the undo history of its song. The constructor makes an undo object and an
 * edit cycle on top of this link, attaches the first to the song's undo manager and routes the
 * undo and redo keys to the second. The other methods read the view's state or pass changes on to
 * it.
 */
#include "app/view/ViewEditLink.h"

#include <QShortcut>

#include "app/shell/ShellDocument.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/EditTextCtl.h"
#include "app/view/QVView.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewUndoObject.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"

namespace CX {

// The cycle is built from *m_undoObject, so the class must declare m_undoObject before m_cycle.
// Without a song, nothing is attached here.
CViewEditLink::CViewEditLink(CQVView& view)
    : m_view(view),
      m_undoObject(std::make_unique<CViewUndoObject>(*this)),
      m_cycle(std::make_unique<CEditCycle>(*this, *m_undoObject)) {
    if (KE::CSong* song = m_view.GetSong()) m_undoObject->Attach(song->GetUndoManager());
    // Keys of the focused view only: every open song has its own undo history.
    auto key = [this](QKeySequence sequence, int command) {
        // The shortcut has two owners, the view as its parent and this pointer, so it must be
        // deleted here before the view deletes its children.
        auto shortcut = std::make_unique<QShortcut>(sequence, &m_view);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut.get(), &QShortcut::activated,
                         [this, command] { m_cycle->OnUndoRedoCommand(command); });
        return shortcut;
    };
    m_undoKey = key(QKeySequence(Qt::CTRL | Qt::Key_Z), CEditCycle::kUndoCommand);
    m_redoKey = key(QKeySequence(Qt::CTRL | Qt::Key_Y), CEditCycle::kRedoCommand);
}

// Defined where the included headers complete the held types, which unique_ptr needs to delete
// them.
CViewEditLink::~CViewEditLink() = default;

KE::CScore* CViewEditLink::EditScore() const { return m_view.GetScore(); }

KE::CSong* CViewEditLink::EditSong() const { return m_view.GetSong(); }

KE::CRangeSelectionEngine* CViewEditLink::RangeSelection() { return &m_view.Region(); }

bool CViewEditLink::IsPlaying() const { return m_view.IsPlaying(); }

long CViewEditLink::CurrentPageMeasure() const { return m_view.GetCurrentPageMeasure(); }

void CViewEditLink::SetCurrentPageMeasure(long measure) { m_view.SetCurrentPageMeasure(measure); }

// -1 stands for no current page.
long CViewEditLink::CurrentPageLastMeasure() const {
    const KE::CScorePage* page = m_view.GetCurrentPage();
    return page ? page->GetLastMeasure() : -1;
}

long CViewEditLink::SnapshotWord() const { return m_view.GetSnapshotWord(); }

void CViewEditLink::SetSnapshotWord(long word) { m_view.SetSnapshotWord(static_cast<int>(word)); }

void CViewEditLink::AfterUndoRedo(bool undone) {
    // The document updates every view of the song with the undo or redo hint;
    // a view without one refreshes itself.
    if (CShellDocument* document = m_view.Document())
        document->AfterUndoRedo(undone);
    else
        m_view.RefreshAfterUndoRedo(undone);
}

// False means either that no editor is open on this view or that CommitEdit() returned false.
bool CViewEditLink::CommitTextEditor() {
    CEditTextCtl* editor = CEditTextCtl::Find(m_view);
    return editor && editor->CommitEdit(true);
}

}  // namespace CX

namespace CX {

// A view that is not a CCantrixView has no track controls and counts as not showing them.
bool CViewEditLink::AreTrackControlsShown() const {
    auto* product = dynamic_cast<CCantrixView*>(&m_view);
    return product && product->TrackControls().IsShown();
}

// SetShown() also changes the program-wide value, so the effect reaches beyond this view; other
// kinds of view ignore the call.
void CViewEditLink::SetTrackControlsShown(bool shown) {
    if (auto* product = dynamic_cast<CCantrixView*>(&m_view)) product->TrackControls().SetShown(shown);
}

}  // namespace CX
