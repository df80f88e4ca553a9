// Reading MIDI files into songs: tracks per format, names, channels, meters,
// tempi, keys, lyrics, karaoke and XF conventions, and the errors.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "scrivel/events/EventArena.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "tests/smf/SmfTestSupport.h"

using namespace smf;
using KE::CImportMidiFile;
using Lines = std::vector<std::string>;

namespace {

std::vector<std::string> names(const KE::CSong& song) {
    std::vector<std::string> out;
    for (KE::CTrack* t : tracksOf(song)) out.push_back(t->GetName());
    return out;
}

std::vector<int> channels(const KE::CSong& song) {
    std::vector<int> out;
    for (KE::CTrack* t : tracksOf(song)) out.push_back(t->GetMidiChannel());
    return out;
}

// A format-1 file: a conductor chunk with the given events, then one chunk per track.
Bytes format1(const std::vector<Ev>& conductor, const std::vector<std::vector<Ev>>& tracks, int division = 480) {
    Bytes out = cat({header(1, int(tracks.size()) + 1, division), track(conductor)});
    for (const auto& t : tracks) {
        Bytes b = track(t);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

}  // namespace

TEST(ImportMidiFile, FormatZeroMakesOneTrackPerChannelAndALyricsTrackWhenThereAreLyrics) {
    std::vector<Ev> events = {{0, on(0, 60)},    {0, on(1, 48)},    {0, on(9, 36)},
                              {480, off(0, 60)}, {480, off(1, 48)}, {480, off(9, 36)}};
    auto song = load(cat({header(0, 1, 480), track(events)}));
    ASSERT_TRUE(song);
    EXPECT_EQ(channels(*song), (std::vector<int>{0, 1, 9}));
    EXPECT_EQ(tracksOf(*song)[2]->IsDrumTrack(), 1);

    events.insert(events.begin() + 1, {0, meta(0x05, "La")});
    song = load(cat({header(0, 1, 480), track(events)}));
    ASSERT_TRUE(song);
    auto tracks = tracksOf(*song);
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[3]->GetName(), "Lyrics");
    EXPECT_EQ(linesOf(*tracks[3], "lyric"), Lines{"0 lyric La"});
    EXPECT_EQ(linesOf(*tracks[0], "lyric"), Lines{});
}

TEST(ImportMidiFile, FormatOneConductorChunkGivesNoTrack) {
    Bytes file = format1(
        {{0, meta(0x03, "Song Title")}, {0, meter(3, 2)}, {0, tempo(400000)}},
        {{{0, meta(0x03, "Violin")}, {0, on(3, 60)}, {10, on(5, 62)}, {480, off(3, 60)}, {480, off(5, 62)}}});
    auto song = load(file);
    ASSERT_TRUE(song);
    EXPECT_EQ(names(*song), (std::vector<std::string>{"Violin"}));
    // Channel messages on 3 and then 5: the last one wins.
    EXPECT_EQ(channels(*song), (std::vector<int>{5}));
    EXPECT_EQ(linesOf(*song->GetConductor(), "tempo"), Lines{"0 tempo 400000"});
    EXPECT_EQ(measureLines(*song), Lines{"0 3/4"});
}

TEST(ImportMidiFile, FormatTwoIsReadLikeFormatOne) {
    Bytes file = cat({header(2, 2, 480), track({{0, meta(0x03, "A")}, {0, on(0, 60)}, {480, off(0, 60)}}),
                      track({{0, meta(0x03, "B")}, {0, on(1, 64)}, {960, off(1, 64)}})});
    auto song = load(file);
    ASSERT_TRUE(song);
    EXPECT_EQ(names(*song), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(linesOf(*tracksOf(*song)[1], "note"), Lines{"0 note 64 80 960"});
}

TEST(ImportMidiFile, TrackNamesTheShortestWinsAndUnnamedTracksTakeTheirProgramName) {
    auto named = [](const std::string& a, const std::string& b) {
        auto song = load(format1({}, {{{0, meta(0x03, a)}, {0, meta(0x04, b)}, {0, on(0, 60)}, {9, off(0, 60)}}}));
        return song ? tracksOf(*song)[0]->GetName() + "|" + tracksOf(*song)[0]->GetShortName() : "";
    };
    EXPECT_EQ(named("Acoustic Piano", "Piano"), "Piano|Piano");
    EXPECT_EQ(named("Piano", "Acoustic Piano"), "Piano|Piano");
    EXPECT_EQ(named("Organ   ", "Acoustic Piano"), "Organ|Organ");

    std::string gm25, gm25Short, gm0, gm0Short;
    ASSERT_TRUE(KE::GetGMProgramNames(25, gm25, gm25Short));
    ASSERT_TRUE(KE::GetGMProgramNames(0, gm0, gm0Short));
    auto song = load(
        format1({}, {{{0, prog(0, 0)}, {0, prog(0, 25)}, {5, prog(0, 40)}, {10, on(0, 60)}, {20, off(0, 60)}},
                     {{0, on(1, 60)}, {20, off(1, 60)}}}));
    ASSERT_TRUE(song);
    EXPECT_EQ(names(*song), (std::vector<std::string>{gm25, gm0}));
    EXPECT_EQ(tracksOf(*song)[0]->GetShortName(), gm25Short);

    // In a format-0 file each channel's track has its own program.
    std::string gm40, gm40Short;
    ASSERT_TRUE(KE::GetGMProgramNames(40, gm40, gm40Short));
    song = load(cat(
        {header(0, 1, 480),
         track(
             {{0, prog(0, 25)}, {0, prog(1, 40)}, {0, on(0, 60)}, {0, on(1, 60)}, {9, off(0, 60)}, {9, off(1, 60)}})}));
    ASSERT_TRUE(song);
    EXPECT_EQ(names(*song), (std::vector<std::string>{gm25, gm40}));
}

TEST(ImportMidiFile, TextsInWindows1252BecomeUtf8) {
    auto song = load(
        format1({{0, meta(0x02, "\xA9 1999")}},
                {{{0, meta(0x03, "Caf\xE9")}, {0, meta(0x05, "na\xEFve")}, {0, on(0, 60)}, {9, off(0, 60)}},
                 {{0, meta(0x03, "Caf\xC3\xA9 2")}, {0, on(1, 60)}, {9, off(1, 60)}}}));
    ASSERT_TRUE(song);
    EXPECT_EQ(names(*song), (std::vector<std::string>{"Caf\xC3\xA9", "Caf\xC3\xA9 2"}));
    EXPECT_EQ(song->GetCopyright(), "\xC2\xA9 1999");
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "lyric"), Lines{"0 lyric na\xC3\xAFve"});
}

