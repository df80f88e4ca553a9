// The exchange with the outside accompaniment program: the input file
// written from a song, the output list read back, and the generated part
// files read into a new take. The tests stand in for the program in the run
// step.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scrivel/accompaniment/BiabAccompaniment.h"
#include "scrivel/accompaniment/BiabExchange.h"
#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace KE::test {
namespace {

namespace fs = std::filesystem;

// Gives the bytes unchanged, carriage returns included, which the exact comparisons below depend
// on. A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes on return, so the code under test finds the
// complete file afterwards.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A format-0 MIDI file at 480 ticks a quarter of notes on one channel (1..16).
struct Note {
    int pitch;
    int tick;
    int length;
};
// Collects each note's two channel messages under absolute ticks, sorts them by tick and then
// writes the differences as delta times. A note ends with a note-on of velocity 0.
std::string MidiFile(int channel, const std::vector<Note>& notes) {
    std::vector<std::pair<int, std::string>> events;
    const char on = char(0x90 | (channel - 1));
    for (const Note& n : notes) {
        // The end goes in before the start, and the stable sort keeps that order on equal ticks.
        // With notes listed in time order, a repeated pitch is therefore ended before it sounds
        // again. A length of 0 would put a note's end ahead of its own start.
        events.push_back({n.tick + n.length, std::string{on, char(n.pitch), 0}});
        events.push_back({n.tick, std::string{on, char(n.pitch), 90}});
    }
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::string track;
    int now = 0;
    // Writes a MIDI variable-length number: seven bits a byte, highest group first, with the top
    // bit set on all but the last byte. 480 becomes 0x83 0x60, since 480 = 3 * 128 + 96. The value
    // must not be negative, or the shifting would never reach 0; the sort above sees to that for
    // notes at tick 0 or later.
    auto delta = [&track](int value) {
        std::string bytes(1, char(value & 0x7F));
        while (value >>= 7) bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
        track += bytes;
    };
    for (const auto& [tick, bytes] : events) {
        delta(tick - now);
        now = tick;
        track += bytes;
    }
    delta(0);
    // The end-of-track event holds a zero byte, so the length is given explicitly; otherwise the
    // string would stop before it.
    track += std::string("\xFF\x2F\x00", 3);
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The six header bytes are format 0, one track and 0x01E0 = 480 ticks a quarter. The track's
    // size can be written only now that all its events are in place.
    return std::string("MThd") + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" +
           be32(std::uint32_t(track.size())) + track;
}

// Gives every test an empty song without undo and a scratch folder of its own, with helpers that
// fill in the conductor's measures, chords, styles and form. A test then takes a Request(), sets
// its `run` to a function that plays the outside program, and checks the song or the message that
// results.
class Accompaniment : public ::testing::Test {
protected:
    void SetUp() override {
        song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 0);
        song->SetUndoEnabled(0);
        // Process id and test name keep tests that run at the same time out of each other's
        // folders. Removing the folder first clears what an aborted run under the same id may have
        // left.
        root = fs::temp_directory_path() / ("accompaniment-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        fs::create_directories(root / "tmp");
    }
    void TearDown() override { fs::remove_all(root); }

