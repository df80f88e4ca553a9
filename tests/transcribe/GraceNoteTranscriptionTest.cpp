// Grace notes on the road from a MIDI file to the written measures: exact
// input is written as it stands, a played grace note takes no time of its
// measure, and the steps after the grace-note pass (the hand split) read
// only what the pass left alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "TranscribedFile.h"
#include "quality/WrittenChecks.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace grace_note_transcription_test {

using tx::Played;

int graceGroups(const CSong& song) {
    int groups = 0;
    for (CTrack* t : smf::tracksOf(song))
        for (int i = 0; i < t->GetMeasureCount(); ++i)
            for (CTrackMeasureSlice* s = t->GetMeasure(i, nullptr, CreateMissing::No)->GetFirstSlice(); s;
                 s = s->GetNext())
                groups += s->FindGraceNoteGroup() ? 1 : 0;
    return groups;
}

class GraceNoteTranscription : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    // The program's defaults, hands split.
    CSong& Open(const Bytes& file) {
        CTranscriptionOptions options = tx::ImportDefaults();
        options.removeOverlaps = 0;
        m_song = tx::TranscribeFile(file, options);
        return *m_song;
    }

    std::unique_ptr<CSong> m_song;
};

TEST_F(GraceNoteTranscription, ExactInputIsWrittenAsItStands) {
    struct Case {
        const char* what;
        int num, power;
        std::vector<Played> notes;
    };
    const Case cases[] = {
        {"a 64th on the barline before a long note", 4, 2, {{71, 0, 30}, {77, 30, 1920}, {72, 1920, 3840}}},
        {"a 16th on the barline in 3/8", 3, 3, {{65, 0, 120}, {62, 120, 720}, {65, 720, 1440}}},
        {"a double-dotted eighth and a 32nd", 4, 2, {{72, 0, 420}, {74, 420, 480}, {76, 480, 1920}}},
        {"a sung 16th before a long note", 4, 2, {{67, 0, 360}, {69, 360, 480}, {71, 480, 1920}}},
        {"a 64th before the beat", 4, 2, {{60, 0, 450}, {62, 450, 480}, {64, 480, 960}, {65, 960, 1920}}},
    };
    for (const Case& c : cases) {
        Open(tx::PianoFile(c.num, c.power, c.notes));
        EXPECT_EQ(graceGroups(*m_song), 0) << c.what;
        // Every played attack is a written one at its tick.
        CConductor* conductor = m_song->GetConductor();
        for (CTrack* t : smf::tracksOf(*m_song))
            for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext()) {
                if (!e->IsNoteOn()) continue;
                auto* note = static_cast<CTrackMeasureNote*>(static_cast<CEventNoteOn*>(e)->GetEngraveNote());
                ASSERT_NE(note, nullptr) << c.what;
                EXPECT_EQ(conductor->GetTickOfLocation(note->GetStartLocation()), e->GetTick()) << c.what;
            }
        tx::ExpectEngravedMeasuresAddUp(*m_song, c.what);
    }
}

TEST_F(GraceNoteTranscription, PlayedGraceNotesTakeNoTimeOfTheMeasure) {
    struct Case {
        const char* what;
        std::vector<Played> notes;
        int groups;
    };
    const Case cases[] = {
        // Written on the beat, the main note counted from the beat would
        // overfill the measure: written before the beat, it fills it.
        {"a grace note played on the beat", {{72, 0, 950}, {79, 962, 990}, {76, 993, 1900}, {74, 1920, 3800}}, 1},
        {"a grace note played before the beat", {{72, 0, 440}, {74, 446, 471}, {72, 480, 1900}, {74, 1920, 3800}}, 1},
        // With no room before the song's first beat it stays on the beat.
        {"a grace note played on the first beat", {{79, 2, 30}, {76, 33, 1900}, {74, 1920, 3800}}, 1},
    };
    for (const Case& c : cases) {
        Open(tx::PianoFile(4, 2, c.notes));
        EXPECT_EQ(graceGroups(*m_song), c.groups) << c.what;
        tx::ExpectEngravedMeasuresAddUp(*m_song, c.what);
        tx::ExpectEveryNoteWritten(*m_song);
    }
}

