/*
 * Turns queued messages and streams into plain text, so that a test can compare a whole result
 * with one string, and checks the links of a stream. Describe and ExpectConsistent complement each
 * other: the first follows only the forward links, the second also verifies the backward ones.
 */
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventTempo.h"

namespace KE::test {

// Keeps the order of queueing and leaves out the ticks. The status is the lowest byte of a
// message, with the data bytes above it.
std::vector<std::string> CRecordingQueue::Messages() const {
    std::vector<std::string> out;
    for (const Item& item : items) {
        const int status = int(item.message & 0xff);
        // Program change (C0) and channel pressure (D0) carry a single data byte, whatever the
        // channel in the low four bits.
        const int bytes = (status & 0xf0) == 0xC0 || (status & 0xf0) == 0xD0 ? 2 : 3;
        char buffer[32];
        if (bytes == 2)
            std::snprintf(buffer, sizeof buffer, "%02X %02X", status, int((item.message >> 8) & 0xff));
        else
            std::snprintf(buffer, sizeof buffer, "%02X %02X %02X", status, int((item.message >> 8) & 0xff),
                          int((item.message >> 16) & 0xff));
        out.push_back(buffer);
    }
    return out;
}

// Gives an empty string for an empty stream; kinds without a branch of their own appear by class
// name only, without their values.
std::string Describe(const CEventStream& stream) {
    std::string text;
    for (const CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) {
        if (!text.empty()) text += " ";
        text += std::to_string(p->GetTick()) + ":";
        if (p->IsNoteOn())
            text += "on" + std::to_string(static_cast<const CEventNoteOn*>(p)->GetPitch());
        else if (p->IsNoteOff())
            text += "off";
        else if (p->IsTempo())
            text += "tempo" + std::to_string(static_cast<const CEventTempo*>(p)->GetTempo());
        else if (p->IsKindOf(RUNTIME_CLASS(CEventControlChange)))
            text += "cc" + std::to_string(static_cast<const CEventControlChange*>(p)->GetController()) + "=" +
                    std::to_string(static_cast<const CEventControlChange*>(p)->GetValue());
        else
            text += p->GetRuntimeClass()->m_lpszClassName;
    }
    return text;
}

// Equal ticks are allowed, falling ones are not. An empty stream must have a null tail.
void ExpectConsistent(const CEventStream& stream) {
    const CMidiEvent* prev = nullptr;
    for (const CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) {
        EXPECT_EQ(p->GetStream(), &stream);
        EXPECT_EQ(p->GetPrev(), prev);
        if (prev) {
            EXPECT_LE(prev->GetTick(), p->GetTick());
        }
        prev = p;
    }
    EXPECT_EQ(stream.GetTail(), prev);
}

}  // namespace KE::test
