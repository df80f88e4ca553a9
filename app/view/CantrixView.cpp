#include "app/view/CantrixView.h"

#include <QTimer>

#include "app/document/DocumentTemplates.h"
#include "app/document/QVDoc.h"
#include "app/shell/StandInMainFrame.h"
#include "app/view/EditCycle.h"
#include "app/view/PrintCommands.h"
#include "app/view/ViewEditLink.h"

namespace CX {

CCantrixView::CCantrixView(CShellDocument* document, KE::CSong* song, QWidget* parent)
    : CQVView(document, song, parent) {}

CCantrixView::CCantrixView(std::unique_ptr<CQVDoc> document, QWidget* parent)
    : CQVView(document.get(), document ? document->GetSong() : nullptr, parent), m_ownedDocument(std::move(document)) {
    if (m_ownedDocument) m_ownedDocument->AddView(this);
}

CCantrixView::~CCantrixView() {
    // The edit cycle and the page tree go before the song they point into.
    m_editLink.reset();
    if (m_ownedDocument) m_ownedDocument->RemoveView(this);
    ReleaseScore();
}

bool CCantrixView::OnCommand(int id) {
    // Undo and redo go through the edit cycle, which stops the layout worker
    // first and brings the view's page, selection and tool back with the song.
    if (m_editLink && m_editLink->Cycle().OnUndoRedoCommand(id)) return true;
    if (CPrintCommands::OnCommand(*this, id)) return true;
    return CQVView::OnCommand(id);
}

bool CCantrixView::BeginEdit(const QString& name, bool refuseWhilePlaying) {
    if (!m_editLink) return CQVView::BeginEdit(name, refuseWhilePlaying);
    return m_editLink->Cycle().BeginEdit(name.toStdString(), 0, refuseWhilePlaying) != 0;
}

void CCantrixView::EndEdit(bool commit) {
    if (!m_editLink) return CQVView::EndEdit(commit);
    if (commit)
        m_editLink->Cycle().EndEdit(-1, true);
    else
        m_editLink->Cycle().AbortEdit();
}

void CCantrixView::JoinEditCycle() {
    if (!m_editLink && GetSong() && GetScore()) m_editLink = std::make_unique<CViewEditLink>(*this);
}

void CCantrixView::RegisterDocumentTemplate() {
    CStandInMainFrame::SetDocumentTemplate([](const QString& path) -> CShellView* {
        std::unique_ptr<CQVDoc> document = CDocumentTemplates::OpenDocument(path);
        if (!document) return nullptr;
        auto* view = new CCantrixView(std::move(document));
        // The first layout runs once the frame has sized the view; the edit
        // cycle joins after it.
        QTimer::singleShot(0, view, [view] {
            if (view->SafeInitialUpdate()) view->JoinEditCycle();
        });
        return view;
    });
}

}  // namespace CX
