// The transcription quality set: pieces written by make_quality_set.py (into
// the build folder, at test time) are read as MIDI files, transcribed with the
// program's default settings, and compared with what was written. The table
// of shares per group goes to the test's output and to
// transcribe_quality.txt beside the test program; the test itself fails only on broken results (an
// error, other measures or meters, notes lost or doubled, a tuplet cut off,
// a voice whose lengths do not fill its measure).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "WrittenChecks.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/HandSplitter.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"
#include "scrivel/transcribe/WrittenVoices.h"
#include "tests/GeneratedSet.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace KE;

namespace {

// A note as the piece has it: its tick counts from the start of its measure and its value is the
// written length in ticks. The hand is "RH" for the right one.
struct STruthNote {
    int pitch = 0;
    std::string hand;
    int measure = 0, tick = 0, value = 0;
};

struct SPiece {
    std::string name, group, variant;
    int num = 4, den = 4, bpm = 120;
    bool hands = false;
    std::vector<STruthNote> notes;
};

// Reads one fact per line, chosen by the line's first word. "note 60 RH 2 480 240" gives pitch 60
// in the right hand, at tick 480 of measure 2, 240 ticks long. Unknown words are passed over, and
// a fact the file lacks keeps its default from SPiece.
SPiece readTruth(const fs::path& path) {
    SPiece p;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "name")
            s >> p.name;
        else if (key == "group")
            s >> p.group;
        else if (key == "variant")
            s >> p.variant;
        else if (key == "meter")
            s >> p.num >> p.den;
        else if (key == "bpm")
            s >> p.bpm;
        else if (key == "hands") {
            // Read as a number, so any value but 0 turns hands on; reading straight into a bool
            // would accept just 0 and 1.
            int h = 0;
            s >> h;
            p.hands = h != 0;
        } else if (key == "note") {
            STruthNote n;
            s >> n.pitch >> n.hand >> n.measure >> n.tick >> n.value;
            p.notes.push_back(n);
        }
    }
    return p;
}

// The program's defaults: every switch of the settings on, rests never removed.
CTranscriptionOptions defaultOptions() {
    CTranscriptionOptions o;
    // The style is applied before the switches, so the values set below hold whatever the style
    // writes.
    o.ApplyRhythmStyle("");
    o.splitVoices = 1;
    o.removeOverlaps = 1;
    o.smallestKeptRest = GetDefaultMinRestNotRemoved();
    o.graceNotes = o.trills = o.tremolos = 1;
    // TRANSCRIBE_QUALITY_SPLIT=0 measures without voice splitting.
    if (const char* split = std::getenv("TRANSCRIBE_QUALITY_SPLIT")) o.splitVoices = std::atoi(split);
    return o;
}

// Counts for one group and variant, summed over its pieces. A note counts in onsets when pitch,
// measure and tick agree, and in both when its value agrees too, so both is at most onsets. In the
// same way shortRests is a part of rests. Incomplete tuplets and misplaced pieces must stay at 0.
struct STally {
    int pieces = 0, notes = 0, onsets = 0, both = 0, transcribed = 0;
    int shortRests = 0, rests = 0, incompleteTuplets = 0, misplaced = 0, handsRight = 0;
};

// A transcribed note in the terms of STruthNote, so the two compare field by field. The used mark
// lets each written note answer for one note of the piece, so a doubled note cannot be matched by
// a single written one.
struct SWritten {
    int pitch, measure, tick, value;
    bool right;
    bool used = false;
};

// The notes of one written track, and the checks of its measures.
void inspect(const CWrittenTrack& w, bool right, std::vector<SWritten>& notes, STally& t) {
    tx::ExpectVoicesFillMeasures(w);
    for (const auto& n : w.GetNotes()) {
        // Notes left out here are missing from the transcribed count too, and the piece's note
        // then shows as not found.
        if (n->deleted || !n->end.IsDefined()) continue;
        const SMeasurePos s = n->GetStart();
        notes.push_back({n->pitch, s.measure, s.tick, static_cast<int>(w.Distance(s, n->end)), right});
    }
    for (int i = 0; i < w.GetMeasureCount(); ++i) {
        const CWrittenMeasure& m = *w.GetMeasure(i);
        for (const CWrittenZone& z : m.GetZones()) {
            if (z.tuplet == 0) continue;
            // A zone from 0 to 480 in three parts has a step of 160: slices at 0, 160 and 320 fit,
            // while one at 240 leaves 80 over and marks the tuplet incomplete.
            const std::int32_t step = (z.end - z.start) / z.tuplet;
            // A step of 0 makes complete false here, and the && in the loop below then never
            // reaches the division by step.
            bool complete = step > 0 && (z.end - z.start) % z.tuplet == 0;
            for (const auto& s : m.GetSlices())
                if (s->GetTick() >= z.start && s->GetTick() < z.end && !s->IsEmpty())
                    complete = complete && (s->GetTick() - z.start) % step == 0;
            if (!complete) ++t.incompleteTuplets;
        }
        // The single voice belongs in unsplit zones, the upper and lower voices in split ones. The
        // two tests are therefore equal exactly when a piece is in the wrong place: single in a
        // split zone (true, true), or upper or lower in an unsplit one (false, false).
        for (const auto& s : m.GetSlices())
            for (const CWrittenSegment* p : s->GetPieces())
                if ((p->voice == kWrittenVoiceSingle) == m.GetZoneAt(s->GetTick()).split) ++t.misplaced;
        // Rests between notes of a voice (the pieces are written without rests).
        const std::vector<SWrittenVoiceEvent> events = GetWrittenVoices(w, m);
        // Only a rest with a note of its own voice directly on both sides counts. The events are
        // those of one measure, so a rest at the very start or end of the measure is not counted,
        // nor is one of two rests in a row.
        for (size_t k = 0; k < events.size(); ++k) {
            const SWrittenVoiceEvent& e = events[k];
            if (!e.rest) continue;
            const bool after = k > 0 && !events[k - 1].rest && events[k - 1].voice == e.voice;
            const bool before = k + 1 < events.size() && !events[k + 1].rest && events[k + 1].voice == e.voice;
            if (after && before) {
                ++t.rests;
                // With 480 ticks to a quarter, 240 is an eighth; this fills the "<8th" column.
                if (e.length < 240) ++t.shortRests;
            }
        }
    }
}

}  // namespace