    // Looked up at each call instead of being kept, because a test may replace `song`.
    CConductor* conductor() { return song->GetConductor(); }
    // Appends to the measures already there, so a second call makes the song longer. The meter's
    // lower number is fixed at 4.
    void Measures(int count, int num = 4) {
        CMeterDef meter(num, 4);
        conductor()->AppendMeasures(count, FinalBarline::Stays, &meter, nullptr);
    }
    // Measures count from 0 here and the tick is taken from the measure start, while the input
    // file counts both measures and beats from 1: measure 1 at tick 960 is written as 2,3.
    void Chord(int measure, LONG tick, const char* text) {
        FindOrAddEngraveChordNameAt(conductor(), measure, CSlice::FromTicks(tick), nullptr, 1)->SetText(nullptr, text);
    }
    void StyleCell(int measure, const std::string& style, const std::string& part) {
        CEngraveBiabStyle* cell = FindOrAddEngraveBiabStyleAt(conductor(), measure, CSlice::FromTicks(0), nullptr, 1);
        cell->SetStyleName(nullptr, style);
        cell->SetVariation(nullptr, part);
    }
    // Gives the first measures one section code each; measures beyond the list keep what they had.
    void Form(const std::vector<int>& codes) {
        for (size_t m = 0; m < codes.size(); ++m)
            conductor()->GetMeasureAt(int(m))->SetAccompanimentSection(nullptr, codes[m]);
    }
    // Neither the style nor the program has to exist, since the tests put their own function in
    // `run`. The paths still matter: the run is handed the program's folder, /opt/bb, and the take
    // names begin with JAZZ from the style file. Only the two folders are real, and both lie below
    // `root`.
    SBiabRequest Request() {
        SBiabRequest r;
        r.styleFilePath = "/styles/JAZZ.STY";
        r.executablePath = "/opt/bb/bbw.exe";
        r.documentsFolder = (root / "docs").string();
        r.temporaryBase = (root / "tmp").string();
        r.volumeAndPan = {{100, 64}, {90, 40}, {80, 90}, {70, 64}};
        return r;
    }
    // Walks the song anew each time, so tracks added by a run are included.
    std::vector<CTrack*> Tracks() {
        std::vector<CTrack*> out;
        POSITION pos = nullptr;
        for (CTrack* t = song->GetFirstTrack(pos, 1); t; t = song->GetNextTrack(pos)) out.push_back(t);
        return out;
    }
    // The first track with exactly this name, or null when there is none; callers check the result
    // before they use the track.
    CTrack* Named(const std::string& name) {
        for (CTrack* t : Tracks())
            if (t->GetName() == name) return t;
        return nullptr;
    }

    std::unique_ptr<CSong> song;
    fs::path root;
};

TEST_F(Accompaniment, InputFileHoldsFormTempoKeyStylesChordsAndMeterByteForByte) {
    Measures(8);
    // 600000 microseconds a quarter are 60000000 / 600000 = 100 beats a minute, the Tempo row
    // below.
    new CEventTempo(nullptr, conductor()->GetEventStream(), 0, 600000, true);
    conductor()->GetMeasureAt(0)->SetKeySignature(nullptr, 2, kKeyFlats, true);
    // Code 3 stands on the measures with index 3 to 6, the numbers expected in the ChorusBegin and
    // ChorusEnd rows.
    Form({1, 2, 2, 3, 3, 3, 3, 4});
    Chord(0, 0, "C");
    StyleCell(1, "/styles/JAZZ.STY", "B");  // same style, other part
    Chord(1, 0, "Dm7");
    Chord(1, 960, "G7");
    Chord(2, 0, "H7");  // not a chord name: left out
    // A style other than the one in force gives a StyleChange row and then a PartMarker row,
    // whereas the cell in measure 1 gives only the marker. Part A is written as 1 and part B as 2.
    StyleCell(3, "/styles/BOSSA.STY", "A");
    Chord(3, 0, "Cmaj7");
    Chord(5, 480, "F#m7b5/C");

    SBiabRequest request = Request();
    SBiabRun seen;
    request.run = [&seen](const SBiabRun& run) { seen = run; };
    std::string message;
    CTranscriptionOptions options;
    // Nothing comes back from the stand-in, so the run fails after the input is written.
    std::string input;
    request.run = [&](const SBiabRun& run) {
        seen = run;
        // The input has to be read inside the run step, as the exchange folder no longer exists
        // once the call returns.
        input = ReadAll(fs::path(run.exchangeFolder) / "BBInput.txt");
        struct stat st {};
        // A failed ASSERT leaves only this lambda, not the test; it keeps the mode check below
        // from looking at an unfilled `st`.
        ASSERT_EQ(::stat(run.exchangeFolder.c_str(), &st), 0);
        // The mask drops the file type bits. What remains must be access for the owner alone, with
        // nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    };
    EXPECT_FALSE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message));
    EXPECT_EQ(message, "Cannot open temporary file " + (fs::path(seen.exchangeFolder) / "BBoutput.txt").string());
    EXPECT_EQ(seen.executableFolder, "/opt/bb");
    const std::string rows[] = {"Mode=Song",
                                "ProgramName=Ondrel Cantrix",
                                "ProgramEXEName=/opt/bb/bbw.exe",
                                "WindowHandleForMessages=0",
                                "ChorusBegin=3",
                                "ChorusEnd=6",
                                "Tempo=100",
                                "FullPathStyleName=/styles/JAZZ.STY",
                                "Key=Bb",
                                "chord=1,1,C",
                                "PartMarker=2,2",
                                "chord=2,1,Dm7",
                                "chord=2,3,G7",
                                "StyleChange=4,/styles/BOSSA.STY",
                                "PartMarker=4,1",
                                "chord=4,1,Cmaj7",
                                "chord=6,2,F#m7b5/C",
                                "TimeSig=1,4"};
    std::string expected;
    // Rows end in CR CR LF, which is what a line already ending in CR LF becomes when text mode
    // expands its LF once more.
    for (const std::string& r : rows) expected += r + "\r\r\n";
    // Comparing the whole text also checks the order of the rows and that H7 left no row behind.
    EXPECT_EQ(input, expected);
    // The folder is made for the run and gone after it; the pointer file names it.
    EXPECT_FALSE(fs::exists(seen.exchangeFolder));
    // Its one line is written "...\n" in text mode.
    EXPECT_EQ(ReadAll(root / "docs" / "BBIOFolder.txt"), "BBIOFolder=" + seen.exchangeFolder + "\r\n");
}

