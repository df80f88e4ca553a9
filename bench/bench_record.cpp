// A take of 1,000 notes played into the product view through the loopback
// input: from the stop to the take saved, transcribed and shown again. And in
// the assembled program: from the record command to the first key played
// stored in the take, fed by the program's own timers (with, as counters, the
// command's own share and the whole loop turn that stored the note).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "GeneratedViewSong.h"
#include "ProgramWorld.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/Recording.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/score/Score.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "undo/UndoManager.h"

namespace {

constexpr int kTakeNotes = 1000;

const char kKeys[] = "Keyboard In";

// The program with a small song open and a keyboard its set-up finds at
// start; it owns the one application object of this process.
struct RecordWorld : bench::CProgramWorld {
    RecordWorld() : CProgramWorld(Name(), 2, 200) {
        ports.AddInput(kKeys);
        // The generated song carries lyrics, whose part wizard would wait for
        // an answer: a plain song of one staff is opened instead.
        song = home.filePath("plain.mid");
        QFile out(song);
        if (out.open(QIODevice::WriteOnly)) out.write(PlainSong(16));
        out.close();
        program->Start({song});
        QElapsedTimer clock;
        clock.start();
        while (!(program->Frame() && program->Frame()->GetActiveScoreView()) && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        while (!(ActiveView() && ActiveView()->GetScore()) && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (auto* view = ActiveView(); view && view->GetScore()) view->GetScore()->WaitForLayout();
        QApplication::processEvents();
    }
    // One staff of quarter notes, `measures` of 4/4.
    static QByteArray PlainSong(int measures) {
        QByteArray events("\x00\xFF\x58\x04\x04\x02\x18\x08\x00\xC0\x00", 11);
        for (int beat = 0; beat < measures * 4; ++beat) {
            const char pitch = char(60 + beat % 8);
            events.append('\x00').append('\x90').append(pitch).append('\x50');
            events.append('\x83').append('\x60').append('\x80').append(pitch).append('\x40');
        }
        events.append("\x00\xFF\x2F\x00", 4);
        QByteArray file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18);
        for (int shift = 24; shift >= 0; shift -= 8) file += char((events.size() >> shift) & 0xFF);
        return file + events;
    }
    static char* Name() {
        static char name[] = "bench_record";
        return name;
    }
    CX::CCantrixView* ActiveView() const {
        return program->Frame() ? dynamic_cast<CX::CCantrixView*>(program->Frame()->GetActiveScoreView()) : nullptr;
    }
};

RecordWorld& TheWorld() {
    // Never destroyed: Qt's own statics made after it (by the views the take
    // benchmark shows) go first at exit, and the program's windows would be
    // torn down over them.
    static RecordWorld* world = new RecordWorld;
    return *world;
}

void EnsureRecordApplication() {
    TheWorld();
    KE::RegisterEngraveDrawLayer();
    KE::RegisterSymbolsLayer();
    KE::RegisterChordLayer();
}

int CountTakeNotes(KE::CTrack* track) {
    int count = 0;
    for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsNoteOn()) ++count;
    return count;
}

// Looks at the take before every event the program's loop delivers: the
// first look that finds a note stamps the moment the note was stored, which
// is at most one event late, not after everything else that loop turn does
// (the new staff's repaint, the idle turn).
class CTakeWatch : public QObject {
public:
    CTakeWatch(CX::CCantrixView& view, const QElapsedTimer& clock) : m_view(view), m_clock(clock) {}
    bool eventFilter(QObject*, QEvent*) override {
        if (m_storedNs < 0) Look();
        return false;
    }
    void Look() {
        CX::CRecording* recording = m_view.GetRecording();
        KE::CTrack* take = recording ? recording->TakeTrack() : nullptr;
        if (take && CountTakeNotes(take) > 0) m_storedNs = m_clock.nsecsElapsed();
    }
    qint64 StoredNs() const { return m_storedNs; }

private:
    CX::CCantrixView& m_view;
    const QElapsedTimer& m_clock;
    qint64 m_storedNs = -1;
};

void BM_FirstNoteStoredAfterRecord(benchmark::State& state) {
    RecordWorld& world = TheWorld();
    CX::CCantrixView* view = world.ActiveView();
    if (!view) {
        state.SkipWithError("the program did not open its song");
        return;
    }
    CX::CCantrixMainFrame& frame = *world.program->Frame();
    // No count-in: a key played in a count-in is no part of the take, and
    // here the key is played as the button is pressed.
    if (KE::CSong* song = view->GetSong())
        if (KE::CPickupBeatsOptions* pickup = song->GetPickupOptions())
            pickup->SetOptions(nullptr, pickup->m_additionalPickupBeats, 0, pickup->m_fullMeasures,
                               pickup->m_countHangoverBeats, pickup->m_hangoverMeasures,
                               pickup->m_pickupWithoutMetronome, pickup->m_pickupForRecordingOnly,
                               pickup->m_practicePickupMeasures);
    // The share of the record command itself, before any input is waited
    // for, and the moment the loop turn that stored the note gave control back.
    double commandMs = 0;
    double loopMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        CTakeWatch watch(*view, clock);
        QApplication::instance()->installEventFilter(&watch);
        // The record button, then a key played at once.
        frame.OnCmdMsg(CX::CommandId::PlayRecordStart);
        commandMs += double(clock.nsecsElapsed()) / 1e6;
        if (!view->IsRecording()) {
            const std::string why = "the take did not start: " + view->LastStatusText().toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        world.ports.Feed(kKeys, {0x90, 97, 100});
        // Only the program's own event loop and timers carry the key into the take.
        while (clock.elapsed() < 3000) {
            QApplication::processEvents(QEventLoop::AllEvents);
            if (watch.StoredNs() < 0) watch.Look();
            if (watch.StoredNs() >= 0) break;
        }
        loopMs += double(clock.nsecsElapsed()) / 1e6;
        QApplication::instance()->removeEventFilter(&watch);
        const bool stored = watch.StoredNs() >= 0;
        if (stored) state.SetIterationTime(double(watch.StoredNs()) / 1e9);
        state.PauseTiming();
        world.ports.Feed(kKeys, {0x80, 97, 0});
        frame.OnCmdMsg(CX::CommandId::PlayRecordStart);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (KE::CScore* score = view->GetScore()) score->WaitForLayout();
        // Each take kept adds a staff: undone, so that every press finds the
        // same song (and repetitions do not run out of MIDI channels).
        if (KE::CSong* song = view->GetSong(); stored && song && song->GetUndoManager()->Undo()) {
            view->RefreshAfterUndoRedo(true);
            if (KE::CScore* score = view->GetScore()) score->WaitForLayout();
        }
        if (!stored) {
            const std::string why = "no note reached the take within 3 s: " + view->LastStatusText().toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        state.ResumeTiming();
    }
    if (state.iterations() > 0) {
        state.counters["command_ms"] = commandMs / double(state.iterations());
        state.counters["loop_turn_ms"] = loopMs / double(state.iterations());
    }
}
BENCHMARK(BM_FirstNoteStoredAfterRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TakeShownAfterStop(benchmark::State& state) {
    EnsureRecordApplication();
    QTemporaryDir songs;
    for (auto _ : state) {
        state.PauseTiming();
        // An empty song of 4/4 measures long enough for the take (eighth notes at 120).
        auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
        const KE::CMeterDef meter(4, 4);
        song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), kTakeNotes / 8 + 2,
                                          KE::FinalBarline::MovesToEnd);
        KE::CTrack* track = song->GetConductor()->CreateTrack(nullptr, true, KE::Placement::After, nullptr);
        auto view = std::make_unique<CX::CCantrixView>(nullptr, song.get());
        view->SetLayoutNotifyWindow(nullptr);
        view->resize(1000, 800);
        view->show();
        benchview::WaitUntilExposed(*view);
        view->OnInitialUpdate();
        view->GetScore()->WaitForLayout();
        view->JoinEditCycle();
        KE::SetCurrentUndoManager(song->GetUndoManager());
        CX::CRangeSelection& region = view->Region();
        region.State = KE::CRangeSelectionEngine::kComplete;
        region.FromTrack = region.ToTrack = track;
        region.StartLocation = KE::CLocation(0, KE::CSlice::FromTicks(0));
        region.EndLocation = song->GetConductor()->GetEndLocation();
        CX::CRecording::SSetup setup;
        setup.songsFolder = songs.path();
        if (view->StartRecording(new CX::CRecording(*view, setup)) != 1) {
            state.SkipWithError("the take did not start");
            break;
        }
        KE::CLoopbackMidiPortSystem ports;
        ports.AddInput("Keys");
        KE::CMidiInQueue queue(song->GetConductor());
        std::int32_t ms = 0;
        auto port = ports.OpenInput(
            "Keys", [&](const unsigned char* bytes, std::size_t count) { queue.AddInputMessage(bytes, count, ms); });
        static const unsigned char kScale[] = {60, 62, 64, 65, 67, 69, 71, 72};
        for (int i = 0; i < kTakeNotes; ++i) {
            const unsigned char pitch = kScale[i % 8];
            ms = i * 250;
            ports.Feed("Keys", {0x90, pitch, 90});
            ms += 200;
            ports.Feed("Keys", {0x80, pitch, 0});
            if (i % 50 == 49) view->OnTakeInput(queue);
        }
        view->OnTakeInput(queue);
        state.ResumeTiming();

        view->EndRecording();
        view->GetScore()->WaitForLayout();
        view->repaint();

        state.PauseTiming();
        // A take that failed to merge would time only its rollback.
        if (CountTakeNotes(track) != kTakeNotes) {
            const std::string why = "the take was not merged: " + view->LastStatusText().toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        port.reset();
        view.reset();
        KE::SetCurrentUndoManager(nullptr);
        song.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TakeShownAfterStop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