TEST(ImportMidiFile, EmptyTracksAndUnendedNotesAreDropped) {
    auto song = load(format1({}, {{{0, meta(0x03, "Only a name")}},
                                  {{0, meta(0x03, "Hanging")}, {0, on(0, 60)}},
                                  {{0, meta(0x03, "Kept")}, {0, on(1, 60)}, {100, on(1, 62)}, {200, off(1, 60)}}}));
    ASSERT_TRUE(song);
    EXPECT_EQ(names(*song), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "note"), Lines{"0 note 60 80 200"});
}

TEST(ImportMidiFile, MetersMakeTheConductorsMeasures) {
    auto measuresOf = [](const std::vector<Ev>& conductor, int lastTick, bool useFileMeters = true) {
        auto song = load(format1(conductor, {{{0, on(0, 60)}, {std::uint32_t(lastTick), off(0, 60)}}}), nullptr,
                         useFileMeters);
        return song ? measureLines(*song) : Lines{};
    };
    // A change inside a measure takes effect at that measure's start.
    EXPECT_EQ(measuresOf({{0, meter(4, 2)}, {960, meter(3, 2)}}, 2000), (Lines{"0 3/4", "1440 3/4"}));
    EXPECT_EQ(measuresOf({{0, meter(2, 2)}, {1920, meter(6, 3)}}, 3000), (Lines{"0 2/4", "960 2/4", "1920 6/8"}));
    // Measures of 30000 ticks or more are read as 4/4.
    EXPECT_EQ(measuresOf({{0, meter(12, 0)}}, 100), Lines{"0 12/1"});
    EXPECT_EQ(measuresOf({{0, meter(16, 0)}}, 100), Lines{"0 4/4"});
    // No beats: ignored; a denominator beyond 64: 64.
    EXPECT_EQ(measuresOf({{0, meter(0, 2)}}, 100), Lines{"0 4/4"});
    EXPECT_EQ(measuresOf({{0, meter(3, 9)}}, 100), (Lines{"0 3/64", "90 3/64"}));
    // Measures are made only as far as the music goes.
    EXPECT_EQ(measuresOf({{0, meter(4, 2)}, {100000, meter(3, 2)}}, 2000), (Lines{"0 4/4", "1920 4/4"}));
    // The file's meters can be ignored.
    EXPECT_EQ(measuresOf({{0, meter(3, 2)}}, 2000, false), (Lines{"0 4/4", "1920 4/4"}));
}

TEST(ImportMidiFile, TempiAndKeysGoToTheConductor) {
    auto song = load(format1(
        {{0, tempo(600000)}, {0, key(std::uint8_t(-3), 1)}, {1920, key(2)}, {1920, tempo(300000)}, {2000, key(9)}},
        {{{0, on(0, 60)}, {3000, off(0, 60)}}}));
    ASSERT_TRUE(song);
    KE::CConductor& c = *song->GetConductor();
    EXPECT_EQ(linesOf(c, "tempo"), (Lines{"0 tempo 600000", "1920 tempo 300000"}));
    EXPECT_EQ(linesOf(c, "key"), (Lines{"0 key 3 4 1", "1920 key 2 1 0"}));
    // The first key signature is the song's key: three flats, minor.
    EXPECT_EQ(song->GetImportKey().count, 3);
    EXPECT_EQ(song->GetImportKey().kind, 4);
    EXPECT_EQ(song->GetImportKey().major, 0);

    // Without tempo events the song starts at 120 quarters a minute.
    song = load(format1({}, {{{0, on(0, 60)}, {10, off(0, 60)}}}));
    ASSERT_TRUE(song);
    EXPECT_EQ(linesOf(*song->GetConductor(), "tempo"), Lines{"0 tempo 500000"});
}

