// What an imported song's systems are made of: the brace of a piano written
// on two tracks under a melody goes over the two hands, not over the melody
// and the right hand; and a short first bar is a pickup only where it is not
// a full bar of a meter of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace system_groups_test {

// A track: its name (none when empty), channel, program (no program change
// when negative) and one note a quarter long at each onset.
struct STrackSpec {
    std::string name;
    int channel = 0;
    int program = -1;
    std::vector<int> pitches;
};

Bytes midiFile(const std::vector<STrackSpec>& tracks) {
    std::vector<Bytes> chunks;
    chunks.push_back(smf::track({{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}}));
    for (const STrackSpec& t : tracks) {
        std::vector<Ev> events;
        if (!t.name.empty()) events.push_back({0, smf::meta(3, t.name)});
        if (t.program >= 0) events.push_back({0, smf::prog(t.channel, t.program)});
        // Two bars of quarters, cycling through the pitches.
        for (std::uint32_t i = 0; i < 8; ++i) {
            const int pitch = t.pitches[i % t.pitches.size()];
            events.push_back({480 * i, smf::on(t.channel, pitch)});
            events.push_back({480 * i + 470, smf::off(t.channel, pitch)});
        }
        std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
        chunks.push_back(smf::track(events));
    }
    Bytes out = smf::header(1, int(chunks.size()), 480);
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

const std::vector<int> kMelody = {72, 76, 79, 77, 74, 71};
// A right hand around middle C, low enough to pass for a left hand under the melody.
const std::vector<int> kLowRight = {55, 60, 64, 59, 62, 57};
const std::vector<int> kLeft = {43, 48, 45, 41, 50};

// Each group as "first track|last track" (1-based track numbers of the file).
std::vector<std::string> BracedTracks(const std::vector<STrackSpec>& tracks) {
    std::unique_ptr<CSong> song = smf::load(midiFile(tracks));
    EXPECT_NE(song, nullptr);
    if (!song) return {};
    CTranscriptionOptions options;
    options.ApplyRhythmStyle("Standard");
    song->SetUndoEnabled(0);
    SImportTranscriptionOptions road;
    road.splitHands = false;
    EXPECT_EQ(TranscribeImportedSong(*song, options, road), 1);
    const std::vector<CTrack*> all = smf::tracksOf(*song);
    const auto number = [&](const CTrack* t) {
        return std::to_string(std::find(all.begin(), all.end(), t) - all.begin() + 1);
    };
    std::vector<std::string> out;
    const CConductorMeasure* first = song->GetConductor()->GetMeasureAt(0);
    auto* list = first ? dynamic_cast<CEngraveBracketList*>(first->GetBracketList()) : nullptr;
    for (CEngraveBracket* b : list ? list->GetBrackets() : std::vector<CEngraveBracket*>())
        out.push_back(number(b->GetFirstTrack()) + "|" + number(b->GetLastTrack()));
    return out;
}

TEST(SystemGroups, APianoOnTwoTracksUnderAMelodyIsBracedOverItsHands) {
    RegisterEngraveLayer();
    struct Case {
        const char* what;
        std::vector<STrackSpec> tracks;
        std::vector<std::string> groups;
    };
    const Case cases[] = {
        {"a melody without name or sound over two piano tracks",
         {{"", 0, -1, kMelody}, {"Piano", 1, -1, kLowRight}, {"Piano", 2, -1, kLeft}},
         {"2|3"}},
        {"three tracks without names, all sounding as a piano",
         {{"", 0, -1, kMelody}, {"", 1, -1, kLowRight}, {"", 2, -1, kLeft}},
         {"2|3"}},
        {"hands that say so", {{"", 0, 0, kMelody}, {"Piano RH", 1, 0, kLowRight}, {"Piano LH", 2, 0, kLeft}}, {"2|3"}},
        {"a trumpet over the hands", {{"Trumpet", 0, 56, kMelody}, {"", 1, 0, kLowRight}, {"", 2, 0, kLeft}}, {"2|3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(BracedTracks(c.tracks), c.groups) << c.what;
}

TEST(SystemGroups, AShortFirstBarIsAPickupOnlyWhereItIsNoBarOfItsOwnMeter) {
    struct Case {
        const char* what;
        std::vector<CMeterDef> meters;
        bool pickup;
    };
    const CMeterDef m14(1, 4), m24(2, 4), m34(3, 4), m44(4, 4), m38(3, 8), m68(6, 8), m98(9, 8), m48(4, 8), m316(3, 16);
    const Case cases[] = {
        {"a beat before 4/4", {m14, m44, m44}, true},
        {"two beats before 4/4", {m24, m44}, true},
        {"an eighth-note group before 6/8", {m38, m68, m68}, true},
        {"a full bar of 6/8 before 9/8", {m68, m98, m98}, false},
        {"four eighths before 6/8", {m48, m68, m68}, true},
        {"a pickup its closing bar completes", {m316, m38, m38, m316}, true},
        {"a closing bar that does not complete it", {m316, m38, m38, m316, m38}, false},
        {"a full bar of 3/4 before 4/4", {m34, m44}, false},
        {"a meter the song comes back to", {m24, m44, m24, m44}, false},
        {"a first bar as long as the next", {m44, m44}, false},
        {"a single bar", {m14}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CMeasureGrid(c.meters).StartsWithPickup(), c.pickup) << c.what;
}

}  // namespace system_groups_test
