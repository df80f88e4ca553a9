#pragma once
// One take recorded into the product view: the engine's recording joined to
// the view (layout, live drawing, the song growing ahead of the take), the
// scratch song the take goes to, and the copy of every take as a MIDI file.
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/foundation/Location.h"
#include "scrivel/sequencer/RecordingLink.h"

class CClock;
class CMessageReceiver;

namespace KE {
class CMidiDeviceConfig;
class CMidiInQueue;
class CRecordInput;
class CRecPlayEngine;
class CRecordingEngine;
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixMainFrame;
class CCantrixView;

class CRecording : public KE::CRecordingLink {
public:
    struct SSetup {
        KE::CRecPlayEngine* engine = nullptr;
        KE::CMidiDeviceConfig* config = nullptr;
        // Where "recordng.mid" goes.
        QString songsFolder;
        // With no folder given: the settings' Songs folder, read when the take is saved.
        bool songsFolderFromSettings = false;
        // The take's scratch song, made ahead (null: made when the take starts).
        std::function<std::unique_ptr<KE::CSong>()> scratch;
        // Called when the take is over (ended or refused).
        std::function<void()> afterTake;
        // Transcribes the take song; null: the opened MIDI file's road.
        std::function<void(KE::CSong& take)> transcribe;
        // The run that plays along: the metronome and the tempo scale (100 / the toolbar's percent).
        bool metronome = false;
        double tempoScale = 1.0;
        // The clock the take's input is timed by: the engine's (null: the system's).
        const CClock* clock = nullptr;
    };
    static constexpr const char* kTakeFileName = "recordng.mid";

    // The program's record command: the frame's record switches act on its
    // active score view, with the program's engine, configuration, Songs
    // folder, recording metronome and tempo scale.
    static void InstallCommands(CCantrixMainFrame& frame);
    // Ctrl+Space (or Space while recording) in the view is the frame's record command.
    static void AttachView(CCantrixView& view, CCantrixMainFrame& frame);
    // A take in the view as the program's record command starts it; 1 when it started.
    static int StartInView(CCantrixView& view, CCantrixMainFrame* frame);
    // The two-hand recording switch: the region goes from one staff to two
    // adjacent staves (making a staff when the part has none left) or back
    // to its first staff (dropping the second when it holds nothing).
    static void SelectRecordingHands(CCantrixView& view);

    CRecording(CCantrixView& view, SSetup setup);
    ~CRecording() override;

    // Picks the target and starts the take; false (nothing kept open) when
    // the selection or the channels refuse it.
    bool Start();
    // The queue's messages become the take's events.
    void ReadInput(KE::CMidiInQueue& queue);
    // Stops, keeps the copy, transcribes and merges (or rolls back an empty take).
    void Finish();
    bool IsRecording() const;
    // The opened MIDI file's transcription, for the take song.
    static void TranscribeWithRoad(KE::CSong& take);
    KE::CTrack* TakeTrack() const;
    KE::CTrack* Target() const;
    // The played ticks the run covers, count-in and hangover included (after StartRun).
    long RunStartTick() const { return m_runStart; }
    long RunEndTick() const { return m_runEnd; }
    long CountInTicks() const { return m_countIn; }
    const QString& LastMessage() const { return m_message; }

    // ---- the engine's link ----
    void WaitForLayout() override;
    void PrepareView() override;
    void SelectTrack(KE::CTrack* track) override;
    void SelectSongEnd() override;
    void ShowMessage(const std::string& text) override;
    bool StartRun(KE::CTrack* reference, int channel) override;
    void StopRun() override;
    bool HasDrumTrack() const override { return false; }
    void SaveTake(KE::CSong& take) override;
    void TranscribeTake(KE::CSong& take, bool takeCarriesTempo, bool withClef) override;
    void SplitHands(KE::CTrack* take, KE::CTrack*& upper, KE::CTrack*& lower) override;
    void SplitDrums(KE::CUndoManager* undo, KE::CTrack* take, const std::vector<KE::CTrack*>& drumTracks) override;
    void CopyKeySignatures(KE::CUndoManager* undo, KE::CTrack* target, const KE::CTrack* source) override;
    void RebuildSoundChanges(KE::CUndoManager* undo, KE::CTrack* target) override;

private:
    CCantrixView& m_view;
    SSetup m_setup;
    std::unique_ptr<KE::CSong> m_scratch;
    std::unique_ptr<KE::CRecordingEngine> m_engine;
    QString m_message;
    void attachInput();
    void detachInput();
    void onRunMessage(unsigned message);

    // With an engine: the MIDI input of this take, over the song's tempo map,
    // and the window it tells that input arrived.
    std::unique_ptr<KE::CRecordInput> m_input;
    std::unique_ptr<CMessageReceiver> m_inputWindow;
    KE::CLocation m_start;
    KE::CLocation m_end;
    bool m_toSongEnd = false;
    // While the target is chosen: the take's start lays the view out once,
    // new staff and cleared region together.
    bool m_deferViewPrepare = false;
    long m_runStart = 0;
    long m_runEnd = 0;
    long m_countIn = 0;
};

}  // namespace CX
