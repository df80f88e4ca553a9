// The chord recognition quality set: progressions written by
// make_chord_set.py (into the build folder, at test time) are read as MIDI
// files, transcribed as opening them does, and their chords named with each
// built-in chord style. The share of chords named with the generated root and
// quality, per group and style, goes to the test's output and to
// chord_quality.txt beside the test program. A chord's quality is counted as
// the style can name it (a minor seventh is a minor triad where the style has
// no minor sevenths); added ninths and thirteenths are not held against it.
// The test fails only on plainly wrong results: a symbol whose root does not
// sound under it, a symbol that does not read back as a chord, or a change
// inside a held block chord.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scrivel/chords/ChordAnalysisOptions.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordStyle.h"
#include "scrivel/chords/ChordTranscription.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "tests/GeneratedSet.h"

// Each generated piece is a pair, a MIDI file and a label file with the same stem. The labels
// become an SPiece, the MIDI file a transcribed song, and chord naming then runs on that one song
// once per built-in style. The symbols it leaves on the conductor are read back and judged twice:
// against the sounding notes, which fills SFaults, and against the labels, which fills one STally
// per style and group. The engine's host callback has to be in place before the first naming run.
// The report is written before the faults are asserted, so a failing run still leaves its figures.
extern char** environ;

namespace fs = std::filesystem;
using namespace KE;

namespace {

// One generated chord: its start in ticks from the song's beginning, its root as a pitch class
// comparable with GetRootPitchClass, and its quality in the words QualityOf returns. A new word in
// the generator needs its counterpart there, or it can never match.
struct SLabel {
    int tick, root;
    std::string quality;
};

// The four strings serve as group names in the report; a voicing of "block" also turns on the
// check for changes inside held chords.
struct SPiece {
    std::string voicing, bass, meter, progression;
    std::vector<SLabel> chords;
};

// Lines starting with any other word are skipped, and a file that can't be opened gives a piece
// without chords, which adds nothing to the tallies.
SPiece readLabels(const fs::path& path) {
    SPiece p;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        // The words are read by position, so their order must stay the one the generator writes.
        if (kind == "group") words >> p.voicing >> p.bass >> p.meter >> p.progression;
        if (kind == "chord") {
            SLabel l;
            words >> l.tick >> l.root >> l.quality;
            p.chords.push_back(l);
        }
    }
    return p;
}

// Answering 1 to a progress request lets the run go on; 0 would cancel it, as would having no
// callback at all.
int keepGoing(int code, void*) { return code == CChordAnalysisOptions::kProgressRequest ? 1 : 0; }

// The quality of a chord symbol, in the label's words; extensions aside.
std::string QualityOf(const CChordNameFormat& chord) {
    switch (chord.m_nQuality) {
    case kChordMajor:
        // A major chord with its fifth raised is the same triad as an augmented one, so both give
        // "aug" and either spelling matches the label.
        return chord.m_nFifth == 3 ? "aug" : "maj";
    case kChordDominantSeventh:
        return "7";
    case kChordMajorSeventh:
        return "maj7";
    case kChordSixth:
        return "6";
    case kChordMinor:
        return "min";
    case kChordMinorSeventh:
        // A minor seventh with a flat fifth gets the same word as a half-diminished chord, for the
        // same reason.
        return chord.m_nFifth == 2 ? "m7b5" : "m7";
    case kChordMinorMajorSeventh:
        return "mMaj7";
    case kChordDiminished:
        return "dim";
    case kChordDiminishedSeventh:
        return "dim7";
    case kChordHalfDiminished:
        return "m7b5";
    case kChordAugmented:
        return "aug";
    default:
        return "sus";
    }
}

// The label's quality as the style can name it.
std::string Expected(const std::string& quality, const ChordStyle& style) {
    // With a style lacking major sevenths, a label "maj7" on C is met by the symbol C. Qualities
    // not listed here pass unchanged and must be matched as they are.
    if (quality == "maj7" && !style.m_nMajor7ths) return "maj";
    if (quality == "m7" && !style.m_n9_11_13ths) return "min";
    return quality;
}

struct SSymbol {
    int tick;
    std::string text;
};

// The counts nest: a chord is right only if its root is, so right <= rootRight <= chords.
struct STally {
    int chords = 0, right = 0, rootRight = 0;
};

// The counters take in every fault, while the examples stop at 12 to keep the report short.
struct SFaults {
    int silentRoots = 0, unreadable = 0, heldChanges = 0;
    std::vector<std::string> examples;
    void Note(const std::string& what) {
        if (examples.size() < 12) examples.push_back(what);
    }
};

}  // namespace