TEST_F(Accompaniment, OnlyFourFourAndThreeFourAreAccompanied) {
    const struct {
        int num;
        bool ok;
    } cases[] = {{4, true}, {3, true}, {5, false}, {6, false}, {2, false}};
    for (const auto& c : cases) {
        // A new song for each case, because Measures() would otherwise append a second meter
        // behind the first.
        song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 0);
        Measures(2, c.num);
        SBiabInputRecord record;
        record.song = song.get();
        std::string bytes, message;
        EXPECT_EQ(CBiabExchange::FormatInput(record, bytes, message), c.ok) << c.num;
        if (c.ok) {
            EXPECT_NE(bytes.find("TimeSig=1," + std::to_string(c.num) + "\r\r\n"), std::string::npos);
        } else {
            EXPECT_EQ(message, "The BIAB auto-accompaniment can be provided only for 4:4 or 3:4 meter.");
            // A refused song must leave the output empty, not half written.
            EXPECT_TRUE(bytes.empty());
        }
    }
    // A song without any measures is refused too, but with an error of its own instead of the
    // meter message.
    song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 0);
    SBiabInputRecord record;
    record.song = song.get();
    std::string bytes, message;
    EXPECT_FALSE(CBiabExchange::FormatInput(record, bytes, message));
    EXPECT_EQ(message, "PrepareBiabInput ERROR 8720");
}

TEST_F(Accompaniment, OutputListReadsPartsWhateverTheLineEnds) {
    const std::string list[] = {"Generated OK", "ForcedChannel=1,1,BBPiano", "Patch=1,4,BBPiano", "Bank0=1,2,BBPiano",
                                "Bank32=1,3,BBPiano",
                                // Patch and Bank0 missing: read as 0, the Bank32 line still counts.
                                "ForcedChannel=2,2,BBBass", "Bank32=2,7,BBBass",
                                // Nothing after it at all.
                                "ForcedChannel=0x3,010,BBDrums"};
    // The same list has to give the same parts with plain LF, with CR LF and with the doubled CR
    // that text mode produces.
    for (const char* end : {"\n", "\r\n", "\r\r\n"}) {
        std::string text;
        for (const std::string& line : list) text += line + end;
        std::vector<SBiabOutputPart> parts;
        std::string message;
        ASSERT_TRUE(CBiabExchange::ParseOutput(text, parts, message));
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0].name, "BBPiano");
        // The first number of a line is the slot that ties it to its ForcedChannel line, the
        // second is the value: slot 1 collects patch 4, bank0 2 and bank32 3 from three separate
        // lines.
        EXPECT_EQ(std::vector<int>({parts[0].slot, parts[0].channel, parts[0].patch, parts[0].bank0, parts[0].bank32}),
                  std::vector<int>({1, 1, 4, 2, 3}));
        EXPECT_EQ(std::vector<int>({parts[1].patch, parts[1].bank0, parts[1].bank32}), std::vector<int>({0, 0, 7}));
        // Numbers read as the program's reader reads them: hexadecimal and octal.
        EXPECT_EQ(parts[2].name, "BBDrums");
        // 0x3 is 3, and the leading zero makes 010 octal, hence 8 and not 10.
        EXPECT_EQ(parts[2].slot, 3);
        EXPECT_EQ(parts[2].channel, 8);
    }
    std::vector<SBiabOutputPart> parts;
    std::string message;
    // The message takes over the path with its own dots but without the full stop and the advice
    // after it. The part listed before the complaint must not be handed out either, so `parts`
    // stays empty.
    EXPECT_FALSE(CBiabExchange::ParseOutput(
        "ForcedChannel=1,1,BBPiano\r\nStyle is not found: C:\\bb\\ZZJAZZ.STY. Check the folder.\r\n", parts, message));
    EXPECT_EQ(message, "BIAB style file not be found:  C:\\bb\\ZZJAZZ.STY");
    EXPECT_TRUE(parts.empty());

    EXPECT_FALSE(CBiabExchange::ReadOutput((root / "missing.txt").string(), parts, message));
    EXPECT_EQ(message, "Cannot open temporary file " + (root / "missing.txt").string());

    // Part names become file names in the exchange folder, so an empty name, a separator of either
    // kind and two dots in a row are refused, the last even in the middle of a name as in x..y.
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", "x..y"}) EXPECT_FALSE(CBiabExchange::IsPlainPartName(bad));
    EXPECT_TRUE(CBiabExchange::IsPlainPartName("BBPiano"));
}

