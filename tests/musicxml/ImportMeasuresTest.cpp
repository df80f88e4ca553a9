// MusicXML import of the score's frame: measures in document order whatever
// their numbers, pickups, keys for every staff, transposing parts, doubled
// pitches, lyrics on the pages, and files that are no regular files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"

namespace musicxmltest {
namespace {

using namespace KE;

// Lists count parts with the ids P1, P2 and so on, the same form Part writes. count has to cover
// the ids used in parts, since music in an unlisted part is refused.
std::string Score(const std::string& parts, int count = 1) {
    std::string list;
    for (int i = 1; i <= count; ++i)
        list += "<score-part id=\"P" + std::to_string(i) + "\"><part-name>Part " + std::to_string(i) +
                "</part-name></score-part>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>" + list +
           "</part-list>" + parts + "</score-partwise>";
}

std::string Part(int id, const std::string& measures) {
    return "<part id=\"P" + std::to_string(id) + "\">" + measures + "</part>";
}

std::string Note(const char* step, int octave, int duration, const std::string& extra = "") {
    return "<note><pitch><step>" + std::string(step) + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration>" + extra + "</note>";
}

// Divisions of 1 make duration 1 a quarter note of 480 ticks. The scores put it in the first
// measure, and later measures rely on it staying in force.
const std::string kFourFour =
    "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>";

std::vector<CTrack*> TracksOf(CSong& song) {
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    return tracks;
}

// Each note as start tick and pitch, in time order.
std::vector<std::pair<int, int>> NotesOf(CTrack* track) {
    std::vector<std::pair<int, int>> notes;
    for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
        if (auto* on = dynamic_cast<CEventNoteOn*>(e)) notes.emplace_back(on->GetTick(), on->GetPitch());
    // Pairs sort by tick and then by pitch, so the result does not hang on the order of events,
    // and back() is the highest of the latest notes.
    std::sort(notes.begin(), notes.end());
    return notes;
}

class ImportMeasures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }
    std::unique_ptr<CSong> song;

    CEngineResult Load(const std::string& xml) { return LoadMusicXmlIntoSong(xml.data(), xml.size(), song); }
};

// The number is a label: repeated, restarting, lettered or skipping numbers
// never merge measures or insert empty ones.
TEST_F(ImportMeasures, MeasuresStandInDocumentOrder) {
    // An empty label leaves the number attribute out altogether. A case can hold four labels at
    // the most, since steps and pitches have four entries.
    const std::vector<std::vector<std::string>> cases = {
        {"1", "2", "X1", "3"}, {"1", "2", "1", "2"}, {"11", "12", "12a", "13"}, {"1", "5", "9", "2"}, {"", "", ""}};
    const char* steps[] = {"C", "D", "E", "F"};
    for (const auto& labels : cases) {
        std::string measures;
        // X1 also gets implicit="yes" while standing third, so it must keep its full length. The
        // meter goes into the first measure, and each measure has a different pitch, which would
        // show a merged or swapped pair.
        for (size_t i = 0; i < labels.size(); ++i)
            measures += "<measure" + (labels[i].empty() ? "" : " number=\"" + labels[i] + "\"") +
                        (labels[i] == "X1" ? " implicit=\"yes\"" : "") + ">" + (i == 0 ? kFourFour : "") +
                        Note(steps[i], 4, 4) + "</measure>";
        ASSERT_TRUE(Load(Score(Part(1, measures))).ok) << labels[0] << labels[1];
        ASSERT_EQ(song->GetConductor()->GetMeasureCount(), int(labels.size())) << labels[1];
        std::vector<std::pair<int, int>> expected;
        const int pitches[] = {60, 62, 64, 65};
        // Position decides the start: in "1", "5", "9", "2" the F4 of the measure labelled "2"
        // stands fourth, at 3 * 1920 = 5760.
        for (size_t i = 0; i < labels.size(); ++i) expected.emplace_back(int(i) * 1920, pitches[i]);
        EXPECT_EQ(NotesOf(TracksOf(*song)[0]), expected) << labels[1];
    }
}