TEST(ChordQuality, GeneratedSet) {
    const fs::path folder = TestSets::BuildFolder() / "chord_quality_set";
    std::error_code ec;
    // Clears label files of an earlier run, which the directory scan below would pick up too. The
    // error code keeps a failed removal from throwing.
    fs::remove_all(folder, ec);
    if (!TestSets::Generate("chordrun/make_chord_set.py", folder))
        GTEST_SKIP() << "python3 could not write the quality set";
    std::vector<fs::path> labels;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".chords") labels.push_back(e.path());
    // Directory order is unspecified; sorting makes the pieces, and so the examples kept, come in
    // the same order each time.
    std::sort(labels.begin(), labels.end());
    ASSERT_FALSE(labels.empty());

    RegisterEngraveLayer();
    RegisterChordLayer();
    SetEngineHostCallback(&keepGoing);
    CTranscriptionOptions transcription;
    transcription.ApplyRhythmStyle("");
    // Set after the rhythm style is applied, so these values stand whatever the style chose.
    transcription.splitVoices = 1;
    transcription.removeOverlaps = 1;
    transcription.graceNotes = transcription.trills = transcription.tremolos = 1;

    // table[style][group]
    std::map<std::string, std::map<std::string, STally>> table;
    SFaults faults;
    for (const fs::path& labelPath : labels) {
        const SPiece piece = readLabels(labelPath);
        fs::path midi = labelPath;
        midi.replace_extension(".mid");
        const std::string name = midi.stem().string();
        SCOPED_TRACE(name);
        CSong song(nullptr, nullptr, nullptr, 0);
        song.SetUndoEnabled(0);
        CMidiImportOptions importOptions;
        importOptions.makeTrackParts = false;
        importOptions.quiet = true;
        ASSERT_TRUE(LoadMidiFileIntoSong(midi.string(), song, importOptions));
        ASSERT_TRUE(TranscribeImportedSong(song, transcription, SImportTranscriptionOptions{}));
        std::vector<CTrack*> tracks;
        song.GetTrackList()->CollectTracks(tracks, false);
        CConductor* conductor = song.GetConductor();
        // Every note as (on, off, pitch class), for the test of sounding roots.
        std::vector<std::array<int, 3>> notes;
        for (CTrack* t : tracks)
            for (CMidiEvent* e = t->GetNextEvent(nullptr); e; e = t->GetNextEvent(e))
                if (auto* on = dynamic_cast<CEventNoteOn*>(e))
                    notes.push_back({on->GetTick(), on->GetEndTime(), on->GetPitch() % 12});

        // The styles share one song: a run that finds chords replaces the symbols in its range, so
        // each run covers the whole song.
        for (const ChordStyle& style : BuiltInChordStyles) {
            CScore score(&song, nullptr);
            score.SetCurrentLocation(conductor->GetEndLocation());
            CChordAnalysisOptions options;
            options.chordStyle = style;
            std::string message;
            CChordTranscription::TranscribeChordNames(score, tracks, CLocation(0, CSlice::FromTicks(0)),
                                                      conductor->GetEndLocation(), options, message);
            // The return value is not tested, since a run that finds no chord also returns false
            // but leaves the message empty.
            EXPECT_TRUE(message.empty()) << message;
            std::vector<SSymbol> symbols;
            // Walking measures and then slices yields the symbols in time order, which the end of
            // a symbol and the search for the one in force both depend on.
            for (int m = 0; m < conductor->GetMeasureCount(); ++m) {
                CTrackMeasure* measure = conductor->GetMeasure(m, nullptr, CreateMissing::No);
                for (CTrackMeasureSlice* s = measure ? measure->GetFirstSlice() : nullptr; s; s = s->GetNext())
                    for (CTrackMeasureSliceEngrave* o : s->GetAttachedObjects())
                        if (o->IsChordName())
                            symbols.push_back({int(measure->GetStartTick() + s->GetValue().ToTicks()), o->GetText()});
            }
            const int songEnd = int(conductor->GetSongEndTick());
            for (size_t i = 0; i < symbols.size(); ++i) {
                const SSymbol& sym = symbols[i];
                CChordNameFormat chord;
                if (!chord.Parse(sym.text)) {
                    ++faults.unreadable;
                    faults.Note(name + " " + style.m_strName + ": unreadable " + sym.text);
                    // The symbol stays in the list: it still ends the one before it, and labels
                    // that fall under it count as wrong.
                    continue;
                }
                const int end = i + 1 < symbols.size() ? symbols[i + 1].tick : songEnd;
                const int root = chord.GetRootPitchClass();
                // Any overlap is enough, but touching is not: for a symbol in force from 1920 to
                // 3840, a note held 0 to 1920 does not count, one held 0 to 1921 does.
                const bool sounds = std::any_of(notes.begin(), notes.end(), [&](const auto& n) {
                    return n[2] == root && n[0] < end && n[1] > sym.tick;
                });
                if (!sounds) {
                    ++faults.silentRoots;
                    faults.Note(name + " " + style.m_strName + ": root of " + sym.text + " at " +
                                std::to_string(sym.tick) + " does not sound");
                }
                // Block chords change only where the generated chords do.
                const bool atChange = std::any_of(piece.chords.begin(), piece.chords.end(),
                                                  [&](const SLabel& l) { return std::abs(l.tick - sym.tick) <= 60; });
                // The tolerance is 60 ticks either way, so a chord generated at 1920 accepts
                // symbols from 1860 to 1980.
                if (piece.voicing == "block" && !atChange) {
                    ++faults.heldChanges;
                    faults.Note(name + " " + style.m_strName + ": " + sym.text + " at " + std::to_string(sym.tick) +
                                " inside a held chord");
                }
            }
            for (const SLabel& label : piece.chords) {
                // The symbol in force where the chord starts (a little late is on time).
                const SSymbol* at = nullptr;
                // The last match wins. For a label at 1920 and symbols at 0, 2000 and 2100, the
                // limit is 2040 and the one at 2000 is taken. There is no lower limit, so a
                // repeated chord is judged by the symbol still standing from before.
                for (const SSymbol& sym : symbols)
                    if (sym.tick <= label.tick + 120) at = &sym;
                // Both stay false when no symbol is in force or it can't be parsed, so the chord
                // counts as missed instead of dropping out of the share.
                bool right = false, rootRight = false;
                CChordNameFormat chord;
                if (at && chord.Parse(at->text)) {
                    rootRight = chord.GetRootPitchClass() == label.root;
                    right = rootRight && QualityOf(chord) == Expected(label.quality, style);
                }
                // Each label is counted once in four groups, so the rows overlap and only "all"
                // gives the total.
                for (const std::string& group : {piece.voicing + " " + piece.bass, "meter " + piece.meter,
                                                 piece.progression, std::string("all")}) {
                    STally& t = table[style.m_strName][group];
                    ++t.chords;
                    t.right += right;
                    t.rootRight += rootRight;
                }
            }
        }
    }
    SetEngineHostCallback(nullptr);

    std::ostringstream report;
    report << "Chord recognition quality: share of chords named with the generated root and quality\n"
           << "(root alone in brackets), " << labels.size() << " pieces\n\n";
    char cell[64];
    std::snprintf(cell, sizeof cell, "%-16s", "group");
    report << cell;
    for (const ChordStyle& style : BuiltInChordStyles) {
        std::snprintf(cell, sizeof cell, " %14s", style.m_strName.c_str());
        report << cell;
    }
    report << "\n";
    // The first style's groups serve for all styles, because every label is tallied under each
    // style. The lookups below therefore find existing entries with at least one chord, and the
    // division is never by zero.
    for (const auto& [group, unused] : table.begin()->second) {
        std::snprintf(cell, sizeof cell, "%-16s", group.c_str());
        report << cell;
        for (const ChordStyle& style : BuiltInChordStyles) {
            const STally& t = table[style.m_strName][group];
            // Fills 15 characters like the header cells above, which keeps the columns aligned; 3
            // right and 4 right roots out of 4 print as 0.750 (1.000).
            std::snprintf(cell, sizeof cell, "  %5.3f (%5.3f)", double(t.right) / t.chords,
                          double(t.rootRight) / t.chords);
            report << cell;
        }
        report << "\n";
    }
    report << "\nroots that do not sound " << faults.silentRoots << ", unreadable names " << faults.unreadable
           << ", changes inside held block chords " << faults.heldChanges << "\n";
    for (const std::string& e : faults.examples) report << "  " << e << "\n";
    std::printf("%s", report.str().c_str());
    std::ofstream(TestSets::BuildFolder() / "chord_quality.txt") << report.str();
    EXPECT_EQ(faults.silentRoots, 0);
    EXPECT_EQ(faults.unreadable, 0);
    EXPECT_EQ(faults.heldChanges, 0);
}