TEST(ImportMidiFile, DivisionsAreConvertedTo480) {
    auto ticksOf = [](int division, std::uint32_t start, std::uint32_t end) {
        auto song = load(format1({}, {{{start, on(0, 60)}, {end, off(0, 60)}}}, division));
        return song ? linesOf(*tracksOf(*song)[0], "note") : Lines{};
    };
    EXPECT_EQ(ticksOf(96, 96, 192), Lines{"480 note 60 80 480"});
    EXPECT_EQ(ticksOf(1000, 1001, 2002), Lines{"480 note 60 80 480"});
    // Far beyond what 32-bit products of file ticks and 480 can hold.
    EXPECT_EQ(ticksOf(960, 5000000, 5000960), Lines{"2500000 note 60 80 480"});
}

TEST(ImportMidiFile, SmpteTimingIsConvertedAtTheFilesStartingTempo) {
    // 25 frames a second of 40 ticks: 1000 file ticks a second.
    auto read = [](const Bytes& conductor) {
        Bytes file = cat({header(1, 2, 0xE728), conductor,
                          track({{0, on(0, 60)}, {500, off(0, 60)}, {1000, on(0, 62)}, {1600, off(0, 62)}})});
        return load(file);
    };
    auto song = read(track({}));
    ASSERT_TRUE(song);
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "note"), (Lines{"0 note 60 80 480", "960 note 62 80 576"}));
    EXPECT_EQ(linesOf(*song->GetConductor(), "tempo"), Lines{"0 tempo 500000"});

    // At 100 quarters a minute a quarter lasts 600 file ticks; later tempi cannot change real time.
    song = read(track({{0, tempo(600000)}, {700, tempo(300000)}}));
    ASSERT_TRUE(song);
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "note"), (Lines{"0 note 60 80 400", "800 note 62 80 480"}));
    EXPECT_EQ(linesOf(*song->GetConductor(), "tempo"), Lines{"0 tempo 600000"});
}

TEST(ImportMidiFile, LyricHyphensAreCleanedPerTrack) {
    // The first track marks its continued words itself, the second ends words with spaces.
    auto song = load(
        format1({}, {{{0, meta(0x05, "Hel-")}, {0, on(0, 60)}, {240, meta(0x05, "lo")}, {480, off(0, 60)}},
                     {{0, meta(0x05, "Hel")}, {0, on(1, 60)}, {240, meta(0x05, "lo ")}, {480, off(1, 60)}}}));
    ASSERT_TRUE(song);
    auto tracks = tracksOf(*song);
    EXPECT_EQ(linesOf(*tracks[0], "lyric"), (Lines{"0 lyric Hel-", "240 lyric lo"}));
    EXPECT_EQ(linesOf(*tracks[1], "lyric"), (Lines{"0 lyric Hel-", "240 lyric lo"}));
}

TEST(ImportMidiFile, ALineMarkOfItsOwnStartsNoSecondVerse) {
    // A new line written as a lyric event of its own before the first syllable at the same tick.
    auto song = load(format1({}, {{{0, meta(0x05, "/")},
                                   {0, meta(0x05, "Hel-")},
                                   {0, on(0, 60)},
                                   {240, meta(0x05, "\\")},
                                   {240, meta(0x05, "lo")},
                                   {480, off(0, 60)}}}));
    ASSERT_TRUE(song);
    for (const std::string& line : linesOf(*tracksOf(*song)[0], "lyric"))
        EXPECT_EQ(line.find('\n'), std::string::npos) << line << ": no second verse";
    // Two syllables at one tick are still two verses.
    song = load(format1({}, {{{0, meta(0x05, "Hel-")}, {0, meta(0x05, "Good")}, {0, on(0, 60)}, {480, off(0, 60)}}}));
    ASSERT_TRUE(song);
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "lyric"), Lines{"0 lyric Hel-\nGood"});
}

TEST(ImportMidiFile, KaraokeMarkerDropsAtTexts) {
    auto file = [](bool marker) {
        std::vector<Ev> words;
        if (marker) words.push_back({0, meta(0x01, "@KMIDI KARAOKE FILE")});
        words.push_back({0, meta(0x01, "@TTitle")});
        words.push_back({0, meta(0x01, "Twin")});
        words.push_back({480, meta(0x01, "@Lmore")});
        words.push_back({480, meta(0x01, "kle ")});
        return format1({}, {words, {{0, on(0, 60)}, {960, off(0, 60)}}});
    };
    bool karaoke = false;
    auto song = load(file(true), &karaoke);
    ASSERT_TRUE(song);
    EXPECT_TRUE(karaoke);
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "lyric"), (Lines{"0 lyric Twin-", "480 lyric kle"}));

    karaoke = false;
    song = load(file(false), &karaoke);
    ASSERT_TRUE(song);
    EXPECT_FALSE(karaoke);
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "lyric"), (Lines{"0 lyric @TTitle-Twin-", "480 lyric @Lmore-kle"}));

    // The caller may know it is a karaoke file already.
    karaoke = true;
    song = load(file(false), &karaoke);
    ASSERT_TRUE(song);
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "lyric"), (Lines{"0 lyric Twin-", "480 lyric kle"}));
}

