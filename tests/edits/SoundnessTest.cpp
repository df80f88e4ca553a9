// Every structural edit keeps the song sound: after each edit of a generated
// sequence (inserting, deleting, splitting, joining and re-barring measures,
// cutting and pasting, transposing, splitting and merging tracks) the song
// passes its checks, edits that keep the music's timing keep every played
// note, and undoing the whole sequence gives back the played notes and the
// song file byte for byte.
#include "EditFixture.h"

#include <functional>
#include <random>
#include <sstream>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE::test {
namespace {

// A seeded generator builds a song and then drives up to 25 edits on it, each in its own
// transaction. After an accepted edit the song is checked, and for edits that only move barlines
// the played notes are compared with those from just before. A refused or empty step is skipped
// without counting. At the end everything is undone and compared with the notes and file bytes
// taken at the start. 6/8 stands last because only inserted measures draw from all four meters;
// the generated song and re-metering use the first three.
const CMeterDef kMeters[] = {CMeterDef(4, 4), CMeterDef(3, 4), CMeterDef(2, 4), CMeterDef(6, 8)};

class SoundnessTest : public EditFixture, public ::testing::WithParamInterface<unsigned> {
protected:
    // The single source of chance for the song and its edits. It is seeded at the start of the
    // test, before anything is drawn, so a seed gives the same sequence again.
    std::mt19937 random;
    std::vector<CTrack*> tracks;
    // Kept for the whole sequence, so a paste uses what an earlier step cut.
    CClipboard clipboard;
    EditTranscriber transcriber;

    // Both ends are included. When the range is empty or holds one value, low is returned without
    // drawing, which also keeps the distribution's rule that low must not exceed high. Adding or
    // dropping a draw changes everything that follows for a seed.
    int Pick(int low, int high) { return high <= low ? low : std::uniform_int_distribution<int>(low, high)(random); }

    // Measures of mixed meters and tracks of notes on an eighth grid, some of
    // them held across barlines, chords included.
    void MakeSong() {
        std::vector<CMeterDef> meters;
        for (int i = 0; i < 8; ++i) meters.push_back(kMeters[Pick(0, 2)]);
        AddMeasures(meters);
        const LONG end = Conductor()->GetSongEndTick();
        for (const char* name : {"Piano", "Flute"}) {
            CTrack* track = AddTrack(name, name[0] == 'P' ? 0 : 73);
            tracks.push_back(track);
            // Each pitch is laid out from left to right on its own, and the next note starts at or
            // after the end of the last, so two notes of one pitch never overlap in a track.
            // Chords arise where different pitches coincide.
            for (int pitch : {48, 55, 60, 64, 67, 72}) {
                LONG at = Pick(0, 8) * 240;
                while (at < end) {
                    const LONG length = Pick(1, 12) * 240;
                    // Cut off at the song's end, so that no generated note needs a measure beyond
                    // the eight.
                    const LONG to = std::min(at + length, end);
                    if (Pick(0, 2) > 0) AddNote(track, at, to, pitch);
                    // The position moves on even when no note was added. From 480 with a length of
                    // 720, the next start is 1200 or later.
                    at = to + Pick(0, 10) * 240;
                }
            }
        }
    }

    // A place in the present song, either a measure's start or an eighth inside it. In a measure
    // of 960 ticks the last choice is 960 / 240 - 1 = 3, so 720; the end of the measure, and with
    // it the end of the song, is never returned.
    CLocation RandomLocation(bool measureStart) {
        const int m = Pick(0, Conductor()->GetMeasureCount() - 1);
        if (measureStart) return L(m, 0);
        const LONG length = Conductor()->GetMeasureAt(m)->GetLengthTicks();
        return L(m, Pick(0, length / 240 - 1) * 240);
    }

    // The tracks are collected anew on each call because splitting and merging change them during
    // the sequence. The song must have at least one track besides the tempo track.
    CTrack* RandomTrack() {
        std::vector<CTrack*> all;
        POSITION pos = nullptr;
        for (CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) all.push_back(t);
        return all[static_cast<size_t>(Pick(0, static_cast<int>(all.size()) - 1))];
    }

