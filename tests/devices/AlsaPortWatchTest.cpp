// What the ALSA sequencer's announcements, as read from its announce port,
// change in the ports known. The events are built here: the machines the
// tests run on have no sequencer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi/AlsaPortWatch.h"

namespace KE {
namespace {

class AlsaAnnouncements : public ::testing::Test {
protected:
    using Ports = CAlsaPortWatch::Ports;
    static inline const std::string kSynth = "FLUID Synth:Synth input port";
    static inline const std::string kKeys = "USB MIDI Interface:USB MIDI Interface MIDI 1";

    // The sender is preset to the system client's announce port, the one source whose events may
    // count; `client` and `port` go into data.addr, which says whom the announcement is about.
    static snd_seq_event_t Event(snd_seq_event_type_t type, int client, int port = 0) {
        snd_seq_event_t event{};
        event.type = type;
        event.source.client = SND_SEQ_CLIENT_SYSTEM;
        event.source.port = SND_SEQ_PORT_SYSTEM_ANNOUNCE;
        event.data.addr.client = static_cast<unsigned char>(client);
        event.data.addr.port = static_cast<unsigned char>(port);
        return event;
    }
    // The event is taken by value, so only the copy gets the new sender; the address announced in
    // data.addr stays as it was.
    static snd_seq_event_t From(snd_seq_event_t event, int client, int port) {
        event.source.client = static_cast<unsigned char>(client);
        event.source.port = static_cast<unsigned char>(port);
        return event;
    }
    // Every entry ends in "; ", so an empty text means no change at all, and comparing the texts
    // also checks the order of the changes.
    static std::string Describe(const std::vector<SMidiPortChange>& changes) {
        std::string text;
        for (const SMidiPortChange& c : changes)
            text += (c.kind == EMidiPortChange::gone   ? "gone "
                     : c.kind == EMidiPortChange::back ? "back "
                                                       : "server ") +
                    c.name + "; ";
        return text;
    }

    // The interface at 20:0 and the synthesizer at 130:0, as last listed.
    void SetUp() override {
        known.ports = {{{20, 0}, kKeys}, {{130, 0}, kSynth}};
        known.names = CKnownMidiPorts({kKeys, kSynth});
    }
    std::vector<SMidiPortChange> Apply(const std::vector<snd_seq_event_t>& events) {
        // The lambda runs only if Apply asks for a listing, which makes the counter proof of
        // whether it did; it returns a copy of `listed`.
        return CAlsaPortWatch::Apply(events, known, [this] {
            ++listings;
            return listed;
        });
    }

    CAlsaPortWatch::SKnown known;
    Ports listed;
    int listings = 0;
};

TEST_F(AlsaAnnouncements, ASynthesizerThatQuitsIsGoneAndBackWhenItStartsAgain) {
    // Quitting breaks the program's connection to it first.
    listed = {{{20, 0}, kKeys}};
    EXPECT_EQ(Describe(Apply({Event(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, 129), Event(SND_SEQ_EVENT_PORT_EXIT, 130),
                              Event(SND_SEQ_EVENT_CLIENT_EXIT, 130)})),
              "gone " + kSynth + "; ");
    EXPECT_EQ(listings, 1) << "one listing for all that was announced";

    listed = {{{20, 0}, kKeys}, {{131, 0}, kSynth}};
    // The synthesizer comes back as client 131 instead of 130, so it has to be recognized by its
    // name and not by its address.
    EXPECT_EQ(Describe(Apply({Event(SND_SEQ_EVENT_CLIENT_START, 131), Event(SND_SEQ_EVENT_CLIENT_CHANGE, 131),
                              Event(SND_SEQ_EVENT_PORT_START, 131)})),
              "back " + kSynth + "; ");
    EXPECT_EQ(Describe(Apply({})), "");
    EXPECT_EQ(listings, 2);
}

TEST_F(AlsaAnnouncements, WhatHappenedBetweenTwoLooksIsReported) {
    // The events tell what happened in between, the listing only how it ended. In the second case
    // the listing equals the ports already known, so without the announced end of client 130 the
    // restart would go unnoticed.
    const struct {
        const char* what;
        std::vector<snd_seq_event_t> events;
        Ports listed;
        std::string changes;
    } cases[] = {
        {"restarted under a new client number",
         {Event(SND_SEQ_EVENT_PORT_EXIT, 130), Event(SND_SEQ_EVENT_CLIENT_EXIT, 130),
          Event(SND_SEQ_EVENT_CLIENT_START, 131), Event(SND_SEQ_EVENT_PORT_START, 131)},
         {{{20, 0}, kKeys}, {{131, 0}, kSynth}},
         "gone " + kSynth + "; back " + kSynth + "; "},
        {"restarted under the same numbers, its client's end announced alone",
         {Event(SND_SEQ_EVENT_CLIENT_EXIT, 130), Event(SND_SEQ_EVENT_PORT_START, 130)},
         {{{20, 0}, kKeys}, {{130, 0}, kSynth}},
         "gone " + kSynth + "; back " + kSynth + "; "},
        {"renamed",
         {Event(SND_SEQ_EVENT_PORT_CHANGE, 130)},
         {{{20, 0}, kKeys}, {{130, 0}, "FLUID Synth:Main"}},
         "gone " + kSynth + "; back FLUID Synth:Main; "},
        {"the interface unplugged, the synthesizer kept",
         {Event(SND_SEQ_EVENT_PORT_EXIT, 20), Event(SND_SEQ_EVENT_CLIENT_EXIT, 20)},
         {{{130, 0}, kSynth}},
         "gone " + kKeys + "; "},
        {"another program's port came and went",
         {Event(SND_SEQ_EVENT_PORT_START, 135), Event(SND_SEQ_EVENT_PORT_EXIT, 135)},
         {{{20, 0}, kKeys}, {{130, 0}, kSynth}},
         ""},
    };
    for (const auto& c : cases) {
        // Apply changes `known`, so each case restores the starting ports; the framework itself
        // calls SetUp once for the whole test.
        SetUp();
        listed = c.listed;
        EXPECT_EQ(Describe(Apply(c.events)), c.changes) << c.what;
        // What was listed is known from then on.
        EXPECT_EQ(Describe(Apply({Event(SND_SEQ_EVENT_PORT_START, 140)})), "") << c.what;
    }
}

TEST_F(AlsaAnnouncements, NothingButAPortOrClientAnnouncedBySystemListsAgain) {
    const struct {
        const char* what;
        snd_seq_event_t event;
    } cases[] = {
        {"a connection made", Event(SND_SEQ_EVENT_PORT_SUBSCRIBED, 129)},
        {"a connection broken", Event(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, 129)},
        {"a note", Event(SND_SEQ_EVENT_NOTEON, 130)},
        {"an end sent by a program", From(Event(SND_SEQ_EVENT_PORT_EXIT, 130), 128, 0)},
        {"an end from the system's timer port", From(Event(SND_SEQ_EVENT_PORT_EXIT, 130), SND_SEQ_CLIENT_SYSTEM, 0)},
    };
    // Were it listed, every port would be gone.
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(Apply({c.event})), "") << c.what;
        EXPECT_EQ(listings, 0) << c.what;
    }
    // A genuine announcement with an unchanged listing now yields nothing, which shows that the
    // ignored events did not disturb `known`.
    listed = {{{20, 0}, kKeys}, {{130, 0}, kSynth}};
    EXPECT_EQ(Describe(Apply({Event(SND_SEQ_EVENT_PORT_START, 140)})), "") << "the ports known are kept";
}

}  // namespace
}  // namespace KE
