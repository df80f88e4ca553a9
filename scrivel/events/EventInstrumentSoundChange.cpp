/*
 * Carries three sorts of sound change in one record: m_type decides whether m_value is a bank, a
 * key or a zero-based channel, and m_program matters only with a bank. Play queues messages or
 * switches, while export writes banks and programs to the file and leaves key and channel switches
 * in the track's playback state. Text typed in the event list is checked in SetColumnText and
 * reaches the fields through the setters, which call PrepareModify before changing anything. The
 * link to the engraved counterpart is cut before the event is deleted.
 */
#include "scrivel/events/EventInstrumentSoundChange.h"

#include <cstdio>

#include "scrivel/events/EventEngraving.h"
#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventListText.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PitchName.h"

namespace KE {

// The versionable flag lets records of older schemas reach Serialize, which then chooses the
// layout by schema number.
IMPLEMENT_SERIAL(CEventInstrumentSoundChange, CMidiEvent, VERSIONABLE_SCHEMA | 600)

namespace {
// Lets text produced by GetColumnText be typed back: "3h / 5h" becomes "3/5". The letter h is no
// hex digit, so no part of a number is lost.
std::string WithoutSpacesAndHexMarks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != 'h' && c != 'H') out += c;
    return out;
}

// Reads the reference that Serialize wrote for the counterpart. Null is a valid result and means
// the event has none.
CEventEngraving* ReadCounterpart(CArchive& ar) {
    const CRuntimeClass* cls = CEventEngraving::s_pSoundChangeClass;
    if (!cls || !CEventEngraving::s_pfnFromObject) {
        // A null reference is just this one tag word, so reading it consumes the whole reference
        // and keeps the archive in step. Any other tag would need the engraved class to be read.
        if (ar.ReadWord() != CArchive::wNullTag)
            ar.Fail(CArchiveException::badClass, "engraved sound change without an engraved layer");
        return nullptr;
    }
    CObject* object = ar.ReadObject(cls);
    if (!object) return nullptr;
    // CEventEngraving is not derived from CObject, so the registered function has to find the
    // interface of the loaded object.
    CEventEngraving* piece = CEventEngraving::s_pfnFromObject(object);
    if (!piece) ar.Fail(CArchiveException::badClass, "engraved sound change of the wrong class");
    return piece;
}
}  // namespace

// Without a stream the event is neither inserted nor reported to the hook; Clone relies on this to
// finish the copy first.
CEventInstrumentSoundChange::CEventInstrumentSoundChange(CUndoManager* undo, CEventStream* stream, std::int32_t tick,
                                                         int type, int value, int program, CEventEngraving* engraved,
                                                         CMidiEvent* hint)
    : CMidiEvent(undo, tick), m_type(type), m_value(WORD(value)), m_program(BYTE(program)), m_pEngraved(engraved) {
    // Keeps the key to the single byte that Serialize writes for this type, so 0x13C becomes 0x3C.
    if (type == kKeySwitch) m_value = WORD(value & 0xff);
    if (stream) {
        // A hint from another stream says nothing about a position in this one, so it is ignored
        // and the insertion starts from the tail.
        if (hint && hint->GetStream() == stream)
            stream->InsertNear(undo, this, hint);
        else
            stream->Insert(undo, this, true);
        ReportEventToHook(1, this);
    }
}