TEST_F(Accompaniment, TakeNamesCountNewTakesAndLetterRegeneratedOnes) {
    Measures(2);
    std::string name;
    EXPECT_EQ(CBiabAccompaniment::NextTakeName(*song, true, name, "JAZZ"), 1);
    EXPECT_EQ(name, "JAZZ Take #1");
    // The only track carries part number 2, so the next take is 3: numbering goes on from the
    // number in use, not from how many tracks there are. The empty style name below drops the
    // prefix along with its space.
    CTrack* earlier = conductor()->CreateTrack(nullptr, false, Placement::After, nullptr);
    earlier->SetAccompanimentPartNumber(nullptr, 2);
    EXPECT_EQ(CBiabAccompaniment::NextTakeName(*song, true, name, ""), 3);
    EXPECT_EQ(name, "Take #3");
    // A regenerated take gets the letter after its present one, starting with a, and stays at z
    // once there. The current name's own prefix is kept: passing JAZZ does not add it to a plain
    // Take #3.
    const struct {
        const char* current;
        const char* next;
    } again[] = {{"Take #3", "Take #3a"},
                 {"JAZZ Take #3a", "JAZZ Take #3b"},
                 {"Take #3y", "Take #3z"},
                 {"Take #3z", "Take #3z"}};
    for (const auto& c : again) {
        song->GetCurrentStaffArrangement()->SetName(nullptr, c.current, false);
        // The number returned is the 2 found on the track, not the 3 in the arrangement's name.
        EXPECT_EQ(CBiabAccompaniment::NextTakeName(*song, false, name, "JAZZ"), 2) << c.current;
        EXPECT_EQ(name, c.next);
    }
    // Without a take's name even a regeneration starts a new take.
    song->GetCurrentStaffArrangement()->SetName(nullptr, "Score", false);
    EXPECT_EQ(CBiabAccompaniment::NextTakeName(*song, false, name, ""), 3);
    EXPECT_EQ(name, "Take #3");
}

TEST_F(Accompaniment, NoMoreThan250MeasuresAreGenerated) {
    Measures(250);
    SBiabRegions regions;
    std::string message;
    ASSERT_TRUE(CBiabAccompaniment::ComputeRegions(*song, Request(), 0, regions, message));
    EXPECT_EQ(regions.measureCount, 250);
    EXPECT_EQ(regions.scratchStart, 2);
    // One more measure makes 251, the first count beyond the limit.
    Measures(1);
    CTranscriptionOptions options;
    SBiabRequest request = Request();
    bool ran = false;
    request.run = [&ran](const SBiabRun&) { ran = true; };
    EXPECT_FALSE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message));
    // The run step is still called at this length. It writes no output list, so the message below
    // also shows that the limit is judged before a missing list is reported.
    EXPECT_TRUE(ran);
    EXPECT_EQ(message, "No more than 250 Band-in-a-Box measures can be generated");
}

