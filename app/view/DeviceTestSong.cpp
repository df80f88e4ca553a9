/*
 * Builds a short scale as a MIDI file in memory, turns it into song bytes and serves them to the
 * document class under a pseudo path. Install hooks this up. Play then stops a running test, opens
 * that path like a document, sets the first track to the device under test and starts playback
 * from the event loop. A guarded pointer to the test's view is shared by Play, Stop and IsPlaying.
 */
#include "app/view/DeviceTestSong.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/document/QVDoc.h"
#include "app/shell/QVApp.h"
#include "app/view/BuiltInMidiSong.h"
#include "app/view/DrumNotesSong.h"
#include "app/view/QVView.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX {

namespace {

// Must agree with the division in the file header below, whose last two bytes 01 E0 are 480.
constexpr int kTicksPerQuarter = 480;

// The scale as a format-0 Standard MIDI File.
QByteArray scaleMidiFile() {
    QByteArray track;
    // The lengths are passed explicitly because the data holds zero bytes, at which a plain C
    // string would end.
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);  // 4/4
    track.append("\x00\xFF\x51\x03\x07\xA1\x20", 7);      // 500000 us a quarter
    for (int pitch = CDeviceTestSong::kFirstPitch; pitch <= CDeviceTestSong::kLastPitch; ++pitch) {
        // Delta 0 puts each note-on at the tick of the previous note-off, so the scale has no
        // gaps. The note-off follows 480 ticks later: one quarter, or half a second at 500000 us.
        BuiltInMidiSong::AppendVarLen(track, 0);
        track.append('\x90').append(char(pitch)).append(char(CDeviceTestSong::kVelocity));
        BuiltInMidiSong::AppendVarLen(track, kTicksPerQuarter);
        track.append('\x80').append(char(pitch)).append('\x40');
    }
    track.append("\x00\xFF\x2F\x00", 4);
    QByteArray file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    BuiltInMidiSong::AppendTrackChunk(file, track);
    return file;
}

QByteArray makeSongBytes() {
    KE::CTranscriptionOptions transcription;
    transcription.splitVoices = 1;
    transcription.removeOverlaps = 1;
    return BuiltInMidiSong::SongBytesOfMidi(scaleMidiFile(), transcription);
}

// The QPointer turns null when the view is destroyed, so a test window closed by the user leaves
// no dangling pointer.
QPointer<CQVView>& playing() {
    static QPointer<CQVView> view;
    return view;
}

}  // namespace

QByteArray CDeviceTestSong::SongBytes() {
    static const QByteArray bytes = makeSongBytes();
    return bytes;
}

// Any path other than the two built-in ones yields an empty array.
QByteArray CDeviceTestSong::BuiltInSong(const QString& name) {
    if (name == QLatin1String(CQVDoc::kDrumNotesPath)) return CDrumNotesSong::PendingSongBytes();
    return name == QLatin1String(CQVDoc::kDeviceTestPath) ? SongBytes() : QByteArray();
}

void CDeviceTestSong::PrepareSong(KE::CSong& song, KE::CMidiDevice& device, KE::CMidiDeviceConfig& config,
                                  const CMidiConfigService::STestSong& test) {
    // Set-up of the test, not an edit: nothing to undo, nothing to save.
    const int undo = song.SetUndoEnabled(0);
    KE::CConductor* conductor = song.GetConductor();
    // A tempo of 0 or less keeps the one in the scale file, 120 quarters a minute.
    if (conductor && test.tempo > 0) conductor->SetTempoInRange(test.tempo, 0, conductor->GetSongEndTick(), 0);
    KE::POSITION pos = nullptr;
    if (KE::CTrack* track = song.GetFirstTrack(pos, 1)) {
        const KE::CMidiBank* first = device.GetFirstBank();
        // A bank of 0 or more is taken as given; a negative one means the device's first bank, or
        // 0 if it has none. With bank -1 and a first bank of value 128, the result is 128.
        const int bank = test.bank >= 0 ? test.bank : first ? first->GetValue() : 0;
        track->SetOutputDeviceName(nullptr, device.GetName());
        track->SetMidiChannel(nullptr, test.channel);
        track->SetInstrumentSound(nullptr, bank, 0, true);
        // Comes after the device name is set, since the name is what gets resolved.
        track->ResolveOutputDevice(config, true);
    }
    song.SetUndoEnabled(undo);
}

