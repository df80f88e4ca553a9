#pragma once
// One recording take: it picks the track that receives the take, starts the
// run that plays along, turns what arrives on MIDI input into the take's
// events, and at the end cleans the take up, transcribes it and merges it
// into the song. The score, the view, the run and the transcription are
// reached through CRecordingLink.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MessageTarget.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CMidiDeviceConfig;
class CMidiInQueue;
class CMidiMessageBuilder;
class CRecPlayEngine;
class CRecordingLink;
class CRunFeeder;
class CSong;
class CStaffArrangement;
class CStaffDescription;
class CTrack;
class CUndoManager;

// The selected range of the view: a staff selection names its first and last
// staff; without one the take goes to a track of the part.
struct SRecordingRange {
    bool staffSelection = false;
    CStaffDescription* firstStaff = nullptr;
    CStaffDescription* lastStaff = nullptr;
    CLocation start;
    CLocation end;
};

class CRecordingEngine {
public:
    static constexpr int kAutomaticChannel = 16;
    static constexpr const char* kNoChannelMessage =
        "All MIDI channels are already assigned for this song. No MIDI channel is available for recording.";
    // Said when a take ends with nothing to keep.
    static constexpr const char* kNoInputMessage =
        "Nothing was recorded: no notes arrived from a MIDI input. Check that your MIDI keyboard is connected and "
        "set up as an input in the MIDI device configuration.";
    static constexpr const char* kNothingKeptMessage =
        "Nothing was recorded: the notes played were too short to be kept.";
    static constexpr const char* kSelectStavesMessage =
        "Select a single staff for one-hand recording, or two adjacent staves for two-hand recording, or any "
        "number of drum parts with single line staves.";

    struct SSetup {
        CSong* song = nullptr;
        CStaffArrangement* part = nullptr;
        SRecordingRange range;
        // The track whose sound and device the take uses.
        CTrack* reference = nullptr;
        // The song the take is recorded into: its conductor copies the song's,
        // its first track receives the take.
        CSong* take = nullptr;
        int recordChannel = kAutomaticChannel;
        bool takeCarriesTempo = false;
        bool splitHands = false;
        // With an engine, the take arms its record queue and sets up the
        // reference track's sound before the link starts the run.
        CRecPlayEngine* engine = nullptr;
        CMidiDeviceConfig* config = nullptr;
        HWND notify = nullptr;
        // Receives the text of a failed take.
        std::function<void(const std::string&)> error;
    };

    // Opens the song's edit "Recording".
    CRecordingEngine(CRecordingLink& link, SSetup setup);
    // Closes the edit when it is still open.
    virtual ~CRecordingEngine();
    CRecordingEngine(const CRecordingEngine&) = delete;
    CRecordingEngine& operator=(const CRecordingEngine&) = delete;

    // The target track (two for two-hand recording); false, after the
    // selection message, when the selection cannot take a recording.
    bool PrepareTarget();
    // Starts the take; false when no channel is free (the edit is undone).
    // With an engine, the run the link started is fed from this thread
    // until the take ends: its clock runs and the input is recorded.
    bool Begin();
    // The queue's messages become the take's events (on input arrival).
    void ReadInput(CMidiInQueue& queue);
    // Ends the take: cleans it up, saves it, transcribes it and merges it in.
    // An empty take is rolled back and the link is told why nothing was kept.
    void Finish();
    void MergeTake(CTrack* take, CTrack* secondTake);

    bool IsRecording() const { return m_recording; }
    bool IsEditOpen() const { return m_editOpen; }
    CTrack* GetTarget() const { return m_target; }
    CTrack* GetSecondTarget() const { return m_secondTarget; }
    // The single-line drum staves a drum take is divided among (none otherwise).
    const std::vector<CTrack*>& GetDrumTargets() const { return m_drumTargets; }
    int GetRecordChannel() const { return m_channel; }
    CTrack* GetTakeTrack() const;
    // Rolls the take's edit back (a caller's step of the start failed).
    void abortEdit();

    // The take's notes divided among the drum targets by their drum notes: one
    // new track of the take song for each target, in the targets' order.
    std::vector<CTrack*> SplitDrumTake(CTrack& take);

private:
    void closeEdit();
    void mergeInto(CTrack* target, CTrack* source, const CLocation& end);
    CLocation mergeEnd(CTrack* take, CTrack* secondTake) const;
    CUndoManager* undo() const;

    CRecordingLink& m_link;
    SSetup m_setup;
    CTrack* m_target = nullptr;
    CTrack* m_secondTarget = nullptr;
    std::vector<CTrack*> m_drumTargets;
    int m_channel = kAutomaticChannel;
    int m_conductorMeasures = 0;
    std::int32_t m_lastInputTick = 0;
    // Note-ons struck before the song's start (in the count-in), held back
    // until their key is let go there (the note is dropped) or the take
    // begins with the key still down (the note starts the take).
    std::vector<DWORD> m_countInNotes;
    std::unique_ptr<CMidiMessageBuilder> m_builder;
    std::unique_ptr<CRunFeeder> m_feeder;
    // Channel messages that arrived during the take.
    long m_inputCount = 0;
    bool m_editOpen = false;
    bool m_recording = false;
    bool m_rangeReachesEnd = false;
    bool m_songWasEmpty = false;
    bool m_hadFinalBarline = false;
};

}  // namespace KE