TEST_F(Accompaniment, GeneratedPartsBecomeANewTakeWithThePianoSplitIntoHands) {
    Measures(4);
    Chord(0, 0, "C");
    Chord(2, 0, "F");
    const int kLead = 2 * 1920;  // the program's output starts two measures early
    std::vector<Note> piano, bass;
    // Sixteen beats fill the song's four measures. Each piano beat has three notes from 72 up and
    // two from 43 down, a wide gap that leaves no doubt which hand a note belongs to.
    for (int beat = 0; beat < 16; ++beat) {
        const int tick = kLead + beat * 480;
        for (int pitch : {72, 76, 79}) piano.push_back({pitch, tick, 400});
        for (int pitch : {36, 43}) piano.push_back({pitch, tick, 400});
        bass.push_back({beat % 2 ? 43 : 36, tick, 400});
    }
    SBiabRequest request = Request();
    // Captures by reference, which holds because the notes outlive both calls below that use this
    // run step. Each part listed gets a file with its own name and the ending TRK.
    request.run = [&](const SBiabRun& run) {
        const fs::path folder(run.exchangeFolder);
        WriteAll(folder / "BBoutput.txt",
                 "ForcedChannel=1,1,BBPiano\r\r\nPatch=1,0,BBPiano\r\r\nBank0=1,0,BBPiano\r\r\nBank32=1,0,BBPiano\r\r\n"
                 "ForcedChannel=2,2,BBBass\r\r\nPatch=2,33,BBBass\r\r\n"
                 "ForcedChannel=3,2,BBStrange\r\r\nPatch=3,40,BBStrange\r\r\n"
                 "ForcedChannel=4,10,BBDrums\r\r\n");
        WriteAll(folder / "BBPiano.TRK", MidiFile(1, piano));
        WriteAll(folder / "BBBass.TRK", MidiFile(2, bass));
        WriteAll(folder / "BBStrange.TRK", MidiFile(3, bass));
        WriteAll(folder / "BBDrums.TRK", MidiFile(10, {{36, kLead, 100}, {38, kLead + 480, 100}}));
    };
    CTranscriptionOptions options;
    std::string message;
    ASSERT_TRUE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message)) << message;

    EXPECT_EQ(song->GetCurrentStaffArrangement()->GetName(), "JAZZ Take #1");
    CTrack* right = Named("BBPiano RH #1");
    CTrack* left = Named("BBPiano LH #1");
    CTrack* bassTrack = Named("BBBass #1");
    CTrack* drums = Named("BBDrums #1");
    // Patch 40 is a violin: the name takes the sound's abbreviation.
    std::string violin, abbreviation;
    ASSERT_TRUE(GetGMProgramNames(40, violin, abbreviation));
    EXPECT_NE(Named("BB" + abbreviation + " #1"), nullptr);
    // Five tracks from four parts: the piano takes two, while bass, violin and drums take one
    // each.
    ASSERT_EQ(Tracks().size(), 5u);
    ASSERT_TRUE(right && left && bassTrack && drums);
    EXPECT_EQ(right->GetShortName(), "BBPno RH #1");
    EXPECT_EQ(left->GetAccompanimentPartTag(), "BBPno LH");
    EXPECT_EQ(bassTrack->GetAccompanimentPartTag(), "BBBass");
    // The list counts channels from 1 and the track from 0, so the drums' channel 10 is 9 here.
    // The program number below is taken over as listed.
    EXPECT_EQ(drums->GetMidiChannel(), 9);
    EXPECT_EQ(bassTrack->GetProgram(), 33);
    for (CTrack* t : Tracks()) {
        EXPECT_EQ(t->GetAccompanimentPartNumber(), 1) << t->GetName();
        EXPECT_EQ(t->GetInstrumentName(), "For JAZZ Take #1") << t->GetName();
        EXPECT_NE(song->GetCurrentStaffArrangement()->FindStaffDescriptionOfTrack(t), nullptr) << t->GetName();
    }
    // The notes land from the song's first measure, high ones in the right hand.
    auto pitches = [](CTrack* t, int& low, int& high, int& first) {
        // The starting values lie outside the MIDI pitches 0 to 127, so a track without notes
        // fails the checks below instead of passing by chance.
        low = 128, high = -1, first = INT_MAX;
        for (CMidiEvent* e = t->GetNextEvent(nullptr); e; e = e->GetNext())
            if (auto* n = dynamic_cast<CEventNoteOn*>(e)) {
                low = std::min(low, n->GetPitch());
                high = std::max(high, n->GetPitch());
                first = std::min<int>(first, n->GetTick());
            }
    };
    int low, high, first;
    pitches(right, low, high, first);
    EXPECT_EQ(low, 72);
    // The file's first note is at tick 3840, so 0 here means that the two leading measures were
    // taken off.
    EXPECT_EQ(first, 0);
    pitches(left, low, high, first);
    EXPECT_EQ(high, 43);
    EXPECT_EQ(first, 0);

    // A second run is take 2 in a part of its own.
    ASSERT_TRUE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message)) << message;
    EXPECT_EQ(song->GetCurrentStaffArrangement()->GetName(), "JAZZ Take #2");
    EXPECT_NE(Named("BBPiano RH #2"), nullptr);
}

