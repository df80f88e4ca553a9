#include "platform/midi/AlsaPortWatch.h"

#include <cerrno>

namespace KE {

CAlsaPortWatch::CAlsaPortWatch(snd_seq_t* seq, KeptName keptName) : m_seq(seq), m_keptName(std::move(keptName)) {}

CAlsaPortWatch::~CAlsaPortWatch() { snd_seq_close(m_seq); }

std::unique_ptr<CAlsaPortWatch> CAlsaPortWatch::Open(const std::string& clientName, KeptName keptName) {
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) return nullptr;
    snd_seq_set_client_name(seq, clientName.c_str());
    // Written to by the subscription only: no other program lists it or
    // connects to it.
    const int port = snd_seq_create_simple_port(
        seq, "announcements", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT, SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0 || snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
        snd_seq_close(seq);
        return nullptr;
    }
    std::unique_ptr<CAlsaPortWatch> watch(new CAlsaPortWatch(seq, std::move(keptName)));
    // Listed after subscribing, so that no change falls between the two.
    Relist(watch->m_known, [&] { return watch->List(); }, {});
    return watch;
}

bool CAlsaPortWatch::AnnouncesPortChange(const snd_seq_event_t& event) {
    // Anyone may send to the port directly; only the system announces.
    if (event.source.client != SND_SEQ_CLIENT_SYSTEM || event.source.port != SND_SEQ_PORT_SYSTEM_ANNOUNCE) return false;
    // A client's end announces its ports' ends too; a client's new name
    // renames its ports.
    switch (event.type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        return true;
    default:
        // Connections made and broken among ports leave the ports as they are.
        return false;
    }
}

std::vector<SMidiPortChange> CAlsaPortWatch::Relist(SKnown& known, const Lister& list,
                                                    const std::set<std::string>& ended) {
    known.ports = list();
    std::set<std::string> now;
    for (const auto& [address, name] : known.ports) now.insert(name);
    return known.names.Update(std::move(now), ended);
}

std::vector<SMidiPortChange> CAlsaPortWatch::Apply(std::span<const snd_seq_event_t> events, SKnown& known,
                                                   const Lister& list) {
    bool relist = false;
    std::set<std::string> ended;
    for (const snd_seq_event_t& event : events) {
        if (!AnnouncesPortChange(event)) continue;
        relist = true;
        const snd_seq_addr_t& at = event.data.addr;
        for (const auto& [address, name] : known.ports)
            if ((event.type == SND_SEQ_EVENT_PORT_EXIT && address == std::pair<int, int>(at.client, at.port)) ||
                (event.type == SND_SEQ_EVENT_CLIENT_EXIT && address.first == at.client))
                ended.insert(name);
    }
    if (!relist) return {};
    return Relist(known, list, ended);
}

std::vector<SMidiPortChange> CAlsaPortWatch::TakeChanges() {
    // Asked on the UI thread: a flood sent to the port is read in bounded
    // bites, and a bite that fills up is taken as a change.
    constexpr int kMostReadsPerAsk = 1024;
    std::vector<snd_seq_event_t> events;
    bool lostSome = false;
    bool drained = false;
    for (int reads = 0; reads < kMostReadsPerAsk && !drained; ++reads) {
        snd_seq_event_t* event = nullptr;
        const int result = snd_seq_event_input(m_seq, &event);
        if (result == -ENOSPC)
            // The kernel's queue overflowed and dropped announcements.
            lostSome = true;
        else if (result < 0 || !event)
            drained = true;
        else
            events.push_back(*event);
    }
    const Lister list = [this] { return List(); };
    std::vector<SMidiPortChange> changes = Apply(events, m_known, list);
    if ((lostSome || !drained) && changes.empty()) return Relist(m_known, list, {});
    return changes;
}

CAlsaPortWatch::Ports CAlsaPortWatch::List() const {
    Ports ports;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_t* port = nullptr;
    snd_seq_port_info_alloca(&port);
    const unsigned playable = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION;
    const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(m_seq, client) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client);
        if (clientId == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, clientId);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(m_seq, port) >= 0) {
            if (!(snd_seq_port_info_get_type(port) & playable)) continue;
            if ((snd_seq_port_info_get_capability(port) & writable) != writable) continue;
            const int portId = snd_seq_port_info_get_port(port);
            const std::string systemName = std::string(snd_seq_client_info_get_name(client)) + ":" +
                                           snd_seq_port_info_get_name(port) + " " + std::to_string(clientId) + ":" +
                                           std::to_string(portId);
            std::string kept = m_keptName(systemName);
            if (!kept.empty()) ports.emplace(std::pair(clientId, portId), std::move(kept));
        }
    }
    return ports;
}

}  // namespace KE