TEST_F(ImportMeasures, AnImplicitShortFirstMeasureIsAnUpbeat) {
    // second is the tick where the second measure starts, hence the length of the first. The
    // eighth has duration 1 at divisions 2, which is 240 ticks. In the two voices the chord note
    // adds no time and the backup returns to 0, so the G3 of three beats is the longest and gives
    // 3/4 and 1440. A short measure that is not marked implicit keeps 4/4 and 1920.
    const struct {
        const char* what;
        std::string first;
        const char* pickupMeter;
        bool upbeat;
        int second;
    } cases[] = {
        {"quarter in 4/4", "<measure number=\"0\" implicit=\"yes\">" + kFourFour + Note("G", 4, 1) + "</measure>",
         "1/4", true, 480},
        {"eighth in 3/4",
         "<measure number=\"0\" implicit=\"yes\"><attributes><divisions>2</divisions><time><beats>3</beats>"
         "<beat-type>4</beat-type></time></attributes>" +
             Note("G", 4, 1) + "</measure>",
         "1/8", true, 240},
        {"two voices of three beats",
         "<measure number=\"0\" implicit=\"yes\">" + kFourFour + Note("G", 4, 1) + Note("A", 4, 1, "<chord/>") +
             "<backup><duration>1</duration></backup>" + Note("G", 3, 3) + "</measure>",
         "3/4", true, 1440},
        {"full", "<measure number=\"1\" implicit=\"yes\">" + kFourFour + Note("G", 4, 4) + "</measure>", "4/4", false,
         1920},
        {"not implicit", "<measure number=\"0\">" + kFourFour + Note("G", 4, 1) + "</measure>", "4/4", false, 1920},
    };
    for (const auto& c : cases) {
        // A second part starts with its own short measure in the same place.
        const std::string xml = Score(Part(1, c.first + "<measure number=\"1\">" + Note("C", 5, 4) + "</measure>") +
                                          Part(2, c.first + "<measure number=\"1\">" + Note("E", 5, 4) + "</measure>"),
                                      2);
        ASSERT_TRUE(Load(xml).ok) << c.what;
        CConductor* conductor = song->GetConductor();
        // Both parts share the conductor's measures, so the second part's pickup must not add one
        // of its own.
        ASSERT_EQ(conductor->GetMeasureCount(), 2) << c.what;
        const CConductorMeasure* pickup = conductor->GetMeasureAt(0);
        EXPECT_EQ(pickup->GetMeter().FormatNumerator() + "/" + std::to_string(pickup->GetMeter().m_den), c.pickupMeter)
            << c.what;
        EXPECT_EQ(pickup->IsUpbeat() != 0, c.upbeat) << c.what;
        // The pickup's meter holds for that measure alone: after the 1/8 pickup the denominator is
        // 4 again.
        EXPECT_EQ(conductor->GetMeasureAt(1)->GetMeter().m_den, 4) << c.what;
        EXPECT_EQ(conductor->GetMeasureAt(1)->GetStartTick(), c.second) << c.what;
        const std::vector<CTrack*> tracks = TracksOf(*song);
        // C5 is 72 and E5 is 76. Being the latest notes they are last in the sorted lists, and
        // both must start where the second measure does.
        EXPECT_EQ(NotesOf(tracks[0]).back(), std::make_pair(c.second, 72)) << c.what;
        EXPECT_EQ(NotesOf(tracks[1]).back(), std::make_pair(c.second, 76)) << c.what;
    }
}

TEST_F(ImportMeasures, AKeyWithoutAStaffNumberHoldsForEveryStaff) {
    // The key stands ahead of the staves element in the file, so it also has to reach staves
    // announced after it. In measure 2, number="2" limits the three flats to the second staff.
    const std::string xml = Score(
        Part(1,
             "<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>2</fifths></key>"
             "<staves>3</staves></attributes></measure>"
             "<measure number=\"2\"><attributes><key number=\"2\"><fifths>-3</fifths></key></attributes></measure>"));
    ASSERT_TRUE(Load(xml).ok);
    const std::vector<CTrack*> tracks = TracksOf(*song);
    ASSERT_EQ(tracks.size(), 3u);
    // The sign of fifths picks sharps or flats and its size the count, so -3 becomes three flats.
    const CKeySigDef twoSharps(2, kKeySharps), threeFlats(3, kKeyFlats);
    const CKeySigDef expected[3][2] = {{twoSharps, twoSharps}, {twoSharps, threeFlats}, {twoSharps, twoSharps}};
    for (int staff = 0; staff < 3; ++staff)
        for (int m = 0; m < 2; ++m)
            EXPECT_EQ(tracks[size_t(staff)]->GetMeasure(m, nullptr, CreateMissing::No)->GetWrittenKey(),
                      expected[staff][m])
                << staff << " " << m;
}