TEST(ImportMidiFile, SequenceNameIsTheTitle) {
    struct {
        std::string name, title;
    } cases[] = {{"Evening Song", "Evening Song"},
                 // A karaoke file's title tag is no part of the title.
                 {"@TTwinkle, Twinkle, Little Star", "Twinkle, Twinkle, Little Star"},
                 {"@T", ""}};
    for (const auto& c : cases) {
        auto song = load(format1({{0, meta(0x03, c.name)}}, {{{0, on(0, 60)}, {480, off(0, 60)}}}));
        ASSERT_TRUE(song);
        EXPECT_EQ(song->GetTitleText(), c.title) << c.name;
    }
}

TEST(ImportMidiFile, XfTextsAndChords) {
    // clang-format off
    auto chord = [](int root, int type) { return meta(0x7F, Bytes{0x43, 0x7B, 0x01, std::uint8_t(root), std::uint8_t(type), 0, 0}); };
    auto song = load(format1({{0, meta(0x01, "XFln:L1:Evening:Composer:::Singer:")}, {0, chord(0x31, 0x13)},
                              {480, chord(0x23, 8)}, {960, chord(0x35, 34)}, {1000, meta(0x06, "Verse")}},
                             // clang-format on
                             {{{0, on(0, 60)}, {1920, off(0, 60)}}}));
    ASSERT_TRUE(song);
    EXPECT_EQ(linesOf(*song->GetConductor(), "chord"), (Lines{"0 chord C7", "480 chord Ebm", "960 chord (N.C.)"}));
    EXPECT_EQ(linesOf(*song->GetConductor(), "marker"), Lines{"1000 marker Verse"});
    EXPECT_EQ(song->GetTitleText(), "Evening");
    // The XF line and the chord events themselves are kept as they are in the first track.
    auto first = tracksOf(*song)[0];
    EXPECT_EQ(linesOf(*first, "meta").size(), 4u);
    EXPECT_EQ(linesOf(*first, "lyric"), Lines{});
}

TEST(ImportMidiFile, XfFieldsAndChordNames) {
    std::string f;
    EXPECT_TRUE(CImportMidiFile::GetXfField("XFhd:1999:Pop:Ballad:Soft:", 3, f));
    EXPECT_EQ(f, "Ballad");
    EXPECT_TRUE(CImportMidiFile::GetXfField("XFln:L1:Title", 2, f));
    EXPECT_EQ(f, "Title");
    // An empty field is an empty text, not the field after it.
    EXPECT_TRUE(CImportMidiFile::GetXfField("XFln:L1::Composer", 2, f));
    EXPECT_EQ(f, "");
    f = "unchanged";
    EXPECT_FALSE(CImportMidiFile::GetXfField("XFln:L1", 2, f));
    EXPECT_EQ(f, "unchanged");

    struct {
        int root, type;
        const char* text;
    } cases[] = {{0x31, 19, "C7"},  {0x23, 8, "Ebm"}, {0x35, 34, "(N.C.)"}, {0x47, 2, "B#maj7"},
                 {0x06, 0, "Abbb"}, {0x52, 35, "Dx"}, {0x90, 1, " 6"},      {0x64, 33, "F###1+2+5"}};
    for (const auto& c : cases) EXPECT_EQ(CImportMidiFile::MakeXfChordName(c.root, c.type), c.text) << c.text;
}

TEST(ImportMidiFile, OtherMetaEventsAreKeptAndTextTracksBecomeInformation) {
    auto song = load(format1({{0, meta(0x7F, Bytes{0, 0, 0, 0x6A, 1, 2})}, {0, meta(0x02, "(c) Us")}},
                             {{{0, meta(0x03, "Words")}, {0, meta(0x05, "la")}},
                              {{0, meta(0x07, "cue")}, {0, on(0, 60)}, {9, off(0, 60)}}}));
    ASSERT_TRUE(song);
    EXPECT_EQ(linesOf(*song->GetConductor(), "meta"), Lines{"0 meta 127 0000006A0102"});
    EXPECT_EQ(linesOf(*tracksOf(*song)[1], "meta"), Lines{"0 meta 7 637565"});
    EXPECT_EQ(song->GetCopyright(), "(c) Us");
    EXPECT_EQ(song->GetOtherInformation(), "Words");
}

TEST(ImportMidiFile, SysExBeforeAnyChannelMessageOfAFormatZeroFileMakesATrackOnChannelZero) {
    auto song = load(cat(
        {header(0, 1, 480), track({{0, Bytes{0xF0, 0x04, 0x7E, 0x7F, 0x09, 0xF7}}, {0, on(0, 60)}, {9, off(0, 60)}})}));
    ASSERT_TRUE(song);
    auto tracks = tracksOf(*song);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(linesOf(*tracks[0], "sysex"), Lines{"0 sysex F07E7F09F7"});
    EXPECT_EQ(linesOf(*tracks[0], "note").size(), 1u);
}

