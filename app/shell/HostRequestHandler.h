#pragma once
// The one object that answers the engine's host requests. The engine's
// callback forwards to the handler registered at start; at exit the
// callback is cleared, so the engine asks nobody.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/ProgressDlg.h"
#include "scrivel/foundation/EngineResult.h"

namespace KE {
class CPageOptions;
class CSong;
class COndrelDC;
}  // namespace KE

namespace CX {

class CMainFrameLink;

// Request 4: read and transcribe a MIDI file into a song of no document.
struct SHostMidiImport {
    std::string path;
    KE::COndrelDC* dc = nullptr;
    std::unique_ptr<KE::CSong>* song = nullptr;  // null on failure
};

class CHostRequestHandler {
public:
    // Reads and transcribes a MIDI file into a song of no document, quietly;
    // the song is null on failure and the result says why.
    using MidiSongReader = std::function<KE::CEngineResult(const std::string& path, std::unique_ptr<KE::CSong>& song)>;

    // The product's name in the version text.
    static constexpr const char* kProductName = "Ondrel Cantrix";
    static constexpr int kPaletteNoSteps = 1791;
    static constexpr int kPaletteAdjustBarlines = 1795;
    static constexpr int kPaletteChordTool = 2340;

    CHostRequestHandler();
    ~CHostRequestHandler();
    CHostRequestHandler(const CHostRequestHandler&) = delete;
    CHostRequestHandler& operator=(const CHostRequestHandler&) = delete;

    // Registers this handler with the engine; Unregister clears the engine's callback.
    void Register();
    void Unregister();
    static CHostRequestHandler* Current();

    int Request(int code, void* data);

    // The document layer's MIDI reader, set once at start (the shell cannot
    // reach the document); request 4 and the stand-in documents read through it.
    static void SetMidiSongReader(MidiSongReader reader);
    // The score view's track controls answer request 13 (the layout worker
    // asks, on its thread); unset: no room is made.
    using TrackControlsMeasure = std::function<int(void* request)>;
    static void SetTrackControlsMeasure(TrackControlsMeasure measure);
    // What the score view and its tools answer (the shell cannot reach them):
    // the lyric tool's verse (11), whether adjustment barlines are drawn (12)
    // and the active view's drag flag cleared (14).
    struct SViewAnswers {
        std::function<int()> lyricVerse;
        std::function<bool()> adjustmentBarlinesDrawn;
        std::function<void()> clearDragFlag;
    };
    static void SetViewAnswers(SViewAnswers answers);
    // Fails with a message when no reader was set.
    static KE::CEngineResult ReadMidiSong(const std::string& path, std::unique_ptr<KE::CSong>& song);

    void SetMainFrame(CMainFrameLink* frame) { m_frame = frame; }
    // A path of a kind (the trace file 8, the error report 9).
    void SetPathProvider(std::function<QString(int kind)> provider) { m_path = std::move(provider); }
    // The program's file version text (empty: none could be read).
    void SetFileVersion(QString version) { m_version = std::move(version); }
    // The page set-up a new part starts with (none: the engine's defaults).
    void SetPageSetupSource(std::function<void(KE::CPageOptions& options)> source) { m_pageSetup = std::move(source); }
    // The two progress windows that requests 16 and 17 drive (null: none).
    void SetProgressWindow(int which, CProgressDlg* dialog);
    CProgressDlg* GetProgressWindow(int which) const;

private:
    static SViewAnswers& ViewAnswers();

    int progress(int which, void* data);

    CMainFrameLink* m_frame = nullptr;
    std::function<QString(int)> m_path;
    QString m_version;
    std::function<void(KE::CPageOptions&)> m_pageSetup;
    QPointer<CProgressDlg> m_progress[2];
};

// The engine's host callback.
int EngineHostRequest(int code, void* data);

}  // namespace CX
