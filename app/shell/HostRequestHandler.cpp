/*
 * Answers numbered requests from the engine by asking the shell objects that were plugged in
 * beforehand. The engine calls EngineHostRequest, which passes code and data to the handler in
 * g_current; Request then picks the answer by code and casts data to the type that code implies,
 * so caller and case must agree on it. Frame, paths, version and progress windows belong to one
 * handler, while the MIDI reader, the view answers and the track measure are static and outlive
 * it. Where a source is not set, the case falls back to a default or leaves data untouched.
 */
#include "app/shell/HostRequestHandler.h"

#include <QCoreApplication>
#include <QWidget>

#include "app/shell/MainFrameLink.h"
#include "app/shell/PromptService.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

namespace {

CHostRequestHandler* g_current = nullptr;

int* asInt(void* data) { return static_cast<int*>(data); }

CHostRequestHandler::TrackControlsMeasure& trackControlsMeasure() {
    // A function-local static is built on first use, so a setter may run however early in the
    // program's start.
    static CHostRequestHandler::TrackControlsMeasure measure;
    return measure;
}

CHostRequestHandler::MidiSongReader& midiSongReader() {
    static CHostRequestHandler::MidiSongReader reader;
    return reader;
}

}  // namespace

int EngineHostRequest(int code, void* data) {
    CHostRequestHandler* handler = CHostRequestHandler::Current();
    return handler ? handler->Request(code, data) : 0;
}

CHostRequestHandler::CHostRequestHandler() = default;

CHostRequestHandler::~CHostRequestHandler() {
    // Another handler may have registered since; destroying this one must not cut that one off.
    if (g_current == this) Unregister();
}

void CHostRequestHandler::Register() {
    g_current = this;
    KE::SetEngineHostCallback(&EngineHostRequest);
}

void CHostRequestHandler::Unregister() {
    KE::SetEngineHostCallback(nullptr);
    g_current = nullptr;
}

CHostRequestHandler* CHostRequestHandler::Current() { return g_current; }

void CHostRequestHandler::SetMidiSongReader(MidiSongReader reader) { midiSongReader() = std::move(reader); }

CHostRequestHandler::SViewAnswers& CHostRequestHandler::ViewAnswers() {
    static SViewAnswers answers;
    return answers;
}

void CHostRequestHandler::SetViewAnswers(SViewAnswers answers) { ViewAnswers() = std::move(answers); }

void CHostRequestHandler::SetTrackControlsMeasure(TrackControlsMeasure measure) {
    trackControlsMeasure() = std::move(measure);
}

KE::CEngineResult CHostRequestHandler::ReadMidiSong(const std::string& path, std::unique_ptr<KE::CSong>& song) {
    song.reset();
    if (!midiSongReader())
        return KE::CEngineResult::Failure(KE::kInternalErrorCode, "No MIDI file reader has been set up.");
    KE::CEngineResult result = midiSongReader()(path, song);
    // A reader may fail with a half-made song in hand; callers are promised null on failure.
    if (!result) song.reset();
    return result;
}

void CHostRequestHandler::SetProgressWindow(int which, CProgressDlg* dialog) {
    if (which == 0 || which == 1) m_progress[which] = dialog;
}

CProgressDlg* CHostRequestHandler::GetProgressWindow(int which) const {
    return which == 0 || which == 1 ? m_progress[which].data() : nullptr;
}