// A B-flat trumpet written in D major sounds in C; a tenor saxophone an
// octave and a tone below its written notes.
TEST_F(ImportMeasures, TransposingPartsSoundWhereTheyShouldAndKeepTheirWrittenKey) {
    // The transposition is the chromatic value plus 12 for each octave: the saxophone has -2 - 12
    // = -14. A written E4 is 64, so it sounds at 62, 50 and 57. The sounding key moves along: D
    // major down a tone is C with no accidentals, down seven semitones it is G with one sharp.
    const struct {
        const char* what;
        std::string transpose;
        int transposition;
        int soundingE4;
        CKeySigDef soundingKey;
    } cases[] = {
        {"trumpet", "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose>", -2, 62,
         CKeySigDef(0, kKeyNoAccidentals)},
        {"tenor saxophone",
         "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic><octave-change>-1</octave-change></transpose>",
         -14, 50, CKeySigDef(0, kKeyNoAccidentals)},
        {"horn without diatonic", "<transpose><chromatic>-7</chromatic></transpose>", -7, 57,
         CKeySigDef(1, kKeySharps)},
    };
    for (const auto& c : cases) {
        // Only the first measure carries the transposition and the key; the second shows that both
        // stay in force.
        const std::string xml = Score(Part(1,
                                           "<measure number=\"1\"><attributes><divisions>1</divisions><key>"
                                           "<fifths>2</fifths></key>" +
                                               c.transpose + "</attributes>" + Note("E", 4, 4) +
                                               "</measure><measure number=\"2\">" + Note("E", 4, 4) + "</measure>"));
        ASSERT_TRUE(Load(xml).ok) << c.what;
        CTrack* track = TracksOf(*song)[0];
        EXPECT_EQ(track->GetTransposition(), c.transposition) << c.what;
        EXPECT_EQ(NotesOf(track), (std::vector<std::pair<int, int>>{{0, c.soundingE4}, {1920, c.soundingE4}}))
            << c.what;
        for (int m = 0; m < 2; ++m) {
            const CTrackMeasure* measure = track->GetMeasure(m, nullptr, CreateMissing::No);
            EXPECT_EQ(measure->GetWrittenKey(), CKeySigDef(2, kKeySharps)) << c.what << m;
            EXPECT_EQ(measure->GetSoundingKey().m_count, c.soundingKey.m_count) << c.what << m;
            // For a key without accidentals the count is enough, so the test does not depend on
            // which kind is stored beside a 0.
            if (c.soundingKey.m_count) {
                EXPECT_EQ(measure->GetSoundingKey(), c.soundingKey) << c.what << m;
            }
        }
        // The file was written at the instrument's pitches: it opens so.
        EXPECT_EQ(song->GetCurrentStaffArrangement()->GetShowTransposedPitches(), 1) << c.what;
    }
}