TEST(ImportMidiFile, FilesInTheDataFolder) {
    auto song = load(readFile(testData("riff.rmi")));
    ASSERT_TRUE(song);
    EXPECT_EQ(names(*song), (std::vector<std::string>{"Piano"}));
    song = load(readFile(testData("garbage_before_header.mid")));
    ASSERT_TRUE(song);
    EXPECT_EQ(names(*song), (std::vector<std::string>{"Bells"}));
    song = load(readFile(testData("running_status.mid")));
    ASSERT_TRUE(song);
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "note").size(), 3u);
}

TEST(ImportMidiFile, RefusedFilesReportTheirOwnError) {
    struct {
        const char* name;
        Bytes file;
        int code;
    } cases[] = {
        {"web page", readFile(testData("bad_html.mid")), 908},
        {"truncated", readFile(testData("bad_truncated.mid")), 902},
        {"empty", Bytes{}, 904},
        {"division 0", cat({header(1, 1, 0), track({})}), 915},
        {"SMPTE without ticks", cat({header(1, 1, 0xE700), track({})}), 917},
        {"running status at the start", cat({header(1, 1, 480), track({{0, Bytes{0x3C, 0x40}}})}), 910},
        {"system byte", cat({header(1, 1, 480), track({{0, Bytes{0xF4}}})}), 911},
        {"RIFF without RMID", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, 905},
        {"more than 30000 measures", format1({}, {{{0, on(0, 60)}, {30001u * 1920u, off(0, 60)}}}), 918},
        {"chunk shorter than its data",
         cat({header(1, 1, 480), Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 9, 0, 0xFF, 0x01, 0x20, 'a', 'b', 'c'}}), 903},
    };
    for (auto& c : cases) {
        // An earlier error must never show through.
        KE::SetLastEngineError(31517, "earlier error", "");
        std::string message;
        EXPECT_EQ(loadError(c.file, &message), c.code) << c.name;
        EXPECT_NE(message, "earlier error") << c.name;
    }
    std::string message;
    loadError(readFile(testData("bad_html.mid")), &message);
    EXPECT_EQ(message, "Invalid MIDI file header: missing MThd chunk id.  (See tip.)");
}

TEST(ImportMidiFile, ReadingFromAPathLeavesTheFileAlone) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("smf-import-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path page = dir / "song.mid";
    fs::copy_file(testData("bad_html.mid"), page, fs::copy_options::overwrite_existing);
    auto song = newSong();
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(page.string(), *song, importOptions());
    EXPECT_FALSE(result);
    EXPECT_EQ(result.code, 908);
    EXPECT_EQ(readFile(page.string()), readFile(testData("bad_html.mid")));
    EXPECT_EQ(fs::directory_iterator(dir)->path(), page);

    result = KE::LoadMidiFileIntoSong((dir / "missing.mid").string(), *song, importOptions());
    EXPECT_FALSE(result);
    EXPECT_EQ(result.code, KE::kMidiFileReadError);
    EXPECT_EQ(result.detail, "No such file or directory");

    fs::copy_file(testData("format1_meters.mid"), dir / "ok.mid");
    result = KE::LoadMidiFileIntoSong((dir / "ok.mid").string(), *song, importOptions());
    EXPECT_TRUE(result) << result.Text();
    EXPECT_FALSE(result.HasWarning());
    EXPECT_EQ(names(*song), (std::vector<std::string>{"Flute", "Cello"}));
    fs::remove_all(dir);
}

