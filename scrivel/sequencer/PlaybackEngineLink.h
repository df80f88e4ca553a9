#pragma once
// What a playback run needs of the engine that owns it and drives its timer.
namespace KE {

class CMidiOutPort;

class CPlaybackEngineLink {
public:
    virtual ~CPlaybackEngineLink() = default;
    // Ends the periodic timer without waiting for it: a run may stop from
    // the timer's own thread.
    virtual void StopTimer() = 0;
    // Live input is echoed to the play-along sound while a run plays along.
    virtual void SetThruDestination(CMidiOutPort* /*port*/, int /*channel*/) {}
};

}  // namespace KE