void CEventInstrumentSoundChange::Serialize(CArchive& ar) {
    const UINT schema = ar.IsLoading() ? PeekSchema(ar) : 600;
    CMidiEvent::Serialize(ar);
    if (ar.IsStoring()) {
        // The type goes first because the size of what follows depends on it: three bytes for bank
        // and program, one for a key, two for a channel. The loading switch below has to match
        // this byte for byte.
        ar << WORD(m_type);
        switch (m_type) {
        case kBankProgram:
            ar << m_program << m_value;
            break;
        case kKeySwitch:
            ar << BYTE(m_value);
            break;
        default:
            ar << m_value;
            break;
        }
        ar.WriteObject(m_pEngraved ? m_pEngraved->GetPieceObject() : nullptr);
        ar << m_name;
        return;
    }
    // Records up to schema 500 have no type and no name, only program, bank and counterpart, so
    // they load as bank and program. A schema of UINT(-1) is read in the current layout.
    if (schema != UINT(-1) && schema <= 500) {
        m_type = kBankProgram;
        m_program = ar.ReadByte();
        m_value = ar.ReadWord();
        m_pEngraved = ReadCounterpart(ar);
        return;
    }
    m_type = ar.ReadWord();
    switch (m_type) {
    case kBankProgram:
        m_program = ar.ReadByte();
        m_value = ar.ReadWord();
        break;
    case kKeySwitch:
        m_value = ar.ReadByte();
        break;
    case kChannelSwitch:
        m_value = ar.ReadWord();
        break;
    default:
        // The size of an unknown kind's data cannot be told, so nothing after it could be read in
        // step.
        ar.Fail(CArchiveException::badFormat, "unknown kind of instrument sound change");
    }
    m_pEngraved = ReadCounterpart(ar);
    ar >> m_name;
}

const char* CEventInstrumentSoundChange::GetTypeText() const {
    switch (m_type) {
    case kBankProgram:
        return "Bank / Program";
    case kKeySwitch:
        return "Key Switch";
    case kChannelSwitch:
        return "Channel Switch";
    default:
        return "?";
    }
}

// Two bank changes match on bank and program, whatever their names. Key and channel switches also
// compare the name, so key 36 under two different names counts as two values.
bool CEventInstrumentSoundChange::IsSameValue(const CMidiEvent* other) const {
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CEventInstrumentSoundChange))) return false;
    auto* o = static_cast<const CEventInstrumentSoundChange*>(other);
    if (o->m_type != m_type) return false;
    if (m_type == kBankProgram) return o->m_value == m_value && o->m_program == m_program;
    return o->m_value == m_value && o->m_name == m_name;
}

CMidiEvent* CEventInstrumentSoundChange::Clone(CUndoManager* undo, CEventStream* stream,
                                               std::int32_t tickOffset) const {
    // The copy gets no counterpart, as the engraved piece stays linked to the original. It is
    // built without a stream so that its name is in place before InsertClone puts it in one.
    auto* copy = new CEventInstrumentSoundChange(undo, nullptr, GetTick() + tickOffset, m_type, m_value, m_program,
                                                 nullptr, nullptr);
    copy->m_name = m_name;
    InsertClone(undo, stream, copy);
    return copy;
}

void CEventInstrumentSoundChange::Delete(CUndoManager* undo) {
    if (CEventEngraving* engraved = m_pEngraved) {
        PrepareModify(undo);
        // The link is cleared before the piece is called, so a call that comes back to this event
        // finds no counterpart and cannot delete the piece twice.
        m_pEngraved = nullptr;
        engraved->ReleaseFromEvent(undo);
        engraved->DeleteFromSong(undo);
    }
    CMidiEvent::Delete(undo);
}

// Cuts the link as Delete does, but both the piece and this event live on.
void CEventInstrumentSoundChange::ReleaseEngraved(CUndoManager* undo) {
    if (CEventEngraving* engraved = m_pEngraved) {
        PrepareModify(undo);
        m_pEngraved = nullptr;
        engraved->ReleaseFromEvent(undo);
    }
}

// With an earliest attack at tick 960 this gives 959, whatever tick is stored, which puts the
// change ahead of the notes it is meant for. Without a counterpart, or without notes at its slice,
// the stored tick counts. The stored tick itself is not updated.
std::int32_t CEventInstrumentSoundChange::GetTime() const {
    std::int32_t attack = 0;
    if (m_pEngraved && m_pEngraved->GetEarliestAttackAtSlice(attack)) return attack - 1;
    return GetTick();
}

// All three types count as one kind of state, so a key switch and a bank change are the same kind
// here.
bool CEventInstrumentSoundChange::IsSameStateKind(const CMidiEvent* other) const {
    return other && other->IsKindOf(RUNTIME_CLASS(CEventInstrumentSoundChange));
}

