/*
 * Keeps a controller number with its whole value, so that both halves of a 14-bit pair live in one
 * event under the number of the high half. Play and WriteToMidiFile split the value into 7-bit
 * halves again, and Serialize scales the halves found in old archives. The event list shows pan
 * and balance around 0 in decimal but stores them from 0 up; GetDisplayCentre bridges the two for
 * typed input. Names and limits come from the controller table.
 */
#include "scrivel/events/EventControlChange.h"

#include <cstdio>

#include "scrivel/events/ControllerTable.h"
#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CEventControlChange, CEventContinuous, VERSIONABLE_SCHEMA | 600)

CEventControlChange::CEventControlChange(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int controller,
                                         int value, bool fromTail)
    : CEventContinuous(undo, tick), m_controller(BYTE(controller)), m_value(value) {
    InsertNew(undo, stream, fromTail);
}

void CEventControlChange::Serialize(CArchive& ar) {
    // Looked up before the base class reads its part, since the layout of the fields below depends
    // on it. When storing, the number isn't used.
    const UINT schema = ar.IsLoading() ? PeekSchema(ar) : 600;
    CEventContinuous::Serialize(ar);
    if (ar.IsStoring()) {
        // The widest value, 16383, fits the 16-bit word. Loading must read the same byte and word
        // in this order.
        ar << m_controller << WORD(m_value);
        return;
    }
    m_controller = ar.ReadByte();
    if (schema < 448) {
        // Old files kept each half of a 14-bit pair as a byte of its own.
        m_value = ar.ReadByte();
        // A high half is scaled to its place in the 14-bit value, so 64 becomes 8192. A low half
        // keeps its 0 to 127 and is only marked, as its number alone would not show that it came
        // from an old file. Other controllers stay as read.
        if (IsLowHalfOfPair(m_controller))
            m_legacyLowHalf = 1;
        else if (IsFourteenBitController(m_controller))
            m_value *= 128;
        // These archives hold one more byte here; without the skip everything read afterwards
        // would be shifted.
        if (schema < 440) ar.Skip(1);
    } else {
        m_value = ar.ReadWord();
    }
}

bool CEventControlChange::IsSameValue(const CMidiEvent* other) const {
    if (!other || other->GetRuntimeClass() != GetRuntimeClass()) return false;
    auto* o = static_cast<const CEventControlChange*>(other);
    return o->m_controller == m_controller && o->m_value == m_value;
}

CMidiEvent* CEventControlChange::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventControlChange(undo, nullptr, GetTick() + tickOffset, m_controller, m_value, true);
    // The mark isn't a constructor argument, so the copy would lose it without this line.
    copy->m_legacyLowHalf = m_legacyLowHalf;
    InsertClone(undo, stream, copy);
    return copy;
}

void CEventControlChange::SetDefaultValue(CUndoManager* undo) {
    // Pan and balance rest at their centre on the stored scale, not at 0, which would be hard
    // left.
    SetValue(undo, m_controller == 10 ? 64 : m_controller == 8 ? 8192 : 0);
}

bool CEventControlChange::IsSameStateKind(const CMidiEvent* other) const {
    // Only the controller number counts and the value may differ. Unlike IsSameValue, this also
    // accepts classes derived from this one.
    return other && other->IsKindOf(RUNTIME_CLASS(CEventControlChange)) &&
           static_cast<const CEventControlChange*>(other)->m_controller == m_controller;
}

bool CEventControlChange::IsSwitch() const {
    return (m_controller >= 64 && m_controller <= 69) || (m_controller >= 80 && m_controller <= 83);
}

void CEventControlChange::SetValue(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_value = value;
}