// Names that lead to endless input (a link to /dev/zero, a pipe nobody
// writes) or to no file at all are refused at once, never read or waited on.
TEST(ImportMidiFile, OnlyRegularFilesAreRead) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("smf-kinds-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_symlink("/dev/zero", dir / "zero.mid");
    ASSERT_EQ(::mkfifo((dir / "pipe.mid").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.mid");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"zero.mid", "device"}, {"pipe.mid", "pipe"}, {"folder.mid", "folder"}};
    for (const auto& c : cases) {
        auto song = newSong();
        KE::CEngineResult result = KE::LoadMidiFileIntoSong((dir / c.name).string(), *song, importOptions());
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(result.code, KE::kMidiFileReadError) << c.name;
        EXPECT_NE(result.detail.find(c.reason), std::string::npos) << result.Text();
    }
    // A link to a regular file is read.
    fs::create_symlink(testData("format1_meters.mid"), dir / "link.mid");
    auto song = newSong();
    EXPECT_TRUE(KE::LoadMidiFileIntoSong((dir / "link.mid").string(), *song, importOptions()));
    EXPECT_EQ(names(*song), (std::vector<std::string>{"Flute", "Cello"}));
    fs::remove_all(dir);
}

TEST(ImportMidiFile, TheFirstSoundGoesToTheTrackAndTheChangesRepeatingItGo) {
    // The unpaired note at 5 is dropped before the changes are made, so the
    // program change at 8 still belongs to the first sound change.
    // clang-format off
    auto song = load(format1({}, {{{0, prog(0, 5)}, {5, on(0, 72)}, {8, prog(0, 5)}, {10, on(0, 60)}, {20, off(0, 60)},
                                   {30, prog(0, 5)}, {40, on(0, 60)}, {50, off(0, 60)},
                                   {60, prog(0, 6)}, {70, on(0, 60)}, {80, off(0, 60)},
                                   {90, prog(0, 5)}, {100, on(0, 60)}, {110, off(0, 60)}}}));
    // clang-format on
    ASSERT_TRUE(song);
    KE::CTrack* track = tracksOf(*song)[0];
    EXPECT_EQ(track->GetProgram(), 5);
    // Changes to the first sound go until one to another sound after a note.
    EXPECT_EQ(linesOf(*track, "sound"), (Lines{"60 sound 0 0 6", "90 sound 0 0 5"}));
    EXPECT_EQ(linesOf(*track, "note").size(), 4u);
}

TEST(ImportMidiFile, SoundChangesAreTheSameWhetherOrNotATrackHasUnpairedNotes) {
    // A track without unpaired notes is walked only up to its last bank select
    // or program change; a note-on left open at the end makes the walk go over
    // the whole track. Both must give the same events.
    // clang-format off
    const std::vector<std::vector<Ev>> cases = {
        {{0, prog(0, 5)}, {10, on(0, 60)}, {20, off(0, 60)}, {60, prog(0, 6)}, {70, on(0, 60)}, {80, off(0, 60)},
         {90, prog(0, 5)}, {100, on(0, 62)}, {110, off(0, 62)}, {120, on(0, 64)}, {130, off(0, 64)}},
        {{0, prog(0, 5)}, {10, on(0, 60)}, {20, off(0, 60)}, {30, cc(0, 0, 1)}, {30, cc(0, 32, 3)},
         {40, prog(0, 5)}, {50, on(0, 60)}, {60, off(0, 60)}, {70, on(0, 61)}, {80, off(0, 61)}},
        {{0, cc(0, 7, 100)}, {0, prog(0, 9)}, {5, on(0, 60)}, {15, on(0, 60)}, {25, off(0, 60)}, {26, off(0, 60)},
         {40, cc(0, 0, 2)}, {50, on(0, 70)}, {60, off(0, 70)}},
    };
    // clang-format on
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<Ev> open = cases[i];
        open.push_back({1000, on(0, 100)});
        auto paired = load(format1({}, {cases[i]}));
        auto unpaired = load(format1({}, {open}));
        ASSERT_TRUE(paired && unpaired) << "case " << i;
        EXPECT_FALSE(linesOf(*tracksOf(*paired)[0], "sound").empty()) << "case " << i;
        EXPECT_EQ(eventLines(*tracksOf(*paired)[0]), eventLines(*tracksOf(*unpaired)[0])) << "case " << i;
    }
}

TEST(ImportMidiFile, RepeatedStrikesWithOneNoteOffKeepEveryStrike) {
    // A picked-string pattern: each strike of a pitch comes without a
    // note-off, and one note-off ends the last.
    auto song = load(format1({}, {{{0, on(0, 57)}, {480, on(0, 57)}, {1200, on(0, 57)}, {1680, off(0, 57)}}}));
    ASSERT_TRUE(song);
    EXPECT_EQ(linesOf(*tracksOf(*song)[0], "note"),
              (Lines{"0 note 57 80 479", "480 note 57 80 719", "1200 note 57 80 480"}));
}

TEST(ImportMidiFile, ReadingAgainReplacesTheSongsTracks) {
    auto song = load(readFile(testData("format1_meters.mid")));
    ASSERT_TRUE(song);
    Bytes other = readFile(testData("format2.mid"));
    ASSERT_TRUE(KE::LoadMidiFileIntoSong(other.data(), other.size(), *song, importOptions()));
    EXPECT_EQ(names(*song), (std::vector<std::string>{"Pattern A", "Pattern B"}));
    EXPECT_EQ(measureLines(*song), Lines{"0 4/4"});
    EXPECT_EQ(linesOf(*song->GetConductor(), "key"), Lines{});
    EXPECT_EQ(linesOf(*song->GetConductor(), "tempo"), Lines{"0 tempo 500000"});
}

TEST(ImportMidiFile, EventRecordsOfTheAccompanimentExchange) {
    // Records of 12 bytes: tick, status, two data bytes, a spare byte, duration, two spare bytes.
    auto record = [](std::uint32_t tick, int status, int d1, int d2, int duration) {
        // clang-format off
        return Bytes{std::uint8_t(tick), std::uint8_t(tick >> 8), std::uint8_t(tick >> 16), std::uint8_t(tick >> 24),
                     std::uint8_t(status), std::uint8_t(d1), std::uint8_t(d2), 0,
                     std::uint8_t(duration), std::uint8_t(duration >> 8), 0, 0};
        // clang-format on
    };
    Bytes data = cat({record(0, 0xC2, 40, 0, 0), record(0, 0x92, 60, 90, 240), record(480, 0x92, 64, 80, 480),
                      record(500, 0xF0, 0, 0, 0), Bytes{1, 2, 3}});
    auto song = newSong();
    {
        KE::CImportMidiFile importer(*song, true, false);
        importer.SetInput(data.data(), data.size());
        importer.ReadEventRecords();
        importer.FinishTracks();
    }
    auto tracks = tracksOf(*song);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->GetMidiChannel(), 2);
    EXPECT_EQ(linesOf(*tracks[0], "note"), (Lines{"0 note 60 90 240", "480 note 64 80 480"}));
    EXPECT_EQ(linesOf(*tracks[0], "program"), Lines{"0 program 40"});
}