// The song holds one note of a pitch per voice and slice: a unison in two
// voices is kept, a doubling inside one voice is dropped with a warning that
// names the measure; the file is never refused.
TEST_F(ImportMeasures, DoubledPitchesAreKeptOrDroppedWithAWarning) {
    const std::string up = "<voice>1</voice><stem>up</stem>", down = "<voice>2</voice><stem>down</stem>";
    // Four quarters back is the start of the measure, so the next note sounds together with the
    // one before.
    const std::string back = "<backup><duration>4</duration></backup>";
    // kept counts the notes left in the song. With three voices the third note falls to the same
    // lower voice as the second and is a doubling there. Two doublings in a measure are reported
    // once, with their number. The warning gives the measure's place in the file first and its
    // label after, hence 2 for "7a".
    const struct {
        const char* what;
        std::string notes;
        size_t kept;
        const char* warning;
    } cases[] = {
        {"chord", Note("C", 4, 4) + Note("C", 4, 4, "<chord/>"), 1,
         "A note that doubles another of the same pitch in its voice was left out (measure 2 (numbered \"7a\"))."},
        {"two voices", Note("C", 5, 4, up) + back + Note("C", 5, 4, down), 2, ""},
        {"three voices", Note("C", 5, 4, up) + back + Note("C", 5, 4, down) + back + Note("C", 5, 4, down), 2,
         "A note that doubles"},
        {"two chords", Note("C", 4, 2) + Note("C", 4, 2, "<chord/>") + Note("D", 4, 2) + Note("D", 4, 2, "<chord/>"), 2,
         "2 notes that double others of the same pitch in their voice were left out (measure 2 (numbered \"7a\"))."},
    };
    for (const auto& c : cases) {
        const CEngineResult result = Load(Score(Part(
            1, "<measure number=\"7\">" + kFourFour + "</measure><measure number=\"7a\">" + c.notes + "</measure>")));
        ASSERT_TRUE(result.ok) << c.what << ": " << result.Text();
        EXPECT_EQ(NotesOf(TracksOf(*song)[0]).size(), c.kept) << c.what;
        // An empty warning stands for none expected. The search below finds an empty string in any
        // text, so this line is what catches an unwanted warning.
        EXPECT_EQ(result.HasWarning(), *c.warning != 0) << c.what;
        EXPECT_NE(result.Text().find(c.warning), std::string::npos) << c.what << ": " << result.Text();
    }
}

// Opening a pipe for reading normally blocks until something opens it for writing, and /dev/zero
// gives bytes without end, so the kind of file has to be known before it is read.
TEST_F(ImportMeasures, PipesAndDevicesAreRefusedWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fifo = dir.filePath("f.xml").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.filePath("z.xml").toStdString();
    // The path is a link with an ordinary name, so the refusal has to come from what the link
    // leads to.
    ASSERT_TRUE(QFile::link("/dev/zero", QString::fromStdString(zero)));
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{fifo, "pipe"}, {zero, "device"}, {dir.path().toStdString(), "folder"}};
    for (const auto& c : cases) {
        const CEngineResult result = LoadMusicXmlFileIntoSong(c.path, song);
        EXPECT_FALSE(result.ok) << c.path;
        EXPECT_EQ(song, nullptr) << c.path;
        EXPECT_NE(result.Text().find(c.reason), std::string::npos) << result.Text();
    }
}

#ifdef SONGTOOL_PATH
// Runs the program at SONGTOOL_PATH and returns its standard output. The checks are EXPECT, not
// ASSERT, because gtest allows ASSERT only in functions that return void.
std::string RunSongtool(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(SONGTOOL_PATH, args);
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// Lyrics read from the file reach the pages, as a karaoke file's do; a
// B-flat trumpet written in D major opens as written: the notes sounding C5
// and D5 stand as D5 and E5 in D major.
TEST(ImportMeasuresRoad, LyricsAndTransposedNotesAreDrawn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("song.xml");
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Score(Part(1,
                          "<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>2</fifths></key>"
                          "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>" +
                              Note("D", 5, 2, "<lyric><syllabic>begin</syllabic><text>Hel</text></lyric>") +
                              Note("E", 5, 2,
                                   "<lyric number=\"1\"><syllabic>end</syllabic><text>lo</text></lyric>"
                                   "<lyric number=\"2\"><text>there</text></lyric>") +
                              "</measure>"))
                   .c_str());
    // Closing writes out what is still buffered, which the other process needs to read the whole
    // score.
    file.close();
    RunSongtool({"convert", in, dir.filePath("page.svg")});
    QFile page(dir.filePath("page-1.svg"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const std::string svg = page.readAll().toStdString();
    // The brackets tie the match to a whole text element: "lo" inside another word would not do.
    // The hyphen on "Hel-" comes from the syllabic begin.
    for (const char* syllable : {">Hel-<", ">lo<", ">there<"})
        EXPECT_NE(svg.find(syllable), std::string::npos) << syllable;
    const std::string dump = RunSongtool({"dump", in});
    EXPECT_NE(dump.find("\"key\": 2, \"events\""), std::string::npos) << dump;
    // pitch is the sounding note and name the written one: D5 is 74, and two semitones down is 72.
    EXPECT_NE(dump.find("\"pitch\": 72, \"name\": \"D5\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"pitch\": 74, \"name\": \"E5\""), std::string::npos) << dump;
}
#endif

}  // namespace
}  // namespace musicxmltest