COndrel* CEventInstrumentSoundChange::GetDrawnObject() const {
    return m_pEngraved ? m_pEngraved->GetDrawnObject() : nullptr;
}

bool CEventInstrumentSoundChange::PassesFilter(const CEventListFilter& filter) const {
    return filter.Shows(CEventListFilter::kProgram);
}

void CEventInstrumentSoundChange::Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) {
    const std::int32_t tick = GetTime() + tickOffset;
    if (m_type == kKeySwitch) {
        queue.QueueKeySwitch(track, tick, GetKey());
        return;
    }
    if (m_type == kChannelSwitch) {
        queue.QueueChannelSwitch(track, tick, m_value);
        return;
    }
    const CTrackPlaybackState* state = queue.GetTrackState(track);
    const int method = state ? state->bankSelectMethod : 0;
    // Leaves before the program change too, so a bank and program event then sends nothing at all.
    // A track without playback state has used method 0 above.
    if (method < 0) return;  // no device to select a bank on
    // Messages are packed with the status in the lowest byte, then the controller number, then the
    // value. Channel nibble 2, controller 32 and value 5 give 0x0520B2.
    const DWORD status = DWORD(0xB0 | ChannelNibble(channel));
    auto controller = [&](int number, int value) {
        queue.QueueChannelMessage(track, tick, this, status | DWORD(number) << 8 | DWORD(value & 0x7f) << 16, 3);
    };
    const int bank = m_value;
    switch (method) {
    case 0:
        // Bank 130 goes out as 1 on controller 0 and 2 on controller 32. Bank 0 sends controller 0
        // alone.
        controller(0, bank >> 7);
        // Banks 1..127 live in the low controller alone.
        if (bank >= 1) controller(32, bank & 0x7f);
        break;
    case 1:
        // Methods 1 and 2 use a single controller and send only the low seven bits, so bank 130
        // goes out as 2.
        controller(0, bank & 0x7f);
        break;
    case 2:
        controller(32, bank & 0x7f);
        break;
    case 3: {
        // The bank is sent as a program change of its own, ahead of the real one below. Numbers
        // outside 100..127 fall back to 100, so bank 5 sends 100.
        const int patch = (bank < 100 || bank > 127) ? 100 : bank;
        queue.QueueChannelMessage(track, tick, this, DWORD(0xC0 | ChannelNibble(channel)) | DWORD(patch) << 8, 3);
        break;
    }
    default:
        break;
    }
    // Has to be queued after the bank, because a MIDI device applies a bank selection at the next
    // program change.
    queue.QueueChannelMessage(track, tick, this, DWORD(0xC0 | ChannelNibble(channel)) | DWORD(m_program & 0x7f) << 8,
                              3);
}

void CEventInstrumentSoundChange::WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const {
    if (m_type == kKeySwitch) {
        // Writes nothing to the file: the key is left in the playback state, and without a state
        // it is dropped.
        if (state) state->exportKeySwitch = GetKey();
        return;
    }
    if (m_type == kChannelSwitch) {
        if (state) state->exportChannelOverride = m_value;
        return;
    }
    // Unlike Play, a negative method falls back to 0 here, so the file still gets its bank and
    // program.
    const int method = state && state->bankSelectMethod >= 0 ? state->bankSelectMethod : 0;
    const int previous = state ? state->lastExportedBank : -1;
    // A channel switch exported earlier with the same state redirects this change; a negative
    // override means the caller's channel holds.
    const int ch = state && state->exportChannelOverride >= 0 ? state->exportChannelOverride : channel;
    file.WriteBankSelectAndProgram(GetTick(), ch, method, previous, m_value, m_program);
    if (state) {
        // Handed over as the previous bank at the next export with this state; -1 stands for none
        // when there is no state.
        state->lastExportedBank = m_value;
        state->exportedProgram = m_program;
    }
}

