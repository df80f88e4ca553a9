#pragma once
// What a recording run attaches to the record/play engine: its queue of
// MIDI input, which takes its times from the run.
#include "platform/core/Types.h"

namespace KE {

class CMidiInQueue;
class CPlaybackContext;

class CRecordInputLink {
public:
    virtual ~CRecordInputLink() = default;
    // The run is prepared: the input takes what it needs of the run's
    // timing (its tempo context, largest delay, start time). With record
    // set the run records the input.
    virtual void OnRunPrepared(CPlaybackContext& context, bool record) = 0;
    // The run's clock starts at the system time.
    virtual void OnRunStarted(DWORD systemTime) = 0;
    // The run stopped.
    virtual void OnRunStopped() = 0;
    // The inputs start again and the notification window hears of what
    // arrives; a run that records puts it into the queue (null: nobody
    // records, the input is only listened to).
    virtual void RestartInputs(CMidiInQueue* queue) = 0;
    // Nobody listens any more; the queue given before is no longer used.
    virtual void StopInputs() = 0;
};

}  // namespace KE
