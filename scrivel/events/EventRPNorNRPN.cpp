/*
 * Implements a registered or non-registered parameter change as one event that stands for several
 * controller messages. The control change base holds the controller and the parameter number, and
 * this class adds the 14-bit data value and a flag for a low half still to come. Playing and MIDI
 * export split the data value into two 7-bit halves for controllers 6 and 38. The event list shows
 * and reads that value in a form that depends on the parameter: a pair for parameter 0, a signed
 * offset for parameter 1, a plain number otherwise.
 */
#include "scrivel/events/EventRPNorNRPN.h"

#include <cstdio>

#include "scrivel/events/EventListText.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"

namespace KE {

IMPLEMENT_SERIAL(CEventRPNorNRPN, CEventControlChange, VERSIONABLE_SCHEMA | 600)

namespace {
// The index is the registered parameter number, so the order is fixed. No name is the beginning of
// another, which lets SetColumnText take the first one that matches.
const char* const kRpnNames[5] = {"Pitch Bend Sensitivity", "Fine Tuning", "Coarse Tuning", "Tuning Program Select",
                                  "Tuning Bank Select"};
}  // namespace

// Built on the first call and kept, so the returned reference stays valid. Entries are separated
// by line breaks with none at the end: "Pitch Bend Sensitivity (0)", "Fine Tuning (1)" and so on.
const std::string& CEventRPNorNRPN::GetRpnNameList() {
    static const std::string list = [] {
        std::string text;
        for (int i = 0; i < 5; ++i) {
            if (i) text += "\n";
            text += kRpnNames[i];
            text += FormatListNumber(" (%i)", i);
        }
        return text;
    }();
    return list;
}

// The parameter number is handed to the base as its controller value. The base gets no stream,
// because the event should be inserted once, by InsertNew below, when the data value is set as
// well.
CEventRPNorNRPN::CEventRPNorNRPN(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int controller,
                                 int parameter, int dataValue, bool awaitingLowHalf, bool fromTail)
    : CEventControlChange(undo, nullptr, tick, controller, parameter, fromTail),
      m_dataValue(dataValue),
      m_awaitingLowHalf(awaitingLowHalf ? 1 : 0) {
    InsertNew(undo, stream, fromTail);
}

// The data value takes 16 bits, enough for the 14 it uses. The awaiting flag is not written by
// this class.
void CEventRPNorNRPN::Serialize(CArchive& ar) {
    CEventControlChange::Serialize(ar);
    if (ar.IsStoring())
        ar << WORD(m_dataValue);
    else
        m_dataValue = ar.ReadWord();
}

// The awaiting flag plays no part in the comparison.
bool CEventRPNorNRPN::IsSameValue(const CMidiEvent* other) const {
    return CEventControlChange::IsSameValue(other) &&
           static_cast<const CEventRPNorNRPN*>(other)->m_dataValue == m_dataValue;
}

// The copy never waits for a low half, even when the source does: the flag is passed as false.
CMidiEvent* CEventRPNorNRPN::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventRPNorNRPN(undo, nullptr, GetTick() + tickOffset, GetController(), GetValue(), m_dataValue,
                                     false, true);
    InsertClone(undo, stream, copy);
    return copy;
}

// Resets the parameter number and its data but leaves the controller, so a registered parameter
// stays a registered one.
void CEventRPNorNRPN::SetDefaultValue(CUndoManager* undo) {
    PrepareModify(undo);
    m_value = 0;
    m_dataValue = 0;
}

// Stores the value unchecked. Playback and export use only its low 14 bits, so callers should keep
// to 0 to 16383.
void CEventRPNorNRPN::SetDataValue(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_dataValue = value;
}

void CEventRPNorNRPN::SetAwaitingLowHalf(CUndoManager* undo, bool awaiting) {
    PrepareModify(undo);
    m_awaitingLowHalf = awaiting ? 1 : 0;
}

// Names exist for registered parameters 0 to 4; number 5 becomes "RPN param 5". Non-registered
// ones share one text without a number.
std::string CEventRPNorNRPN::GetParameterName() const {
    if (!IsRegistered()) return "NRPN param";
    int p = GetParameter();
    if (p >= 0 && p < 5) return kRpnNames[p];
    return FormatListNumber("RPN param %i", p);
}