bool CEventInstrumentSoundChange::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    const bool hex = cell.Hex();
    // Set before the column test, so columns passed on to the base class start with this colour as
    // well.
    cell.colour = cell.rowFlag ? 0xFFC4C4 : 0xFFE0E0;
    if (column < 4 || column > 10) return CMidiEvent::GetColumnText(column, cell, text);
    text.clear();
    switch (column) {
    case 4:
        text = GetTypeText();
        return true;
    case 5:
        if (m_type == kBankProgram) {
            static const char* const kLabels[5] = {"Ctl 0 / Ctl 32 values ", "Ctl 0 value ", "ctl 32 value ",
                                                   "Program select (100-127) ", "Bank number "};
            // Methods 0..3 pick their own label; any other method, negative ones included, takes
            // the last.
            text = kLabels[(cell.bankMethod >= 0 && cell.bankMethod <= 3) ? cell.bankMethod : 4];
        } else {
            text = m_type == kKeySwitch ? "KS Pitch" : "Channel";
        }
        return true;
    case 6:
        if (m_type == kBankProgram) {
            if (cell.bankMethod == 0) {
                char buffer[32];
                // Splits the bank as Play does for method 0: 130 shows as "1 / 2", or as "1h / 2h"
                // in hex.
                std::snprintf(buffer, sizeof buffer, hex ? "%Xh / %Xh" : "%i / %i", m_value >> 7, m_value & 0x7f);
                text = buffer;
            } else {
                text = FormatListNumber(hex ? "%Xh" : "%i", m_value);
            }
        } else if (m_type == kKeySwitch) {
            text = FormatListNumber(hex ? "%Xh" : "%i", GetKey()) + " (" + FormatPitchName(GetKey(), false) + ")";
        } else {
            // Channels are stored from 0 and shown from 1, so a stored 9 shows as 10.
            // SetColumnText takes the one off again.
            text = FormatListNumber(hex ? "%Xh" : "%i", m_value + 1);
        }
        return true;
    case 7:
        if (m_type == kBankProgram) text = "MIDI Program";
        return true;
    case 8:
        // Shown from 1 like the channel: a stored program 15 reads 16, or 10h in hex.
        if (m_type == kBankProgram) text = FormatListNumber(hex ? "%Xh" : "%i", m_program + 1);
        return true;
    default:
        return true;
    }
}