bool CEventControlChange::ValidateContinuousEventValue(int value, std::string& error) const {
    const SControllerInfo* row = FindControllerInfo(m_controller);
    // Also the limit for a controller missing from the table. The cases below follow the ranges
    // that FormatContinuousValue prints for the same display types, so a change to one needs the
    // other. The value tested is on the stored scale: a decimal pan of -64 arrives here as 0.
    int maximum = 127;
    if (row) {
        switch (row->displayType) {
        case 3:
        case 4:
        case 5:
        case 7:
            maximum = 16383;
            break;
        case 6:
            maximum = 8191;
            break;
        default:
            break;
        }
    }
    if (value < 0 || value > maximum) {
        error = "Controller value is out of range.";
        return false;
    }
    return true;
}

void CEventControlChange::GetTypeName(std::string& text) const {
    if (const SControllerInfo* row = FindControllerInfo(m_controller)) {
        text = row->name;
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Controller #%i", int(m_controller));
    text = buffer;
}

bool CEventControlChange::HasValueChoices() const { return m_controller == 8 || m_controller == 10 || IsSwitch(); }

bool CEventControlChange::GetValueChoicesText(int column, bool hex, std::string& text) const {
    // One choice per line. SetColumnText reads back the number in the parentheses, so each choice
    // must keep one there, on the displayed scale: "right (63)" becomes 63 + 64 = 127.
    if (column != 5 || !HasValueChoices()) return CEventContinuous::GetValueChoicesText(column, hex, text);
    if (m_controller == 10)
        text = hex ? "left (0h)\nbalanced (40h)\nright (7Fh)" : "left (-64)\nbalanced (0)\nright (63)";
    else if (m_controller == 8)
        text = hex ? "left (0h)\nbalanced (2000h)\nright (3FFFh)" : "left (-8192)\nbalanced (0)\nright (8191)";
    else
        text = hex ? "off (0)\non (7Fh)" : "off (0)\non (127)";
    return true;
}

int CEventControlChange::GetCentreValue(int column, bool hex) const {
    if (column != 6 || hex) return 0;
    return m_controller == 10 ? 64 : m_controller == 8 ? 8192 : 0;
}

int CEventControlChange::GetDisplayCentre(const SEventListCell& cell) const {
    // Hexadecimal shows the stored value itself, so there is nothing to add.
    if (cell.Hex()) return 0;
    return m_controller == 10 ? 64 : m_controller == 8 ? 8192 : 0;
}

bool CEventControlChange::PassesFilter(const CEventListFilter& filter) const {
    switch (m_controller) {
    case 1:
        return filter.Shows(CEventListFilter::kModulation);
    case 7:
        return filter.Shows(CEventListFilter::kVolume);
    case 10:
        return filter.Shows(CEventListFilter::kPan);
    case 64:
        return filter.Shows(CEventListFilter::kSustain);
    // Both halves of a parameter number go with one filter setting, here and in the next pair of
    // cases.
    case 98:
    case 99:
        return filter.Shows(CEventListFilter::kNonRegistered);
    case 100:
    case 101:
        return filter.Shows(CEventListFilter::kRegistered);
    default:
        // Needs both the general setting and the one for this controller number.
        return filter.Shows(CEventListFilter::kOtherControllers) && filter.ShowsController(m_controller);
    }
}

void CEventControlChange::Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) {
    const DWORD status = DWORD(0xB0 | ChannelNibble(channel));
    const std::int32_t tick = GetTick() + tickOffset;
    int lowHalf = 0;
    bool sevenBit = false;
    // A single message does for a controller that isn't the high half of a pair, and for one
    // reported as seven-bit. The message is packed with the status in the lowest byte, then the
    // controller, then the value.
    if (!IsHighHalfOfPair(m_controller, &lowHalf, &sevenBit) || sevenBit) {
        queue.QueueChannelMessage(track, tick, this, status | DWORD(m_controller) << 8 | DWORD(m_value & 0x7f) << 16,
                                  0);
        return;
    }
    // The high half goes first: 8197 sends 8197 >> 7 = 64 here and 8197 & 127 = 5 as the low half.
    queue.QueueChannelMessage(track, tick, this, status | DWORD(m_controller) << 8 | DWORD((m_value >> 7) & 0x7f) << 16,
                              0);
    // A low half of 0 is left out, except for 99 and 101: these select a parameter, whose number
    // is complete only with both halves. Parameter 0 therefore still sends two messages.
    if ((m_value & 0x7f) != 0 || m_controller == 99 || m_controller == 101)
        queue.QueueChannelMessage(track, tick, this, status | DWORD(lowHalf) << 8 | DWORD(m_value & 0x7f) << 16, 0);
}