    // One random edit; its name, and whether the played notes must stay as they are.
    std::string Edit(bool& keepsTiming, bool& mayBeRefused) {
        keepsTiming = false;
        mayBeRefused = false;
        CConductor* conductor = Conductor();
        const int count = conductor->GetMeasureCount();
        std::ostringstream name;
        switch (Pick(0, 9)) {
        // The position may equal the count, which appends at the end.
        case 0: {
            const int at = Pick(0, count);
            const int n = Pick(1, 2);
            const CMeterDef meter = kMeters[Pick(0, 3)];
            name << "insert " << n << " at " << at;
            conductor->InsertMeasures(Undo(), meter, meter.GetDefaultBeatGrouping(), at, n, true, true, false, true,
                                      nullptr);
            break;
        }
        case 1: {
            // An empty name means that nothing was done, so each such return has to come before
            // the first change to the song. At least four measures are needed here: with two
            // deleted, two remain, and starting no later than count - 2 keeps the range inside the
            // song.
            if (count <= 3) return "";
            const int at = Pick(0, count - 2);
            const int n = Pick(1, 2);
            name << "delete " << n << " at " << at;
            conductor->DeleteMeasures(Undo(), at, n, true, false, true);
            break;
        }
        case 2: {
            const int m = Pick(0, count - 1);
            const LONG length = conductor->GetMeasureAt(m)->GetLengthTicks();
            if (length < 480) return "";
            // The cut lies strictly inside the measure: 240 to 1680 for 4/4. A measure shorter
            // than two eighths has no such place and was turned away above.
            const LONG at = Pick(1, length / 240 - 1) * 240;
            name << "split " << m << " at " << at;
            keepsTiming = true;
            conductor->SplitMeasure(Undo(), m, T(at), kBarlineSingle, true);
            break;
        }
        case 3: {
            if (count < 2) return "";
            // Stops one short of the last measure, since a measure is joined with the one after
            // it.
            const int m = Pick(0, count - 2);
            name << "join " << m;
            keepsTiming = true;
            conductor->JoinMeasures(Undo(), m, conductor->GetMeter(m), true, nullptr);
            break;
        }
        case 4: {
            const int first = Pick(0, count - 1);
            const int last = std::min(count - 1, first + Pick(0, 3));
            const CMeterDef meter = kMeters[Pick(0, 2)];
            name << "re-meter " << first << ".." << last << " to " << meter.GetMeasureTicks();
            keepsTiming = true;
            conductor->SetMeterOfMeasures(first, last, meter, meter.GetDefaultBeatGrouping(), true);
            break;
        }
        case 5: {
            CTrack* track = RandomTrack();
            CLocation a = RandomLocation(Pick(0, 1) == 0), b = RandomLocation(Pick(0, 1) == 0);
            if (b < a) std::swap(a, b);
            // Two equal places give an empty region, and the step is dropped.
            if (!(a < b)) return "";
            name << "cut " << track->GetName() << " " << a.Format(true) << ".." << b.Format(true);
            CEventCopyFilter filter;
            // A failed cut or paste throws a standard exception, which the test's handler for
            // COndrelException does not take. It therefore fails the test and is not counted as a
            // refusal.
            if (!clipboard.Cut(&filter, a, b, 0, false, track, track, song.GetCurrentStaffArrangement()))
                throw std::runtime_error("cut failed");
            break;
        }
        case 6: {
            if (clipboard.GetLength() <= 0) return "";
            CTrack* track = RandomTrack();
            const CLocation at = RandomLocation(Pick(0, 1) == 0);
            const LONG start = conductor->GetTickOfLocation(at);
            // May lie past the song's end, in which case the paste has to add measures.
            const CLocation end = conductor->GetLocationOfTick(start + clipboard.GetLength());
            name << "paste " << track->GetName() << " at " << at.Format(true);
            CEventCopyFilter filter;
            if (!clipboard.Paste(&filter, at, end, false, track, track, song.GetCurrentStaffArrangement()))
                throw std::runtime_error("paste failed");
            break;
        }
        case 7: {
            const int first = Pick(0, count - 1);
            const int last = std::min(count - 1, first + Pick(0, 4));
            const int semitones = Pick(-3, 3);
            name << "transpose " << first << ".." << last << " by " << semitones;
            // A note held across the range's edge may meet one of its new pitch.
            mayBeRefused = true;
            song.TransposeMeasures(Undo(), semitones, first, last);
            break;
        }
        case 8: {
            CTrack* track = RandomTrack();
            CTrack* a = nullptr;
            CTrack* b = nullptr;
            if (Pick(0, 1)) {
                name << "split melody of " << track->GetName();
                track->SplitMelodyAndNonMelody(Undo(), a, b, Pick(0, 1) == 1);
            } else {
                name << "split voices of " << track->GetName();
                track->SplitUpperAndLowerVoiceIntoTwoTracks(Undo(), a, b);
            }
            break;
        }
        case 9: {
            CTrack* a = RandomTrack();
            CTrack* b = RandomTrack();
            if (a == b) return "";
            name << "merge " << a->GetName() << " and " << b->GetName();
            // Two notes of one pitch that overlap in the merged track are refused by the entry checks.
            mayBeRefused = true;
            // The merged notes go into a new track, created under the same undo so that the whole
            // step is taken back together.
            CTrack* merged = conductor->CreateTrack(Undo(), 1, Placement::After, nullptr, 0);
            merged->MergeTracks(Undo(), transcriber, {a, b}, Pick(0, 1) == 1);
            break;
        }
        }
        return name.str();
    }
};

TEST_P(SoundnessTest, EveryEditKeepsTheSongSoundAndUndoingAllGivesTheSameFile) {
    random.seed(GetParam());
    MakeSong();
    ExpectSound("the generated song");
    const auto played = Played();
    const auto bytes = FileBytes();

    std::vector<std::string> done;
    for (int step = 0; step < 25; ++step) {
        // Taken on every step, since earlier edits may have changed the timing; keepsTiming
        // compares only with the state just before this edit.
        const auto before = Played();
        bool keepsTiming = false;
        bool mayBeRefused = false;
        Begin("Edit");
        std::string name;
        try {
            name = Edit(keepsTiming, mayBeRefused);
        } catch (const COndrelException&) {
            // A refusal (a split inside a tuplet, an irregular meter) changes nothing.
            song.RollbackTransaction(0);
            continue;
        }
        // Also reached when Edit did nothing, because the transaction opened by Begin has to be
        // closed either way.
        const int kept = End();
        // Only edits that announced a possible refusal may fail here. Any other edit that is not
        // kept goes on to the assertion below, which reports the engine's error with the history.
        if (name.empty() || (!kept && mayBeRefused)) continue;
        done.push_back(name);
        std::string history;
        for (const std::string& d : done) history += d + "; ";
        std::string message;
        const std::int32_t code = kept ? 0 : GetLastEngineError(&message, nullptr);
        ASSERT_EQ(kept, 1) << history << " refused with " << code << " " << message;
        ExpectSound(history);
        // Stops at the first unsound song, since later steps would only repeat the failure with a
        // longer history.
        if (HasFailure()) return;
        ASSERT_FALSE(FileBytes().empty()) << history;
        if (keepsTiming) {
            ASSERT_EQ(Played(), before) << history;
        }
    }
    // Guards against a sequence that passes because nearly all of its 25 steps were skipped.
    EXPECT_GE(done.size(), 15u) << "most edits of the sequence were made";
    UndoAll();
    ExpectSound("after undoing everything");
    EXPECT_EQ(Played(), played);
    // Compared inside EXPECT_TRUE, so a failure prints the message and not the contents of both
    // files.
    EXPECT_TRUE(FileBytes() == bytes) << "the song file after undoing differs";
}

// Range leaves out its end, so the seeds are 1 to 20.
INSTANTIATE_TEST_SUITE_P(Seeds, SoundnessTest, ::testing::Range(1u, 21u));

}  // namespace
}  // namespace KE::test
