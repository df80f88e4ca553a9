#pragma once
// Joins a score view to the application's services from outside the view:
// auto-save, the live-note listeners, the window's bars on focus, and the
// main toolbar's tempo, tempo-scale and volume controls. One bridge per view,
// a child of the view, so it goes when the view goes.
#include <QObject>
#include <functional>

#include "app/document/DocumentView.h"
#include "app/shell/AutoSaveClient.h"
#include "app/shell/LiveNoteReceiver.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"

namespace CX {

class CMainFrame;
class CQVDoc;
class CQVView;

class CViewShellBridge : public QObject,
                         public CAutoSaveClient,
                         public CMidiNoteOnOffIndicatorWnd,
                         public CDocumentView {
public:
    // The view's bridge, made on the first call.
    static CViewShellBridge* Attach(CQVView* view);
    static CViewShellBridge* Of(const CQVView* view);
    ~CViewShellBridge() override;

    CQVView* View() const { return m_view; }

    // ---- auto-save
    QString AutoSavePath() const override;
    bool SerializeForAutoSave(std::vector<std::uint8_t>& image) override;
    bool IsAutoSaveNeeded() const override;
    void ClearAutoSaveNeeded() override { m_autoSaveNeeded = false; }

    // ---- live notes
    void OnMidiNote(int direction, WPARAM port, int status, int channel, int key, int velocity) override;
    HWND GetListenerWindow() const override;
    // What the view does with a live note (until the view takes them itself).
    using NoteHandler = std::function<void(int direction, int status, int channel, int key, int velocity)>;
    void SetNoteHandler(NoteHandler handler) { m_noteHandler = std::move(handler); }

    // ---- document updates
    void OnUpdate(int hint, const CUpdateHintDoEngraving* engraving) override;
    void OnSongEdited() override { m_autoSaveNeeded = true; }

    // ---- main toolbar
    // The tempo in force where the view stands and the beat it counts in.
    bool GetTempo(int& microsPerQuarter, int& beatLength) const;
    // Points the main toolbar's tempo, scale and volume at this view and the sequencer.
    void ConnectToolBar();
    // Shows the score view's bars and takes over the toolbar.
    void OnFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CViewShellBridge(CQVView* view);
    CMainFrame* Frame() const;
    CQVDoc* Doc() const;

    CQVView* m_view;
    CLiveNoteReceiver m_receiver;
    NoteHandler m_noteHandler;
    bool m_autoSaveNeeded = false;
    bool m_joinedAutoSave = false;
};

}  // namespace CX