// Only registered parameters have a list to choose from; for the others, false means there are no
// choices.
bool CEventRPNorNRPN::GetValueChoicesText(int column, bool hex, std::string& text) const {
    if (column == 5) {
        if (!IsRegistered()) return false;
        text = GetRpnNameList();
        return true;
    }
    return CEventControlChange::GetValueChoicesText(column, hex, text);
}

// The base class goes first, since data entry applies to the parameter selected last. All messages
// carry the same tick, so the order of queueing matters. Data value 8292 splits into 64 and 100,
// which with nibble 0 gives 0x4006B0 and then 0x6426B0.
void CEventRPNorNRPN::Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) {
    CEventControlChange::Play(track, tickOffset, queue, channel);
    const DWORD status = DWORD(0xB0 | ChannelNibble(channel));
    const std::int32_t tick = GetTick() + tickOffset;
    queue.QueueChannelMessage(track, tick, this, status | DWORD(6) << 8 | DWORD((m_dataValue >> 7) & 0x7f) << 16, 0);
    queue.QueueChannelMessage(track, tick, this, status | DWORD(38) << 8 | DWORD(m_dataValue & 0x7f) << 16, 0);
}

void CEventRPNorNRPN::WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState*) const {
    const int high = GetController();
    // The stored controller is the one for the high half, and the low half uses the number below
    // it: 101 and 100 for registered parameters, 99 and 98 for the others. Parameter 1 is thus
    // written as 0 and 1.
    file.WriteControlChangePair(GetTick(), channel, high, high - 1, (m_value >> 7) & 0x7f, m_value & 0x7f);
    // A low half of zero is left out: 256 writes controller 6 with 2 and nothing for 38, while 306
    // writes 2 and 50.
    if (m_dataValue & 0x7f)
        file.WriteControlChangePair(GetTick(), channel, 6, 38, (m_dataValue >> 7) & 0x7f, m_dataValue & 0x7f);
    else
        file.WriteControlChange(GetTick(), channel, 6, (m_dataValue >> 7) & 0x7f);
}

bool CEventRPNorNRPN::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    const bool hex = cell.Hex();
    const int parameter = GetParameter();
    char buffer[96];
    switch (column) {
    case 4:
        GetTypeName(text);
        return true;
    case 5:
        std::snprintf(buffer, sizeof buffer, hex ? "%s (%Xh) " : "%s (%i) ", GetParameterName().c_str(), parameter);
        text = buffer;
        return true;
    case 6:
        text = FormatListNumber(hex ? "%Xh" : "%i", parameter);
        return true;
    case 7:
        if (!IsRegistered()) {
            text = "Param value ";
        } else {
            static const char* const kLabels[5] = {"Semitones, cents", "1/8192 semitone (+/-) ", "cents (+/-) ",
                                                   "Tuning program # ", "Tuning bank # "};
            // The bounds test guards the table, as a registered parameter may hold a number above
            // 4.
            text = parameter >= 0 && parameter < 5 ? kLabels[parameter] : "Undef RPN value ";
        }
        return true;
    case 8:
        // Bend sensitivity keeps semitones in the high seven bits and cents in the low seven, so
        // 306 shows as "2,50".
        if (IsRegistered() && parameter == 0) {
            std::snprintf(buffer, sizeof buffer, hex ? "%Xh,%Xh" : "%i,%i", (m_dataValue >> 7) & 0x7f,
                          m_dataValue & 0x7f);
            text = buffer;
        } else if (IsRegistered() && parameter == 1) {
            // Fine tuning is centred on 8192 in the stored form.
            text = FormatListNumber(hex ? "%Xh" : "%i", hex ? m_dataValue : m_dataValue - 8192);
        } else {
            text = FormatListNumber(hex ? "%Xh" : "%i", m_dataValue);
        }
        return true;
    default:
        return CEventControlChange::GetColumnText(column, cell, text);
    }
}