// Piano chords in both hands and a bass line, a pitch apart per bar, from
// the output's measure `from` for `bars` bars.
std::vector<Note> PianoBars(int from, int bars, int shift) {
    // Every beat gets the same five notes, all moved by the one `shift`. Bars count from 0: beat 0
    // of bar 3 falls at (3 * 4 + 0) * 480 = 5760 ticks.
    std::vector<Note> notes;
    for (int beat = 0; beat < bars * 4; ++beat)
        for (int pitch : {72, 76, 79, 36, 43}) notes.push_back({pitch + shift, (from * 4 + beat) * 480, 400});
    return notes;
}

std::function<void(const SBiabRun&)> StandIn(const std::vector<Note>& piano, const std::vector<Note>& bass) {
    // Copies both note lists, because callers pass temporaries that are gone by the time the run
    // step is called.
    return [piano, bass](const SBiabRun& run) {
        const fs::path folder(run.exchangeFolder);
        WriteAll(folder / "BBoutput.txt",
                 "ForcedChannel=1,1,BBPiano\nPatch=1,0,BBPiano\n"
                 "ForcedChannel=2,2,BBBass\nPatch=2,33,BBBass\n");
        WriteAll(folder / "BBPiano.TRK", MidiFile(1, piano));
        WriteAll(folder / "BBBass.TRK", MidiFile(2, bass));
    };
}

// The pitches of a track's notes per measure of 1920 ticks.
std::vector<std::set<int>> PitchesByMeasure(CTrack* track, int measures) {
    // The result has an entry for every measure asked for, empty where nothing sounds; notes in
    // later measures are passed over, which also keeps the index in range. As sets, the entries
    // tell which pitches occur but not how often.
    std::vector<std::set<int>> out(static_cast<size_t>(measures));
    for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
        if (auto* n = dynamic_cast<CEventNoteOn*>(e); n && n->GetTick() / 1920 < measures)
            out[size_t(n->GetTick() / 1920)].insert(n->GetPitch());
    return out;
}