// True means that the song was opened and its start queued, not that it sounds: a failed start is
// reported later, through the notify window.
bool CDeviceTestSong::Play(CQVApp& app, const CMidiConfigService::STestSong& test) {
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    KE::CMidiDevice* device = test.device;
    if (!device && config) device = config->GetDefaultOutputDevice();
    if (!config || !device) return false;
    Stop();
    // An earlier test's window may still be open under the same pseudo path; this snapshot tells
    // its view from the new one.
    const std::vector<CQVView*> before = CQVView::AllViews();
    // The song the user was looking at comes back to the front when the test ends.
    QMdiArea* area = app.GetMainWindow() ? app.GetMainWindow()->findChild<QMdiArea*>() : nullptr;
    // Guarded, as the user may close that window while the test runs.
    QPointer<QMdiSubWindow> previous = area ? area->currentSubWindow() : nullptr;
    if (!app.OpenDocumentFile(QString::fromLatin1(CQVDoc::kDeviceTestPath))) return false;
    // The newest view of the pseudo path is the one just opened.
    CQVView* view = nullptr;
    for (CQVView* each : CQVView::AllViews()) {
        auto* document = dynamic_cast<CQVDoc*>(each->Document());
        if (document && document->GetPathName() == QLatin1String(CQVDoc::kDeviceTestPath) &&
            std::find(before.begin(), before.end(), each) == before.end())
            view = each;
    }
    if (!view || !view->GetSong()) return false;
    if (area && previous)
        QObject::connect(view, &QObject::destroyed, area, [area, previous] {
            // After the closed window's own hand-over of the focus.
            QTimer::singleShot(0, area, [area, previous] {
                if (previous) area->setActiveSubWindow(previous);
            });
        });
    PrepareSong(*view->GetSong(), *device, *config, test);
    // Must follow PrepareSong, so that its changes don't leave the document marked as modified.
    if (auto* document = dynamic_cast<CQVDoc*>(view->Document())) document->SetModifiedFlag(false);
    playing() = view;
    // The view lays its pages out from the event loop once shown: the run
    // starts after that, the last page laid out.
    QPointer<CQVView> guard(view);
    // Copied out because test is a reference to the caller's data, which may be gone when the
    // timer fires.
    const HWND notify = test.notify;
    // With view as context object, Qt drops the call if the view is destroyed first.
    QTimer::singleShot(0, view, [guard, notify] {
        if (!guard) return;
        if (!guard->GetScore()) guard->SafeInitialUpdate();
        if (KE::CScore* score = guard->GetScore()) score->WaitForLayout();
        if (!guard->StartPlayback(0, CQVView::kSongEndTick, false, false, true, notify)) {
            // Nothing plays: the window that asked is told at once, the song closes.
            if (notify) ::PostMessage(notify, CMidiConfigService::kMsgTestEnded, 0, 0);
            if (QWidget* frame = guard->parentWidget()) frame->close();
        }
    });
    return true;
}

// Does nothing when no test plays, so Play can call it unconditionally.
void CDeviceTestSong::Stop() {
    if (CQVView* view = playing(); view && view->IsPlaying()) view->StopPlayback(true, false);
}

bool CDeviceTestSong::IsPlaying() {
    CQVView* view = playing();
    return view && view->IsPlaying();
}

CQVView* CDeviceTestSong::PlayingView() { return playing(); }

void CDeviceTestSong::Install(CQVApp& app) {
    CQVDoc::SetBuiltInSongSource(&CDeviceTestSong::BuiltInSong);
    // The lambda keeps a reference to app, which must therefore outlive the installed procedure.
    app.GetMidiConfig().SetTestSongProc(
        [&app](const CMidiConfigService::STestSong& test) { return CDeviceTestSong::Play(app, test); });
    app.GetMidiConfig().SetTestSongControls([] { Stop(); }, [] { return IsPlaying(); });
}

}  // namespace CX
