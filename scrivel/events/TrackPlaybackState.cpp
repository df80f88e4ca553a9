/*
 * Gathers the sound, controllers and parameter numbers set by events before the starting point,
 * then sends them as short MIDI messages so that playing can begin in the middle of a song.
 * ResetPlaybackState loads the track's own values first, RecordState lets events overwrite them in
 * the order they are passed, and SendTrackSetup sends from the result. A channel of 16 stands for
 * automatic and is replaced by allocatedChannel. Without a track, fixed defaults take the place of
 * its settings.
 */
#include "scrivel/events/TrackPlaybackState.h"

#include <algorithm>

#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/song/OutputDevice.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {
DWORD Controller(int channel, int number, int value) {
    // Channel 0, controller 7, value 100 packs to 0x6407B0; the masks keep oversized values out of
    // the neighbouring bytes.
    return DWORD(0xB0 | (channel & 0x0f)) | DWORD(number & 0x7f) << 8 | DWORD(value & 0x7f) << 16;
}
}  // namespace

CTrackPlaybackState::CTrackPlaybackState(CTrack* track) : m_pTrack(track) {
    std::fill(std::begin(lastNoteOff), std::end(lastNoteOff), kNoNoteOff);
}

int CTrackPlaybackState::mainChannel() const { return m_pTrack ? m_pTrack->GetMidiChannel() : 16; }

int CTrackPlaybackState::initialVolume() const { return m_pTrack ? m_pTrack->GetVolume(nullptr, nullptr) : 96; }

int CTrackPlaybackState::ResolveChannel(int channelSource) const {
    if (channelOverride >= 0) return channelOverride;
    int channel = mainChannel();
    // A second or third channel of 16 falls back on the main one: source 1 with main channel 3 and
    // second channel 16 gives 3.
    if (m_pTrack && channelSource == 1 && m_pTrack->GetSecondChannel() != 16) channel = m_pTrack->GetSecondChannel();
    if (m_pTrack && channelSource == 2 && m_pTrack->GetThirdChannel() != 16) channel = m_pTrack->GetThirdChannel();
    return channel == 16 ? allocatedChannel : channel;
}

// The volume scale, allocated channel, delay, highlight flag and export fields are not touched
// here and outlast a reset.
void CTrackPlaybackState::ResetPlaybackState() {
    currentProgram = m_pTrack ? m_pTrack->GetProgram() : 0;
    currentBank = m_pTrack ? m_pTrack->GetBank() : 0;
    channelOverride = -1;
    keySwitch = 0;
    std::fill(std::begin(controllerSeen), std::end(controllerSeen), false);
    std::fill(std::begin(controllerValue), std::end(controllerValue), 0);
    parameterEvents.clear();
    controllerSeen[7] = true;
    controllerValue[7] = initialVolume();
    pitchBend = 0;
    std::fill(std::begin(lastNoteOff), std::end(lastNoteOff), kNoNoteOff);
    soundingCount = 0;
    lastChordName.clear();
    if (const COutputDevice* device = m_pTrack ? m_pTrack->GetOutputDevice() : nullptr)
        bankSelectMethod = device->GetOptionWord();
}

void CTrackPlaybackState::RecordState(const CMidiEvent* event) {
    if (!event) return;
    if (event->IsKindOf(RUNTIME_CLASS(CEventInstrumentSoundChange))) {
        auto* change = static_cast<const CEventInstrumentSoundChange*>(event);
        switch (change->GetType()) {
        case CEventInstrumentSoundChange::kBankProgram:
            currentBank = change->GetBank();
            currentProgram = change->GetProgram();
            break;
        case CEventInstrumentSoundChange::kKeySwitch:
            keySwitch = change->GetKey();
            break;
        default:
            channelOverride = change->GetChannel();
            break;
        }
    } else if (event->IsKindOf(RUNTIME_CLASS(CEventProgramChange))) {
        currentProgram = static_cast<const CEventProgramChange*>(event)->GetProgram();
    } else if (event->IsKindOf(RUNTIME_CLASS(CEventRPNorNRPN))) {
        auto* rpn = static_cast<const CEventRPNorNRPN*>(event);
        auto same = [&](const CEventRPNorNRPN* e) {
            return e->GetController() == rpn->GetController() && e->GetParameter() == rpn->GetParameter();
        };
        // An earlier event for the same controller and parameter is dropped, so the list holds one
        // entry per parameter, the most recently set last. The entries are borrowed pointers: the
        // events must live until the list is cleared.
        parameterEvents.erase(std::remove_if(parameterEvents.begin(), parameterEvents.end(), same),
                              parameterEvents.end());
        parameterEvents.push_back(rpn);
    } else if (event->IsKindOf(RUNTIME_CLASS(CEventControlChange))) {
        auto* cc = static_cast<const CEventControlChange*>(event);
        controllerSeen[cc->GetController() & 0x7f] = true;
        controllerValue[cc->GetController() & 0x7f] = cc->GetValue();
    } else if (event->IsKindOf(RUNTIME_CLASS(CEventPitchBend))) {
        pitchBend = static_cast<const CEventPitchBend*>(event)->GetValue();
    }
}