TEST_F(GraceNoteTranscription, GraceNotesOnTheSongsFirstBeatLeaveTheMainNoteWhole) {
    // Played just after the first beat with nothing before it: the grace
    // notes are small notes on the beat and the main note is written from
    // the beat as one value, not a 64th followed by tied notes.
    struct Case {
        const char* what;
        std::vector<Played> notes;
        int graceNotes;
    };
    const Case cases[] = {
        {"one grace note", {{79, 2, 30}, {76, 33, 1900}, {74, 1920, 3800}}, 1},
        {"two grace notes", {{79, 1, 28}, {77, 31, 58}, {76, 61, 1900}, {74, 1920, 3800}}, 2},
    };
    for (const Case& c : cases) {
        Open(tx::PianoFile(4, 2, c.notes));
        EXPECT_EQ(graceGroups(*m_song), 1) << c.what;
        CMeasureEngravingPass pass;
        pass.EngraveMeasureRange(*m_song, nullptr, 0, -1, nullptr);
        const std::vector<CTrack*> tracks = smf::tracksOf(*m_song);
        ASSERT_FALSE(tracks.empty()) << c.what;
        const SEngravedMeasure* engraved = pass.FindMeasure(tracks[0], 0);
        ASSERT_NE(engraved, nullptr) << c.what;
        int small = 0;
        std::vector<const SWrittenChord*> main;
        for (const SWrittenChord& chord : engraved->written.chords)
            if (chord.IsSmall())
                ++small;
            else if (!chord.rest)
                main.push_back(&chord);
        EXPECT_EQ(small, c.graceNotes) << c.what;
        ASSERT_EQ(main.size(), 1u) << c.what << ": the main note without tied pieces";
        EXPECT_EQ(main[0]->position + main[0]->startOffset, 0) << c.what;
        EXPECT_EQ(main[0]->writtenDuration, 1920) << c.what;
        EXPECT_EQ(main[0]->heads.front().pitch, 76) << c.what;
        tx::ExpectEngravedMeasuresAddUp(*m_song, c.what);
    }
}

TEST_F(GraceNoteTranscription, HandSplitReadsNoNoteThatTheGraceNotePassReplaced) {
    // Two hands, the right one with a grace note played on the second
    // beat: the pass writes it before the beat and replaces the note-on
    // events it moves; the hand split that follows makes its hands from the
    // written form of the track.
    const std::vector<Played> notes = {{72, 0, 950},     {48, 0, 950},     {79, 962, 990},   {76, 993, 1900},
                                       {50, 993, 1900},  {74, 1920, 3800}, {47, 1920, 3800}, {77, 3840, 5700},
                                       {45, 3840, 5700}, {76, 5760, 7600}, {43, 5760, 7600}};
    Open(tx::PianoFile(4, 2, notes));
    const std::vector<CTrack*> tracks = smf::tracksOf(*m_song);
    ASSERT_EQ(tracks.size(), 2u) << "split into two hands";
    EXPECT_EQ(tracks[0]->GetShortName(), "RH");
    EXPECT_EQ(tracks[1]->GetShortName(), "LH");
    EXPECT_EQ(graceGroups(*m_song), 1);
    int noteOns = 0;
    for (CTrack* t : tracks)
        for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext()) noteOns += e->IsNoteOn() ? 1 : 0;
    EXPECT_EQ(noteOns, int(notes.size()));
    tx::ExpectEveryNoteWritten(*m_song);
    tx::ExpectEngravedMeasuresAddUp(*m_song, "two hands");
}

}  // namespace grace_note_transcription_test