bool CEventRPNorNRPN::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                    const std::string& typed, std::string& error) {
    const bool hex = cell.Hex();
    // Used for reading only; the base class gets the text as typed at the end.
    const std::string text = WithoutHexMarks(typed);
    switch (column) {
    case 5: {
        if (!IsRegistered()) return true;
        if (text.empty()) return true;
        for (int i = 0; i < 5; ++i) {
            // The names are compared as the text, without the hexadecimal marks.
            std::string name = WithoutHexMarks(kRpnNames[i]);
            // Only the beginning has to match, so the number in brackets that the list adds after
            // a name does no harm.
            if (text.compare(0, name.size(), name) == 0) {
                RunEdit(undo, "Set RPN Param Type", [&] { SetParameter(undo, i); });
                return true;
            }
        }
        error = "Expecting RPN parameter type selected from list.";
        return false;
    }
    case 6: {
        if (text.empty()) return true;
        int value = 0;
        const bool read = ReadTypedNumber(text, hex, 0x3FFF, value);
        // Registered parameters are limited to the five named ones, others may use the whole
        // 14-bit range.
        if (IsRegistered()) {
            if (!read || value < 0 || value > 4) {
                error = "Expecting an RPN (registered parameter number) value 0 to 4.";
                return false;
            }
            RunEdit(undo, "Set RPN Type", [&] { SetParameter(undo, value); });
        } else {
            if (!read || value < 0 || value > 16383) {
                error = "Expecting an NRPN registered parameter number";
                return false;
            }
            RunEdit(undo, "Set NRPN Type", [&] { SetParameter(undo, value); });
        }
        return true;
    }
    case 8: {
        if (text.empty()) return true;
        if (IsRegistered() && GetParameter() == 0) {
            int semitones = 0, cents = 0;
            bool read;
            if (hex) {
                unsigned a = 0, b = 0;
                read = std::sscanf(text.c_str(), "%X,%X", &a, &b) == 2;
                // Read as unsigned, a huge entry could turn negative as an int. Anything above 255
                // becomes 256 instead, which the range test below refuses.
                semitones = a > 255u ? 256 : int(a);
                cents = b > 255u ? 256 : int(b);
            } else {
                read = std::sscanf(text.c_str(), "%i,%i", &semitones, &cents) == 2;
            }
            if (!read) {
                error =
                    "Expecting pitch sensitivity as 'semitones,cents' where the semitone and cent values are >= 0.  "
                    "There are 100 cents per semitone.";
                return false;
            }
            if (semitones < 0 || semitones > 127 || cents < 0 || cents > 99) {
                error = "Expecting pitch sensitivity as semitones and cents (1/100th of semitone)";
                return false;
            }
            // Cents of at most 99 fit into the low seven bits, so the halves cannot mix: "12,50"
            // is stored as 1586.
            RunEdit(undo, "Set RPN Pitch Sensitivity", [&] { SetDataValue(undo, semitones * 128 + cents); });
            return true;
        }
        int value = 0;
        if (!ReadTypedNumber(text, hex, 0x3FFF, value)) {
            error = "Expecting a number.";
            return false;
        }
        if (IsRegistered() && GetParameter() == 1) {
            // Hexadecimal entry is the stored form, decimal the signed offset, just as
            // GetColumnText shows them. Both are brought to the signed form for one range test and
            // shifted back after it: 2000h becomes 0 and then 8192, and decimal 100 becomes 8292.
            if (hex) value -= 8192;
            if (value < -8192 || value > 8191) {
                error =
                    "Expecting fine tuning value in range -8192 to 8191. One unit is equal to 1/8192 of a semitone.";
                return false;
            }
            value += 8192;
        } else if (value < 0 || value > 16383) {
            error = "Controller value is out of range.";
            return false;
        }
        // The title is a temporary string that lives until RunEdit returns, so its pointer must
        // not be kept beyond the call.
        RunEdit(undo, ("Set " + GetParameterName()).c_str(), [&] { SetDataValue(undo, value); });
        return true;
    }
    default:
        return CEventControlChange::SetColumnText(song, undo, column, cell, typed, error);
    }
}

CUndoSnapshot* CEventRPNorNRPN::CreateSnapshot() { return new CEventRPNorNRPNUndoSnapshot; }

void CEventRPNorNRPN::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // Needs a snapshot from CreateSnapshot above, as the cast is not checked.
    SaveOrRestoreFields(*this, save, static_cast<CEventRPNorNRPNUndoSnapshot&>(*snapshot));
}

}  // namespace KE
