#pragma once
// What the application object and the engine's host requests need of the
// main window. The main frame implements it; until a frame is loaded the
// application answers every question as "nothing there".
#include <QString>
#include <QWidget>

namespace KE {
class CSong;
}

namespace CX {

class CMainFrameLink {
public:
    virtual ~CMainFrameLink() = default;

    virtual QWidget* GetWindow() = 0;
    // The song of the active document, or null.
    virtual KE::CSong* GetActiveSong() { return nullptr; }
    // The hidden-object-type mask of the active song's current part; false
    // without an active document.
    virtual bool GetActiveHiddenTypes(int& mask) {
        (void)mask;
        return false;
    }
    virtual int GetCurrentPaletteBarId() const { return 0; }
    // The edit tools' values; the defaults are the tools' own start values.
    virtual int GetNoteStepTicks() const { return 480; }
    virtual int GetEntryVoice() const { return 1; }
    virtual int GetOrnamentBaseTicks() const { return 480; }
    virtual int GetOrnamentTupletKind() const { return 0; }
    // The status bar: its text is empty or "Ready" while idle.
    virtual QString GetStatusText() const { return {}; }
    virtual void SetStatusText(const QString& text) { (void)text; }
    // A message that keeps its place in the status bar until it fades or is
    // dismissed: passing hints do not cover it.
    virtual void ShowStatusWarning(const QString& text) { SetStatusText(text); }
    // Every view that plays stops as its Stop command does.
    virtual void StopEveryPlayback() {}
    // Redraws every view of the active document after a rolled-back edit.
    virtual void RedrawActiveDocument() {}
    // The idle step for an active score view that shows no page yet.
    virtual void RefreshActiveViewWithoutPage() {}
    // The bars' updates that run when the program falls idle (the page pane).
    virtual void UpdateIdleControls() {}
    // Raises the window (restoring it when minimised) and gives it focus.
    virtual void Raise() {
        QWidget* w = GetWindow();
        if (!w) return;
        if (w->isMinimized()) w->showNormal();
        w->show();
        w->raise();
        w->activateWindow();
    }
    // Opens the file as a document; false (and the open message shown) on failure.
    virtual bool OpenDocumentFile(const QString& path) = 0;
};

}  // namespace CX
