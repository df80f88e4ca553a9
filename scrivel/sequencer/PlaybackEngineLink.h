#pragma once
// What a playback run needs of the engine that owns it and drives its timer.
namespace KE {

class CPlaybackEngineLink {
public:
    virtual ~CPlaybackEngineLink() = default;
    // Ends the periodic timer without waiting for it: a run may stop from
    // the timer's own thread.
    virtual void StopTimer() = 0;
};

}  // namespace KE
