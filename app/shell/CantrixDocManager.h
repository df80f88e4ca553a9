#pragma once

#include <functional>

namespace CX {

class CChildFrame;
class CMainFrame;
class CShellView;

// Starts new songs the program's way: the song template makes the document
// and its view, the frame gets a child window for it, and the first new
// window of a run opens maximised.
class CCantrixDocManager {
public:
    // The song template's open without a path: makes a document and its view
    // (build-song flag as given); null when that failed (the template reports it).
    using SongTemplate = std::function<CShellView*(bool buildSong)>;

    CCantrixDocManager(CMainFrame* frame, SongTemplate songTemplate);

    // Set by the application when it creates the manager.
    void SetMaximizeNext(bool on) { m_maximizeNext = on; }
    bool MaximizeNext() const { return m_maximizeNext; }

    CChildFrame* OnFileNew();
    CChildFrame* NewDocumentFromClipboard();

private:
    CChildFrame* OpenNew(bool buildSong);
    void MaximizeOnce();

    CMainFrame* m_frame;
    SongTemplate m_template;
    bool m_maximizeNext = false;
};

}  // namespace CX