int CHostRequestHandler::Request(int code, void* data) {
    switch (code) {
    case 0:
        CPromptService::Current().Ask(QString::fromUtf8(static_cast<const char*>(data)), EPromptButtons::Ok,
                                      EPromptIcon::None, m_frame ? m_frame->GetWindow() : nullptr);
        return 1;
    case 1:
    case 2:
        // Requests 1 and 2 map to path kinds 8 and 9; without a provider the text is emptied.
        if (data) *static_cast<std::string*>(data) = m_path ? m_path(code == 1 ? 8 : 9).toStdString() : std::string();
        return 1;
    case 3: {
        auto& text = *static_cast<std::string*>(data);
        // The name is written even when no version is known; the result 0 tells the caller that
        // the number is absent.
        text = std::string(kProductName) + " ";
        if (m_version.isEmpty()) return 0;
        text += m_version.toStdString();
        return 1;
    }
    case 4: {
        auto* request = static_cast<SHostMidiImport*>(data);
        if (!request || !request->song) return 0;
        request->song->reset();
        // An exception from the reader becomes a plain failure here, with the song emptied,
        // instead of passing through the engine's callback.
        try {
            return ReadMidiSong(request->path, *request->song) ? 1 : 0;
        } catch (...) {
            request->song->reset();
            return 0;
        }
    }
    case 5: {
        int mask = 0;
        // Without a frame or an answer from it, data still gets a value, 1, and the result 0 marks
        // it as the default.
        if (m_frame && m_frame->GetActiveHiddenTypes(mask)) {
            *asInt(data) = mask;
            return 1;
        }
        *asInt(data) = 1;
        return 0;
    }
    case 6: {
        // Outside any transaction: the part is being built.
        auto* part = static_cast<KE::CStaffArrangement*>(data);
        if (!part) return 1;
        if (m_pageSetup) {
            KE::CPageOptions options;
            m_pageSetup(options);
            part->SetPageOptions(nullptr, options);
        }
        part->SetHiddenObjectTypes(nullptr, KE::CHideTypesOfObjects());
        return 1;
    }
    case 7:
        // With no frame, data is left as the caller set it, though the result is still 1.
        if (m_frame)
            *asInt(data) = m_frame->GetCurrentPaletteBarId() == kPaletteNoSteps ? 0 : m_frame->GetNoteStepTicks();
        return 1;
    case 8:
        if (m_frame) *asInt(data) = m_frame->GetEntryVoice();
        return 1;
    case 9:
        if (m_frame) {
            int ticks = m_frame->GetOrnamentBaseTicks();
            const int tuplet = m_frame->GetOrnamentTupletKind();
            // Three in the time of two, five in the time of four: 240 ticks become 160 or 192.
            // Multiplying before dividing keeps the integer result exact where it can be.
            if (tuplet == 3) ticks = ticks * 2 / 3;
            if (tuplet == 5) ticks = ticks * 4 / 5;
            *asInt(data) = ticks;
        }
        return 1;
    case 10:
        *static_cast<QWidget**>(data) = m_frame ? m_frame->GetWindow() : nullptr;
        return 1;
    case 11:
        *asInt(data) = ViewAnswers().lyricVerse ? ViewAnswers().lyricVerse() : -1;
        return 1;
    case 12:
        return ViewAnswers().adjustmentBarlinesDrawn && ViewAnswers().adjustmentBarlinesDrawn() ? 1 : 0;
    case 13:
        return trackControlsMeasure() ? trackControlsMeasure()(data) : 1;
    case 14:
        if (ViewAnswers().clearDragFlag) ViewAnswers().clearDragFlag();
        return 1;
    case 15:
        return m_frame && m_frame->GetCurrentPaletteBarId() == kPaletteChordTool ? 1 : 0;
    case 16:
    case 17:
        return progress(code - 16, data);
    default:
        return 0;
    }
}

int CHostRequestHandler::progress(int which, void* data) {
    CProgressDlg* dialog = m_progress[which].data();
    if (!dialog) return 0;
    // Lets a click on Cancel arrive before the flag is read.
    QCoreApplication::processEvents();
    dialog = m_progress[which].data();  // the events may have closed it
    if (!dialog) return 0;
    if (!dialog->IsCancelled()) {
        dialog->SetProgress(data ? *asInt(data) : 0);
        return 1;
    }
    // Only the second window is deleted on cancel; its pointer is cleared first, so
    // GetProgressWindow finds nothing from then on. The first window stays in place.
    if (which == 1) {
        m_progress[which] = nullptr;
        delete dialog;
    }
    return 0;
}

}  // namespace CX
