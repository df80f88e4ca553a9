/*
 * Opens child windows for new songs: the template makes the view, the frame wraps it, and
 * MaximizeOnce runs last, so a failed open leaves the maximise flag for the next attempt.
 */
#include "app/shell/CantrixDocManager.h"

#include "app/shell/ChildFrame.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ShellView.h"

namespace CX {

CCantrixDocManager::CCantrixDocManager(CMainFrame* frame, SongTemplate songTemplate)
    : m_frame(frame), m_template(std::move(songTemplate)) {}

CChildFrame* CCantrixDocManager::OpenNew(bool buildSong) {
    if (!m_template || !m_frame) return nullptr;
    CShellView* view = m_template(buildSong);
    if (!view) return nullptr;
    return m_frame->AddChild(view);
}

void CCantrixDocManager::MaximizeOnce() {
    // The flag is cleared before the window is looked up, so it is used up even without an active
    // child.
    if (!m_maximizeNext) return;
    m_maximizeNext = false;
    if (CChildFrame* child = m_frame->ActiveChild()) child->showMaximized();
}

CChildFrame* CCantrixDocManager::OnFileNew() {
    CChildFrame* child = OpenNew(false);
    if (!child) return nullptr;
    m_frame->OnSelectMode();
    if (CShellView* view = child->View()) view->ReEngrave(10000);
    MaximizeOnce();
    return child;
}

CChildFrame* CCantrixDocManager::NewDocumentFromClipboard() {
    CChildFrame* child = OpenNew(true);
    if (child) MaximizeOnce();
    return child;
}

}  // namespace CX