TEST(TranscriptionQuality, GeneratedSet) {
    const fs::path folder = TestSets::BuildFolder() / "transcribe_quality_set";
    // The old folder goes first, so pieces of an earlier run cannot be read as part of this one.
    // With the error code passed in, a failed removal does not throw.
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!TestSets::Generate("transcribe/quality/make_quality_set.py", folder))
        GTEST_SKIP() << "python3 could not write the quality set";

    std::vector<fs::path> truths;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".truth") truths.push_back(e.path());
    // A directory is listed in no fixed order; sorting makes the pieces run, and their messages
    // appear, in the same order each time.
    std::sort(truths.begin(), truths.end());
    ASSERT_FALSE(truths.empty());

    RegisterEngraveLayer();
    const CTranscriptionOptions options = defaultOptions();
    std::map<std::string, std::map<std::string, STally>> table;  // group -> variant -> tally
    for (const fs::path& truthPath : truths) {
        const SPiece piece = readTruth(truthPath);
        SCOPED_TRACE(piece.name);
        CSong song(nullptr, nullptr, nullptr, 0);
        song.SetUndoEnabled(0);
        fs::path midi = truthPath;
        // Each truth file stands beside a MIDI file of the same name.
        midi.replace_extension(".mid");
        CMidiImportOptions importOptions;
        importOptions.makeTrackParts = false;
        importOptions.quiet = true;
        ASSERT_TRUE(LoadMidiFileIntoSong(midi.string(), song, importOptions));

        // The measures and meters are the file's.
        const CConductor* conductor = song.GetConductor();
        ASSERT_GE(conductor->GetMeasureCount(), 8);
        for (int i = 0; i < conductor->GetMeasureCount(); ++i) {
            const CMeterDef& meter = conductor->GetMeasureAt(i)->GetMeter();
            EXPECT_EQ(meter, CMeterDef(piece.num, piece.den)) << "measure " << i;
        }

        STally& t = table[piece.group][piece.variant];
        ++t.pieces;
        // Gathers the notes of all tracks and both hands, because the matching below looks through
        // the whole piece at once.
        std::vector<SWritten> written;
        std::vector<CTrack*> tracks;
        song.GetTrackList()->CollectTracks(tracks, 0);
        for (CTrack* track : tracks) {
            // Declared outside the macro, since ASSERT_NO_THROW runs its statement in a block of
            // its own and the track is needed after it.
            std::unique_ptr<CWrittenTrack> w;
            ASSERT_NO_THROW(w = TranscribeTrackToWritten(*track, options));
            EXPECT_GE(w->GetMeasureCount(), conductor->GetMeasureCount());
            // A piece without hands is inspected as one right-hand part. Its handsRight count says
            // nothing, and the report shows that column for the piano group alone.
            if (!piece.hands) {
                inspect(*w, true, written, t);
                continue;
            }
            SHandSplitResult r;
            // The splitter takes the track's own transcription, so this has to follow the call
            // above. Both hands must come back, as each is inspected by itself.
            ASSERT_EQ(CHandSplitter::SplitHands(*track, nullptr, options, *w, r), 1);
            ASSERT_TRUE(r.rightWritten && r.leftWritten);
            inspect(*r.rightWritten, true, written, t);
            inspect(*r.leftWritten, false, written, t);
        }

        // The driver writes the same file into its song.
        {
            // A second song, loaded afresh, keeps what the driver writes apart from the tracks
            // transcribed above.
            CSong driven(nullptr, nullptr, nullptr, 0);
            driven.SetUndoEnabled(0);
            ASSERT_TRUE(LoadMidiFileIntoSong(midi.string(), driven, importOptions));
            ASSERT_EQ(TranscribeImportedSong(driven, options, SImportTranscriptionOptions{}), 1);
            tx::ExpectEveryNoteWritten(driven);
        }

        // TRANSCRIBE_QUALITY_DETAIL=1 lists every note written otherwise.
        const bool detail = std::getenv("TRANSCRIBE_QUALITY_DETAIL") != nullptr;
        if (detail && written.size() != piece.notes.size())
            std::printf("%s: %zu notes written of %zu\n", piece.name.c_str(), written.size(), piece.notes.size());
        t.notes += static_cast<int>(piece.notes.size());
        t.transcribed += static_cast<int>(written.size());
        // Pairs each note of the piece with an unused written note at the same pitch, measure and
        // tick. The first such note is taken, and a later one replaces it only if its value is the
        // right one. If 240 is wanted and notes of 480 and 240 stand there, the 480 is picked
        // first and then gives way to the 240.
        for (const STruthNote& n : piece.notes) {
            SWritten* found = nullptr;
            for (SWritten& w : written)
                if (!w.used && w.pitch == n.pitch && w.measure == n.measure && w.tick == n.tick &&
                    (!found || w.value == n.value))
                    found = &w;
            if (!found) {
                if (detail)
                    std::printf("%s: %d at %d:%d (%d) not found\n", piece.name.c_str(), n.pitch, n.measure, n.tick,
                                n.value);
                // A note not found still counts in notes, so it lowers every share worked out from
                // them.
                continue;
            }
            found->used = true;
            if (detail && found->value != n.value)
                std::printf("%s: %d at %d:%d written %d, not %d\n", piece.name.c_str(), n.pitch, n.measure, n.tick,
                            found->value, n.value);
            ++t.onsets;
            if (found->value == n.value) ++t.both;
            // True when both say right or both say left; only notes found at their place are
            // judged.
            if (found->right == (n.hand == "RH")) ++t.handsRight;
        }
    }

    std::ostringstream report;
    // A longer row would be cut off by snprintf, not written past the end.
    char line[200];
    std::snprintf(line, sizeof line, "%-12s %-6s %6s %6s %8s %8s %6s %6s %6s\n", "group", "set", "notes", "writ.",
                  "onset", "onset+v", "rests", "<8th", "hands");
    report << line;
    std::map<std::string, STally> totals;
    for (const auto& [group, variants] : table) {
        // These names fix the order of the rows. Only they reach the totals and the two checks
        // below, so a new variant has to be added here, to the total rows and to the list of least
        // shares.
        for (const char* v : {"exact", "h20", "h40"}) {
            auto it = variants.find(v);
            if (it == variants.end()) continue;
            const STally& t = it->second;
            // The hand share is cut to five characters, 0.987654 to "0.987". The temporary string
            // lives until snprintf returns, so its c_str can be passed on.
            std::snprintf(line, sizeof line, "%-12s %-6s %6d %6d %8.3f %8.3f %6d %6d %6s\n", group.c_str(), v, t.notes,
                          t.transcribed, double(t.onsets) / t.notes, double(t.both) / t.notes, t.rests, t.shortRests,
                          group == "piano" ? std::to_string(double(t.handsRight) / t.notes).substr(0, 5).c_str() : "");
            report << line;
            STally& all = totals[v];
            all.notes += t.notes;
            all.transcribed += t.transcribed;
            all.onsets += t.onsets;
            all.both += t.both;
            all.rests += t.rests;
            all.shortRests += t.shortRests;
            EXPECT_EQ(t.incompleteTuplets, 0) << group << " " << v;
            EXPECT_EQ(t.misplaced, 0) << group << " " << v;
        }
    }
    for (const char* v : {"exact", "h20", "h40"}) {
        const STally& t = totals[v];
        std::snprintf(line, sizeof line, "%-12s %-6s %6d %6d %8.3f %8.3f %6d %6d\n", "all", v, t.notes, t.transcribed,
                      double(t.onsets) / t.notes, double(t.both) / t.notes, t.rests, t.shortRests);
        report << line;
    }
    // Onsets written where the piece has them, on exact and on played input.
    const std::pair<const char*, double> least[] = {{"exact", 0.999}, {"h20", 0.99}, {"h40", 0.98}};
    // A least share of 0.99 lets 10 notes in 1000 stray. For a variant without notes the max
    // avoids dividing by zero and the share becomes 0, so a variant that is missing altogether
    // fails.
    for (const auto& [variant, share] : least)
        EXPECT_GE(double(totals[variant].onsets) / std::max(totals[variant].notes, 1), share) << variant;
    // The EXPECT checks above do not stop the test, so the table comes out even when they fail. A
    // failed ASSERT leaves the test early and no table is written.
    std::printf("%s", report.str().c_str());
    std::ofstream(TestSets::BuildFolder() / "transcribe_quality.txt") << report.str();
}