TEST_F(Accompaniment, GeneratingARangeAgainReplacesItInTheSelectedStavesOnly) {
    Measures(4);
    SBiabRequest request = Request();
    // Output measures 2 to 5 become song measures 0 to 3, which gives all four measures the same
    // known pitches before part of them is replaced.
    request.run = StandIn(PianoBars(2, 4, 0),
                          {{36, 2 * 1920, 400}, {36, 3 * 1920, 400}, {36, 4 * 1920, 400}, {36, 5 * 1920, 400}});
    CTranscriptionOptions options;
    std::string message;
    ASSERT_TRUE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message)) << message;
    CTrack* right = Named("BBPiano RH #1");
    CTrack* left = Named("BBPiano LH #1");
    CTrack* bass = Named("BBBass #1");
    ASSERT_TRUE(right && left && bass);

    // Measures 1 and 2 again: the output's measure 3 stands for the song's measure 1.
    request.selection = {right, left, bass};
    // Measures count from 0 and the end is not included: 1 to 3 covers measures 1 and 2, and
    // measure 3 must keep its old notes.
    request.rangeStart = CLocation(1, CSlice::FromTicks(0));
    request.rangeEnd = CLocation(3, CSlice::FromTicks(0));
    // Every pitch differs from the first take, the piano by 2 and the bass with 41 for 36, so the
    // sets below show exactly which measures were replaced.
    request.run = StandIn(PianoBars(3, 2, 2), {{41, 3 * 1920, 400}, {41, 4 * 1920, 400}});
    ASSERT_TRUE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message)) << message;
    // Still three tracks and the same take name: a range with selected staves is filled in place,
    // without a new take.
    EXPECT_EQ(Tracks().size(), 3u);
    EXPECT_EQ(song->GetCurrentStaffArrangement()->GetName(), "JAZZ Take #1");
    using P = std::set<int>;
    EXPECT_EQ(PitchesByMeasure(bass, 4), std::vector<P>({{36}, {41}, {41}, {36}}));
    EXPECT_EQ(PitchesByMeasure(right, 4), std::vector<P>({{72, 76, 79}, {74, 78, 81}, {74, 78, 81}, {72, 76, 79}}));
    EXPECT_EQ(PitchesByMeasure(left, 4), std::vector<P>({{36, 43}, {38, 45}, {38, 45}, {36, 43}}));

    // Nothing selected that the output names: nothing placed, and the Part's advice.
    request.selection = {bass};
    request.run = [](const SBiabRun& run) {
        WriteAll(fs::path(run.exchangeFolder) / "BBoutput.txt", "ForcedChannel=3,3,BBGuitar\n");
        WriteAll(fs::path(run.exchangeFolder) / "BBGuitar.TRK", MidiFile(3, {{60, 3 * 1920, 400}}));
    };
    EXPECT_FALSE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message));
    // Only the start of the advice is compared, so the rest of its wording is left open.
    EXPECT_EQ(message.substr(0, 60), "To re-generate part of a Band-in-a-Box accompaniment, select");
}

TEST_F(Accompaniment, LeadInAddsTwoIntroMeasuresAndCountsFromTheSongsFirst) {
    Measures(4);
    Chord(0, 0, "C");
    Chord(1, 0, "G7");
    SBiabRequest request = Request();
    request.leadIn = true;
    std::string input;
    // Six bars cover the song's four measures and the two intro measures that the lead-in puts
    // before them.
    auto standIn = StandIn(PianoBars(0, 6, 0), {{36, 0, 400}});
    request.run = [&](const SBiabRun& run) {
        input = ReadAll(fs::path(run.exchangeFolder) / "BBInput.txt");
        standIn(run);
    };
    CTranscriptionOptions options;
    std::string message;
    ASSERT_TRUE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message)) << message;
    EXPECT_EQ(conductor()->GetMeasureCount(), 6);
    // The two new measures make up the first form section, and the other three sections stay
    // empty.
    EXPECT_EQ(CBiabAccompaniment::ReadFormSections(*song), (std::array<int, 4>{2, 0, 0, 0}));
    // The chords now stand two measures later in the song, yet their rows are still numbered 1 and
    // 2, because the count starts after the intro.
    EXPECT_NE(input.find("chord=1,1,C\r\r\nchord=2,1,G7\r\r\n"), std::string::npos) << input;
    // With two intro measures the output is read from its first measure.
    CTrack* right = Named("BBPiano RH #1");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(PitchesByMeasure(right, 1)[0], (std::set<int>{72, 76, 79}));
}

TEST_F(Accompaniment, APartNamedOutsideTheFolderIsRefusedBeforeAnythingChanges) {
    Measures(2);
    SBiabRequest request = Request();
    request.run = [&](const SBiabRun& run) {
        // The acceptable part comes first on purpose. That no track exists afterwards shows that
        // the names are all checked before the first part is placed.
        WriteAll(fs::path(run.exchangeFolder) / "BBoutput.txt",
                 "ForcedChannel=1,1,BBPiano\nForcedChannel=2,2,../../etc/passwd\n");
    };
    CTranscriptionOptions options;
    std::string message;
    EXPECT_FALSE(CBiabAccompaniment::GenerateBiabAccompaniment(*song, request, options, message));
    EXPECT_EQ(message, "The accompaniment part name \"../../etc/passwd\" is not a plain file name.");
    EXPECT_TRUE(Tracks().empty());
}

}  // namespace
}  // namespace KE::test