namespace {

// The messages the engine asks its host to show while the object lives.
class HostMessages {
public:
    HostMessages() {
        s_current = this;
        KE::SetEngineHostCallback(&HostMessages::callback);
    }
    ~HostMessages() {
        KE::SetEngineHostCallback(nullptr);
        s_current = nullptr;
    }
    HostMessages(const HostMessages&) = delete;
    HostMessages& operator=(const HostMessages&) = delete;

    std::vector<std::string> texts;

private:
    static int callback(int code, void* data) {
        if (code == KE::kHostShowMessage && s_current && data) s_current->texts.emplace_back(static_cast<char*>(data));
        return 0;
    }
    static inline HostMessages* s_current = nullptr;
};

}  // namespace

// A file cut where a track chunk should begin keeps the tracks it has, and
// the user learns that the file is damaged.
TEST(ImportMidiFile, AFileCutAtATrackBoundaryKeepsItsTracksAndSaysItIsDamaged) {
    const Bytes whole = format1({}, {{{0, meta(0x03, "One")}, {0, on(0, 60)}, {480, off(0, 60)}},
                                     {{0, meta(0x03, "Two")}, {0, on(1, 62)}, {480, off(1, 62)}},
                                     {{0, meta(0x03, "Three")}, {0, on(2, 64)}, {480, off(2, 64)}}});
    std::vector<size_t> chunks;
    for (size_t i = 0; i + 4 <= whole.size(); ++i)
        if (!std::memcmp(&whole[i], "MTrk", 4)) chunks.push_back(i);
    ASSERT_EQ(chunks.size(), 4u);
    struct {
        size_t cut;
        Lines names;
        const char* missing;
    } cases[] = {
        {chunks[3], {"One", "Two"}, "1 track "},
        {chunks[2], {"One"}, "2 tracks"},
        {chunks[1], {}, "3 tracks"},
    };
    for (const auto& c : cases) {
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(c.cut));
        HostMessages host;
        auto song = newSong();
        KE::CMidiImportOptions options = importOptions();
        options.quiet = false;
        KE::CEngineResult result = KE::LoadMidiFileIntoSong(cut.data(), cut.size(), *song, options);
        ASSERT_TRUE(result) << result.Text();
        EXPECT_TRUE(result.HasWarning()) << c.cut;
        EXPECT_EQ(result.code, KE::kMidiFileTracksMissing);
        EXPECT_NE(result.message.find("damaged"), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(c.missing), std::string::npos) << result.message;
        EXPECT_EQ(names(*song), c.names);
        ASSERT_EQ(host.texts.size(), 1u);
        EXPECT_EQ(host.texts[0], result.message);
    }
    // Whole, it is read without a word; quiet, the host hears nothing.
    HostMessages host;
    auto song = newSong();
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(whole.data(), whole.size(), *song, importOptions());
    EXPECT_TRUE(result);
    EXPECT_FALSE(result.HasWarning());
    const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(chunks[3]));
    EXPECT_TRUE(KE::LoadMidiFileIntoSong(cut.data(), cut.size(), *song, importOptions()).HasWarning());
    EXPECT_TRUE(host.texts.empty());
}

