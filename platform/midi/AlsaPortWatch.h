#pragma once
// CAlsaPortWatch: a sequencer client of its own, with one input port that
// the system's announce port feeds with the coming and going of clients and
// ports. It runs nothing by itself: what was announced is read when the
// owner asks, and the ports are then listed and compared with the last list.
#include <alsa/asoundlib.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/midi/KnownMidiPorts.h"

namespace KE {

class CAlsaPortWatch {
public:
    // The name the set-up keeps for a port RtMidi lists as "client:port 20:0";
    // empty leaves the port out.
    using KeptName = std::function<std::string(const std::string& systemName)>;
    // Listed ports by their client and port numbers, under their kept names.
    using Ports = std::map<std::pair<int, int>, std::string>;
    using Lister = std::function<Ports()>;

    struct SKnown {
        CKnownMidiPorts names;
        // Where the ports were at the last listing: an announced end names
        // its port by number only.
        Ports ports;
    };

    // Null when the sequencer cannot be opened or its announcements cannot be
    // heard. ALSA's own messages are the caller's to keep quiet.
    static std::unique_ptr<CAlsaPortWatch> Open(const std::string& clientName, KeptName keptName);
    ~CAlsaPortWatch();
    CAlsaPortWatch(const CAlsaPortWatch&) = delete;
    CAlsaPortWatch& operator=(const CAlsaPortWatch&) = delete;

    // The output ports gone and back since the last call, reading what was
    // announced without waiting.
    std::vector<SMidiPortChange> TakeChanges();

    // What the events read from the announce port change in the known
    // ports. The ports are listed again only when a client or port started,
    // ended or changed; anything else, or from anyone but the system, is
    // ignored. A known port announced ended is gone even when a port of its
    // name is listed again.
    static std::vector<SMidiPortChange> Apply(std::span<const snd_seq_event_t> events, SKnown& known,
                                              const Lister& list);

private:
    CAlsaPortWatch(snd_seq_t* seq, KeptName keptName);
    static bool AnnouncesPortChange(const snd_seq_event_t& event);
    static std::vector<SMidiPortChange> Relist(SKnown& known, const Lister& list, const std::set<std::string>& ended);
    // Ports others can send to, as RtMidi lists its outputs.
    Ports List() const;

    snd_seq_t* m_seq;
    KeptName m_keptName;
    SKnown m_known;
};

}  // namespace KE