// The bank goes out before the program because a MIDI device applies a bank select at the next
// program change. Method 0 splits the bank into 7-bit halves: 1000 becomes 7 on controller 0 and
// 104 on controller 32. A program outside 0 to 127 is left out, while the bank is still sent.
void CTrackPlaybackState::SendBankAndProgram(int method, int bank, int program, int channel, const SendProc& send) {
    const int ch = channel & 0x0f;
    switch (method) {
    case 0:
        send(Controller(ch, 0, bank >> 7));
        send(Controller(ch, 32, bank & 0x7f));
        break;
    case 1:
        send(Controller(ch, 0, bank & 0x7f));
        break;
    case 2:
        send(Controller(ch, 32, bank & 0x7f));
        break;
    case 3:
        send(DWORD(0xC0 | ch) | DWORD(bank & 0x7f) << 8);
        break;
    default:
        break;
    }
    if (program >= 0 && program <= 127) send(DWORD(0xC0 | ch) | DWORD(program) << 8);
}

void CTrackPlaybackState::SendTrackSetup(int channel, const SendProc& send) const {
    if (m_pTrack && m_pTrack->IsConductor()) return;
    const int ch = channel & 0x0f;
    if (bankSelectMethod >= 0) SendBankAndProgram(bankSelectMethod, currentBank, currentProgram, ch, send);
    for (const CEventRPNorNRPN* rpn : parameterEvents) {
        const int number = rpn->GetController();
        // The parameter has to be selected, high half then low half, before data entry on
        // controllers 6 and 38 can reach it. A data value of 256 goes out as 2 and 0.
        send(Controller(ch, number, rpn->GetParameter() >> 7));
        send(Controller(ch, number - 1, rpn->GetParameter() & 0x7f));
        send(Controller(ch, 6, rpn->GetDataValue() >> 7));
        send(Controller(ch, 38, rpn->GetDataValue() & 0x7f));
    }
    if (keySwitch) {
        send(DWORD(0x90 | ch) | DWORD(keySwitch & 0x7f) << 8 | DWORD(64) << 16);
        send(DWORD(0x80 | ch) | DWORD(keySwitch & 0x7f) << 8 | DWORD(64) << 16);
    }
    for (int c = 1; c <= 120; ++c) {
        if (c == 7) {
            // Volume goes out even if no event set it, with the volume scale applied, and on the
            // channel SendVolume picks rather than the one passed in.
            SendVolume(send);
            continue;
        }
        if (!controllerSeen[c]) continue;
        // Controllers 1 to 31 except 10 are held as 14-bit values, of which the high seven bits
        // are sent: 8192 gives 64. The others are sent as held.
        const int value = (c <= 31 && c != 10) ? controllerValue[c] >> 7 : controllerValue[c];
        send(Controller(ch, c, value));
    }
}

void CTrackPlaybackState::SendVolume(const SendProc& send) const {
    int channel = mainChannel();
    if (channel == 16) channel = allocatedChannel;
    // A channel still at 16 here means none has been allocated, so nothing is sent.
    if (channel < 0 || channel > 15) return;
    send(Controller(channel, 7, ScaleVelocity(controllerValue[7], volumeScale)));
}

void CTrackPlaybackState::SetVolumeScale(int scale, const SendProc* sendWhilePlaying) {
    volumeScale = scale;
    if (sendWhilePlaying && *sendWhilePlaying) SendVolume(*sendWhilePlaying);
}

bool CTrackPlaybackState::GetSoundAtTick(std::int32_t tick, int& bank, int& program) const {
    const CEventStream* stream = m_pTrack ? m_pTrack->GetEventStream() : nullptr;
    if (!stream) return false;
    for (const CMidiEvent* p = stream->GetTail(); p; p = p->GetPrev()) {
        // Walking back from the tail, the first match is the latest one, and among several on one
        // tick the last in the stream wins. Without a match, bank and program keep the caller's
        // values.
        if (p->GetTick() > tick || !p->IsKindOf(RUNTIME_CLASS(CEventInstrumentSoundChange))) continue;
        auto* change = static_cast<const CEventInstrumentSoundChange*>(p);
        if (change->GetType() != CEventInstrumentSoundChange::kBankProgram) continue;
        bank = change->GetBank();
        program = change->GetProgram();
        return true;
    }
    return false;
}

}  // namespace KE