// A file read from a path comes in blocks of 64 KB. One cut inside an event
// that straddles a block boundary is refused as the same bytes in memory are,
// with nothing built for it left behind; whole, it reads as it does in memory.
TEST(ImportMidiFile, AFileCutInAnEventAcrossABlockBoundaryIsRefusedAsInMemory) {
    namespace fs = std::filesystem;
    constexpr size_t kBlock = 64 * 1024;
    // A track of notes, padded with a text event so that the event at `at`
    // (first byte of its delta time) straddles the first block boundary.
    auto fileWith = [&](size_t at, const Bytes& event) {
        Bytes file = cat({header(1, 2, 480), track({})});
        const size_t bodyAt = file.size() + 8;
        Bytes body;
        for (int n = 0; bodyAt + body.size() + 12 <= at; ++n) {
            const auto pitch = std::uint8_t(48 + n % 24);
            body.insert(body.end(), {0x00, 0x90, pitch, 80, 0x0A, 0x80, pitch, 0});
        }
        const size_t pad = at - bodyAt - body.size() - 4;
        body.insert(body.end(), {0x00, 0xFF, 0x01, std::uint8_t(pad)});
        body.insert(body.end(), pad, 'x');
        EXPECT_EQ(bodyAt + body.size(), at);
        body.insert(body.end(), event.begin(), event.end());
        body.insert(body.end(), {0x0A, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
        const size_t n = body.size();
        file.insert(file.end(), {'M', 'T', 'r', 'k', std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                                 std::uint8_t(n)});
        file.insert(file.end(), body.begin(), body.end());
        return file;
    };
    Bytes lyric = {0x00, 0xFF, 0x05, 36};
    lyric.insert(lyric.end(), 36, 'a');
    const struct {
        const char* name;
        Bytes file;
        std::vector<size_t> cuts;
    } cases[] = {
        // A note-on whose key and velocity lie in the second block.
        {"note", fileWith(kBlock - 2, {0x00, 0x90, 60, 90}), {kBlock - 1, kBlock, kBlock + 1}},
        // A lyric: its length before the boundary, its text on both sides.
        {"lyric",
         fileWith(kBlock - 20, cat({lyric, Bytes{0x00, 0x90, 60, 90}})),
         {kBlock - 17, kBlock - 3, kBlock - 1, kBlock, kBlock + 1, kBlock + 3, kBlock + 19}},
    };
    const fs::path dir = fs::temp_directory_path() / ("smf-blocks-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "cut.mid";
    auto write = [&](const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    const std::uint64_t chunksBefore = KE::CEventArena::GetStats().liveChunks;
    for (const auto& c : cases) {
        write(c.file);
        auto fromPath = newSong();
        KE::CEngineResult result = KE::LoadMidiFileIntoSong(path.string(), *fromPath, importOptions());
        ASSERT_TRUE(result) << c.name << ": " << result.Text();
        auto inMemory = load(c.file);
        ASSERT_TRUE(inMemory);
        ASSERT_EQ(tracksOf(*fromPath).size(), 1u) << c.name;
        EXPECT_EQ(eventLines(*tracksOf(*fromPath)[0]), eventLines(*tracksOf(*inMemory)[0])) << c.name;
        for (const size_t cut : c.cuts) {
            const Bytes bytes(c.file.begin(), c.file.begin() + std::ptrdiff_t(cut));
            write(bytes);
            auto memorySong = newSong();
            const KE::CEngineResult expected = KE::LoadMidiFileIntoSong(bytes.data(), bytes.size(), *memorySong,
                                                                        importOptions());
            auto song = newSong();
            result = KE::LoadMidiFileIntoSong(path.string(), *song, importOptions());
            EXPECT_FALSE(result) << c.name << " cut at " << cut;
            EXPECT_EQ(result.code, 902) << c.name << " cut at " << cut;
            EXPECT_EQ(result.code, expected.code) << c.name << " cut at " << cut;
            EXPECT_EQ(result.message, expected.message) << c.name << " cut at " << cut;
            EXPECT_EQ(names(*song), names(*memorySong)) << c.name << " cut at " << cut;
        }
    }
    // Every event the refused reads made is gone with its song.
    EXPECT_EQ(KE::CEventArena::GetStats().liveChunks, chunksBefore);
    fs::remove_all(dir);
}

// Each track may become a staff. Up to the limit (already more staves than a
// score holds) every track is read with its own name and notes; the most
// track chunks a header can count are refused while the file is read.
TEST(ImportMidiFile, TrackChunksAreReadUpToTheLimit) {
    const auto file = [](int chunks) {
        Bytes file = header(1, chunks, 96);
        for (int i = 1; i < chunks; ++i) {
            // Every third track is empty and goes again.
            std::vector<Ev> events;
            if (i % 3 != 0) {
                const int ch = i % 16;
                events = {
                    {0, meta(0x03, "T" + std::to_string(i))}, {0, on(ch, 60 + i % 12)}, {48, off(ch, 60 + i % 12)}};
            }
            Bytes b = track(events);
            file.insert(file.end(), b.begin(), b.end());
        }
        Bytes conductor = track({{0, tempo(400000)}});
        file.insert(file.begin() + 14, conductor.begin(), conductor.end());
        return file;
    };
    constexpr int kChunks = KE::kMaxImportTracks;
    auto song = load(file(kChunks));
    ASSERT_TRUE(song);
    const auto tracks = tracksOf(*song);
    ASSERT_EQ(tracks.size(), size_t(kChunks - 1 - (kChunks - 1) / 3));
    int expected = 1;
    for (KE::CTrack* t : tracks) {
        if (expected % 3 == 0) ++expected;
        ASSERT_EQ(t->GetName(), "T" + std::to_string(expected));
        ASSERT_EQ(linesOf(*t, "note"), Lines{"0 note " + std::to_string(60 + expected % 12) + " 80 240"});
        ++expected;
    }
    for (int chunks : {kChunks + 1, 0xFFFF}) {
        std::string message;
        EXPECT_EQ(loadError(file(chunks), &message), KE::kMidiFileTooManyTracksError) << chunks;
        EXPECT_EQ(message, "The MIDI file has more than 1024 tracks; at most 1024 tracks can be read.");
    }
}

// A header whose format is none of 0, 1 and 2 is read as format 1, and said.
TEST(ImportMidiFile, AnUnknownFormatIsReadWithAWarning) {
    const Bytes file = cat(
        {header(7, 2, 480), track({{0, tempo(500000)}}), track({{0, on(0, 60)}, {480, off(0, 60)}})});
    auto song = newSong();
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(file.data(), file.size(), *song, importOptions());
    ASSERT_TRUE(result) << result.Text();
    EXPECT_TRUE(result.HasWarning());
    EXPECT_EQ(result.code, KE::kMidiFileUnknownFormat);
    EXPECT_NE(result.message.find("format 7"), std::string::npos) << result.message;
    EXPECT_EQ(tracksOf(*song).size(), 1u);
}