void CEventControlChange::WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState*) const {
    int lowHalf = 0;
    bool sevenBit = false;
    if (IsHighHalfOfPair(m_controller, &lowHalf, &sevenBit) && !sevenBit) {
        // Both halves go to the file in one call, so 8197 is passed as 64 and 5. With a low half
        // of 0, as in 8192, the high half is written alone.
        if (m_value & 0x7f)
            file.WriteControlChangePair(GetTick(), channel, m_controller, lowHalf, (m_value >> 7) & 0x7f,
                                        m_value & 0x7f);
        else
            file.WriteControlChange(GetTick(), channel, m_controller, (m_value >> 7) & 0x7f);
        return;
    }
    file.WriteControlChange(GetTick(), channel, m_controller, m_value & 0x7f);
}

bool CEventControlChange::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    switch (column) {
    case 4:
        if (const SControllerInfo* row = FindControllerInfo(m_controller)) {
            text = row->name;
        } else {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "Ctlr type %i", int(m_controller));
            text = buffer;
        }
        return true;
    case 5:
        // Column 5 takes the range label and column 6 the number from the same formatter. The
        // descriptive mode is turned into decimal for both, so the number shown is the one
        // SetColumnText can read back.
        FormatContinuousValue(GetRuntimeClass(), m_controller, m_value, cell.mode == 1 ? 1 : 0, nullptr, &text,
                              nullptr);
        text += " ";
        return true;
    case 6:
        FormatContinuousValue(GetRuntimeClass(), m_controller, m_value, cell.mode == 1 ? 1 : 0, nullptr, nullptr,
                              &text);
        return true;
    default:
        return CEventContinuous::GetColumnText(column, cell, text);
    }
}

bool CEventControlChange::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                        const std::string& text, std::string& error) {
    if (column != 5 || !HasValueChoices())
        return CEventContinuous::SetColumnText(song, undo, column, cell, text, error);
    if (text.empty()) return true;
    int value = 0;
    // Only the number after the parenthesis is read; the word before it is free. In hexadecimal
    // "off (0)" works without the h too, because the count of converted numbers is already 1 when
    // the h fails to match.
    size_t open = text.find('(');
    bool read = false;
    if (open != std::string::npos) {
        if (cell.Hex()) {
            unsigned v = 0;
            read = std::sscanf(text.c_str() + open, "(%xh)", &v) == 1;
            value = int(v);
        } else {
            read = std::sscanf(text.c_str() + open, "(%i)", &value) == 1;
        }
    }
    if (!read) {
        error = "Either select a choice for the list, or else enter the value in the next cell rather than this cell.";
        return false;
    }
    // Back to the stored scale: "left (-8192)" becomes 0 and "balanced (0)" becomes 8192 for
    // balance.
    value += GetDisplayCentre(cell);
    std::string name;
    GetTypeName(name);
    RunEdit(undo, ("Set " + name).c_str(), [&] { SetValue(undo, value); });
    return true;
}

CUndoSnapshot* CEventControlChange::CreateSnapshot() { return new CEventControlChangeUndoSnapshot; }

void CEventControlChange::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // Must name the same snapshot type that CreateSnapshot makes, as the cast isn't checked.
    SaveOrRestoreFields(*this, save, static_cast<CEventControlChangeUndoSnapshot&>(*snapshot));
}

}  // namespace KE
