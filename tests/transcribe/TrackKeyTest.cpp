// Key signatures that a MIDI file gives per track chunk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace {

struct Chunk {
    std::string name;
    // Entry k is the key written at the start of measure k, negative for flats. An empty list
    // writes no key event into the chunk.
    std::vector<int> keys;  // sharps, or -flats, at tick 0 and then at each later measure
    // When false, the chunk holds only its name, its keys and, if it comes first, tempo and meter,
    // and it uses up no channel.
    bool notes = true;
};

// A format-1 file in 4/4: three measures of quarters per chunk with notes.
Bytes midiFile(const std::vector<Chunk>& chunks) {
    Bytes out = smf::header(1, int(chunks.size()), 480);
    int channel = 0;
    for (const Chunk& c : chunks) {
        std::vector<Ev> events = {{0, smf::meta(3, c.name)}};
        // Compared by address, so exactly one chunk carries the tempo and meter, whether or not it
        // has notes.
        if (&c == &chunks.front()) {
            events.push_back({0, smf::tempo(500000)});
            events.push_back({0, smf::meter(4, 2)});
        }
        // A 4/4 measure is 4 * 480 = 1920 ticks, so {-1, -1, -2} puts keys at ticks 0, 1920 and
        // 3840, each on a barline.
        for (size_t k = 0; k < c.keys.size(); ++k) events.push_back({std::uint32_t(k * 1920), smf::key(c.keys[k])});
        if (c.notes) {
            // Twelve quarters fill three measures, which is why the expected key lists have three
            // entries.
            for (int q = 0; q < 12; ++q) {
                const int pitch = 60 + (q % 8);
                events.push_back({std::uint32_t(q * 480), smf::on(channel, pitch)});
                events.push_back({std::uint32_t(q * 480 + 470), smf::off(channel, pitch)});
            }
            ++channel;
        }
        // Later keys were appended ahead of the notes, so ticks are out of order until here. The
        // stable sort keeps a key before a note-on at the same tick.
        std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
        out = smf::cat({out, smf::track(events)});
    }
    return out;
}

// Sharps as positive counts, flats as negative, of every measure's written key.
std::vector<int> keys(CTrack& track) {
    std::vector<int> out;
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        const CKeySigDef& k = track.GetMeasure(i, nullptr, CreateMissing::No)->GetWrittenKey();
        // Only flats are negated, so a count of zero reads as 0 whatever its kind.
        out.push_back(k.m_kind == kKeyFlats ? -int(k.m_count) : int(k.m_count));
    }
    return out;
}

CTrack* trackNamed(CSong& song, const std::string& name) {
    std::vector<CTrack*> all;
    song.GetTrackList()->CollectTracks(all, 0);
    for (CTrack* t : all)
        if (t->GetName() == name) return t;
    return nullptr;
}

// Counts the key events still in the streams; the conductor is added by hand so that its stream is
// counted as well.
int keyEvents(CSong& song) {
    int n = 0;
    std::vector<CTrack*> all;
    song.GetTrackList()->CollectTracks(all, 0);
    all.push_back(song.GetConductor());
    for (CTrack* t : all)
        for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (dynamic_cast<CEventKeySig*>(e)) ++n;
    return n;
}

}  // namespace

TEST(TrackKeys, ATrackChunksOwnKeyStaysOnItsStaffFromTheFirstMeasure) {
    RegisterEngraveLayer();
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
        std::vector<int> clarinet, piano;
    };
    // In the third case the clarinet stays two fifths above the song throughout: -1 gives 1, then
    // -2 gives 0. The piano chunk there has no keys, so it must show the song's at each measure.
    const std::vector<Case> cases = {
        {"conductor chunk in F, clarinet in G, piano repeats F",
         {{"Tempo", {-1}, false}, {"Clarinet", {1}}, {"Piano", {-1}}},
         {1, 1, 1},
         {-1, -1, -1}},
        {"no conductor chunk: the first chunk's keys are the song's",
         {{"Piano", {-1}}, {"Clarinet", {1}}},
         {1, 1, 1},
         {-1, -1, -1}},
        {"the clarinet's key changes with the song's",
         {{"Tempo", {-1, -1, -2}, false}, {"Clarinet", {1, 1, 0}}, {"Piano", {}}},
         {1, 1, 0},
         {-1, -1, -2}},
        {"every chunk the same key: the song's",
         {{"Tempo", {2}, false}, {"Clarinet", {2}}, {"Piano", {2}}},
         {2, 2, 2},
         {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto song = smf::load(midiFile(c.chunks));
        ASSERT_TRUE(song);
        CTranscriptionOptions options;
        SImportTranscriptionOptions road;
        road.splitHands = false;
        ASSERT_EQ(TranscribeImportedSong(*song, options, road), 1);
        CTrack* clarinet = trackNamed(*song, "Clarinet");
        CTrack* piano = trackNamed(*song, "Piano");
        // A lookup by name gives null when no track matches, so both are checked before they are
        // dereferenced.
        ASSERT_TRUE(clarinet && piano);
        EXPECT_EQ(keys(*clarinet), c.clarinet);
        EXPECT_EQ(keys(*piano), c.piano);
        EXPECT_EQ(keyEvents(*song), 0);  // all consumed
    }
}