// False means the text was refused and error says why. True means the column was handled, which
// includes blank text that changes nothing.
bool CEventInstrumentSoundChange::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                                const std::string& typed, std::string& error) {
    const bool hex = cell.Hex();
    // The position cannot be typed because GetTime derives it from the notes at the counterpart's
    // slice.
    if (column == 3) {
        const char* name = GetTypeText();
        char buffer[400];
        std::snprintf(buffer, sizeof buffer,
                      "The playback location of a %s is always one tick before the earliest of any notes at the same "
                      "score location.  To change the location of the %s, select it in the score, and type Shift + "
                      "RightArrow or Shift + LeftArrow.",
                      name, name);
        error = buffer;
        return false;
    }
    if (column == 6 && m_type == kBankProgram) {
        const std::string text = WithoutSpacesAndHexMarks(typed);
        if (text.empty()) return true;
        int bank = 0;
        if (cell.bankMethod == 0) {
            int a = 0, b = 0;
            unsigned ua = 0, ub = 0;
            bool read = hex ? std::sscanf(text.c_str(), "%X/%X", &ua, &ub) == 2
                            : std::sscanf(text.c_str(), "%i/%i", &a, &b) == 2;
            if (hex) {
                // The hex conversion needs unsigned targets. Anything above 255 is cut to 256,
                // which fits an int and still fails the range test below: 1FF becomes 256 and is
                // refused.
                a = ua > 255u ? 256 : int(ua);
                b = ub > 255u ? 256 : int(ub);
            }
            if (!read) {
                error = "Expecting bank selection values for controller 0 and controller 32, separated by a slash (/)";
                return false;
            }
            if (a < 0 || a > 127 || b < 0 || b > 127) {
                error = "The bank selection controller #0 and controller #32 values must be between 0 and 127.";
                return false;
            }
            // The reverse of the split in GetColumnText: "1/2" gives 1 * 128 + 2 = 130.
            bank = a * 128 + b;
        } else {
            if (!ReadTypedNumber(text, hex, 0xFFFF, bank)) {
                error = "Expecting bank number.";
                return false;
            }
            // 16383 is 127 * 128 + 127, the largest bank two seven-bit controllers can express.
            if (bank < 0 || bank > 16383) {
                error =
                    "The bank number must be between 0 and 16383, or perhaps less than 16383, depending on the MIDI "
                    "device.";
                return false;
            }
        }
        // Reached only when the text has passed its checks, so refused text leaves the event
        // untouched. The program is passed back unchanged.
        RunEdit(undo, "Set MIDI Bank Change", [&] { SetBankProgram(undo, bank, m_program); });
        return true;
    }
    if (column == 6 && m_type == kKeySwitch) {
        if (typed.empty()) return true;
        int key = GetKey();
        if (!ParsePitchField(typed, GetKey(), hex, key, error)) return false;
        // A key outside the MIDI range leaves the event as it was.
        if (key < 0 || key > 127) return true;
        RunEdit(undo, "Set Key Switch", [&] { SetKeySwitch(undo, key); });
        return true;
    }
    if (column == 6 && m_type == kChannelSwitch) {
        if (typed.empty()) return true;
        int channel = 0;
        if (!ReadTypedNumber(typed, hex, 16, channel) || channel < 1 || channel > 16) {
            error = "Expecting channel number 1 to 16.";
            return false;
        }
        // Typed channels run from 1 to 16 and are stored as 0 to 15.
        RunEdit(undo, "Set Channel Switch", [&] { SetChannelSwitch(undo, channel - 1); });
        return true;
    }
    if (column == 8 && m_type == kBankProgram) {
        const std::string text = WithoutSpacesAndHexMarks(typed);
        if (text.empty()) return true;
        int program = 0;
        if (!ReadTypedNumber(text, hex, 128, program) || program < 1 || program > 128) {
            error = "Expecting bank and program number, separated by slash (/).";
            return false;
        }
        // Programs 1 to 128 are stored as 0 to 127, and the bank stays as it is.
        RunEdit(undo, "Set MIDI Program", [&] { SetBankProgram(undo, m_value, program - 1); });
        return true;
    }
    return CMidiEvent::SetColumnText(song, undo, column, cell, typed, error);
}

void CEventInstrumentSoundChange::SetBankProgram(CUndoManager* undo, int bank, int program) {
    // Must come before the assignments, so that the state handed to undo is the old one. The same
    // order holds in the setters below.
    PrepareModify(undo);
    m_type = kBankProgram;
    m_value = WORD(bank);
    m_program = BYTE(program);
}

void CEventInstrumentSoundChange::SetKeySwitch(CUndoManager* undo, int key) {
    PrepareModify(undo);
    m_type = kKeySwitch;
    m_value = WORD(key & 0xff);
}

void CEventInstrumentSoundChange::SetChannelSwitch(CUndoManager* undo, int channel) {
    PrepareModify(undo);
    m_type = kChannelSwitch;
    m_value = WORD(channel);
}

void CEventInstrumentSoundChange::SetName(CUndoManager* undo, const std::string& name) {
    PrepareModify(undo);
    m_name = name;
}

// Sets only this event's side of the link; the piece's own pointer to its event is left to the
// caller.
void CEventInstrumentSoundChange::SetEngraved(CUndoManager* undo, CEventEngraving* engraved) {
    PrepareModify(undo);
    m_pEngraved = engraved;
}

CUndoSnapshot* CEventInstrumentSoundChange::CreateSnapshot() { return new CEventInstrumentSoundChangeUndoSnapshot; }

void CEventInstrumentSoundChange::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast is unchecked, so the snapshot must be one made by this class's CreateSnapshot.
    SaveOrRestoreFields(*this, save, static_cast<CEventInstrumentSoundChangeUndoSnapshot&>(*snapshot));
}

}  // namespace KE
