// A transposing instrument's part through the whole road: a file written at
// the instrument's pitches opens as written, is written back at the same
// written pitches with its `transpose`, and reads back to the same sound and
// the same page. The file written validates and Verovio reads it whole.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace musicxmltest {
namespace {

#ifdef SONGTOOL_PATH
// The outcome of one program run. The status stays -1 when the program did not finish or crashed,
// so a check against 0 fails in those cases too. Standard output is kept apart from the error
// channel because Dump parses it as JSON.
struct SRun {
    int status = -1;
    std::string out, err;
};

// Blocks until the program ends, for two minutes at the longest. A program that cannot start or
// runs past that gives a default SRun: status -1 and both texts empty.
SRun RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets a Qt program start on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(120000)) return {};
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into -1
    // here.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// One written note: step, alter, octave; and the accidental the page shows.
struct SWritten {
    const char* step;
    int alter, octave;
    const char* shown;
};

// One row of the table. The fifths are those of the written key, and the transposition leads from
// written to sounding pitch: the trumpet's -2 semitones take the written D5 (74) to C5 (72).
struct SPartCase {
    const char* instrument;
    int fifths, diatonic, chromatic, octaveChange;
    // Four quarters, then a whole note; every case sounds C5 D5 E5 F#5 | B-flat4.
    std::vector<SWritten> notes;
};

// GoogleTest finds this by argument-dependent lookup and prints the instrument's name where it
// would otherwise dump the struct's bytes.
void PrintTo(const SPartCase& c, std::ostream* out) { *out << c.instrument; }

// Builds a one-part score of two 4/4 measures from a case. With one division to the quarter,
// duration 1 is a quarter and 4 a whole note, so both measures are full. The case must hold at
// least five notes.
std::string PartFile(const SPartCase& c) {
    std::string transpose = "<transpose><diatonic>" + std::to_string(c.diatonic) + "</diatonic><chromatic>" +
                            std::to_string(c.chromatic) + "</chromatic>";
    // A zero octave change leaves the element out, as the check on the written file expects for
    // such a case.
    if (c.octaveChange) transpose += "<octave-change>" + std::to_string(c.octaveChange) + "</octave-change>";
    transpose += "</transpose>";
    auto note = [](const SWritten& n, int duration, const char* type) {
        std::string pitch = "<pitch><step>" + std::string(n.step) + "</step>";
        if (n.alter) pitch += "<alter>" + std::to_string(n.alter) + "</alter>";
        pitch += "<octave>" + std::to_string(n.octave) + "</octave></pitch>";
        return "<note>" + pitch + "<duration>" + std::to_string(duration) + "</duration><voice>1</voice><type>" + type +
               "</type></note>";
    };
    std::string first, second;
    // The first four notes fill measure 1; the fifth fills measure 2 alone.
    for (size_t i = 0; i < 4; ++i) first += note(c.notes[i], 1, "quarter");
    second = note(c.notes[4], 4, "whole");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
           "<score-part id=\"P1\"><part-name>Horn</part-name></score-part></part-list><part id=\"P1\">"
           "<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>" +
           std::to_string(c.fifths) +
           "</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line>"
           "</clef>" +
           transpose + "</attributes>" + first + "</measure><measure number=\"2\">" + second +
           "</measure></part></score-partwise>\n";
}

// The song a dump describes: its sounding notes and its written pages.
struct SDumped {
    QJsonArray notes, written;
};

// Runs songtool's dump and takes the first track's notes and the whole written part. The status
// check is an EXPECT because a function that returns a value cannot use ASSERT; after a failed run
// the arrays come out empty and the caller's comparisons fail.
SDumped Dump(const QString& file) {
    const SRun run = RunTool(SONGTOOL_PATH, {"dump", file});
    EXPECT_EQ(run.status, 0) << run.err;
    const QJsonObject song = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    return {song["tracks"].toArray().at(0).toObject()["notes"].toArray(), song["written"].toArray()};
}

// A null element, an absent child and a child without text all read as "", so callers can chain
// lookups and compare an element that should be absent with "".
std::string Text(const tinyxml2::XMLElement* e, const char* child) {
    const tinyxml2::XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
    return c && c->GetText() ? c->GetText() : "";
}

class TransposingRoad : public ::testing::TestWithParam<SPartCase> {};

TEST_P(TransposingRoad, WrittenPitchesOpenWriteAndReadBackAsTheyWere) {
    const SPartCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("in.xml"), out = dir.filePath("out.xml");
    {
        // The block ends the QFile's life, which flushes and closes it before songtool opens the
        // same path.
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PartFile(c).c_str());
    }

    // Opened: it sounds at concert pitch and shows its written notes.
    const SDumped opened = Dump(in);
    // Entry 1 of a dumped note is its MIDI key. The expected keys are the same for every row: the
    // horn's G5 is 79, and 79 - 7 = 72; the guitar's C6 is 84, and one octave down is 72 again.
    std::vector<int> sounding;
    for (const QJsonValue& n : opened.notes) sounding.push_back(n.toArray().at(1).toInt());
    EXPECT_EQ(sounding, (std::vector<int>{72, 74, 76, 78, 70}));
    std::vector<std::string> shown, expected;
    // Expected names take the form name, octave, slash, shown accidental: the trumpet's F sharp
    // lies in its key and gives "F#5/", while its G sharp gives "G#5/#".
    for (const SWritten& n : c.notes) {
        std::string name = n.step;
        name += n.alter == 1 ? "#" : n.alter == -1 ? "b" : "";
        expected.push_back(name + std::to_string(n.octave) + "/" + n.shown);
    }
    const QJsonArray staves = opened.written.at(0).toObject()["staves"].toArray();
    // Measures and events are flattened in order, so the list compared also fixes the order of the
    // notes. The written key is checked in each measure, not just the first.
    for (const QJsonValue& m : staves.at(0).toObject()["measures"].toArray()) {
        EXPECT_EQ(m.toObject()["key"].toInt(), c.fifths);
        for (const QJsonValue& e : m.toObject()["events"].toArray())
            for (const QJsonValue& n : e.toObject()["notes"].toArray())
                shown.push_back(n.toObject()["name"].toString().toStdString() + "/" +
                                n.toObject()["accidental"].toString().toStdString());
    }
    EXPECT_EQ(shown, expected);

    // Written back: the same written pitches, key and transposition.
    const SRun convert = RunTool(SONGTOOL_PATH, {"convert", in, out});
    // An ASSERT, since the rest of the test reads the file this run writes.
    ASSERT_EQ(convert.status, 0) << convert.err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(out.toStdString().c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* part = doc.RootElement()->FirstChildElement("part");
    ASSERT_NE(part, nullptr);
    const tinyxml2::XMLElement* attributes = part->FirstChildElement("measure")->FirstChildElement("attributes");
    const tinyxml2::XMLElement* transpose = attributes->FirstChildElement("transpose");
    ASSERT_NE(transpose, nullptr);
    EXPECT_EQ(Text(transpose, "diatonic"), std::to_string(c.diatonic));
    EXPECT_EQ(Text(transpose, "chromatic"), std::to_string(c.chromatic));
    EXPECT_EQ(Text(transpose, "octave-change"), c.octaveChange ? std::to_string(c.octaveChange) : "");
    EXPECT_EQ(Text(attributes->FirstChildElement("key"), "fifths"), std::to_string(c.fifths));
    // Pitches are joined as step, alter, octave, with nothing for an absent alter: D5 gives "D5",
    // F sharp 5 gives "F15" and B flat 5 "B-15". The expected list below is spelled the same way.
    std::vector<std::string> pitches, written;
    for (const tinyxml2::XMLElement* m = part->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure"))
        for (const tinyxml2::XMLElement* n = m->FirstChildElement("note"); n; n = n->NextSiblingElement("note"))
            if (const tinyxml2::XMLElement* p = n->FirstChildElement("pitch"))
                pitches.push_back(Text(p, "step") + Text(p, "alter") + Text(p, "octave"));
    for (const SWritten& n : c.notes)
        written.push_back(n.step + (n.alter ? std::to_string(n.alter) : std::string()) + std::to_string(n.octave));
    EXPECT_EQ(pitches, written);

    // Read back: the same sound and the same page.
    const SDumped back = Dump(out);
    // Whole JSON arrays are compared, so a difference in any dumped field fails, not only one in
    // pitch.
    EXPECT_EQ(back.notes, opened.notes);
    EXPECT_EQ(back.written, opened.written);

    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty()) {
        // A printed line stands in for GTEST_SKIP, which would leave the test here and never reach
        // the Verovio check.
        std::cout << "[ SKIPPED  ] schema check: xmllint is not installed\n";
    } else {
        // The --nonet option keeps xmllint from fetching over the network, and --noout keeps it
        // from printing the document.
        const SRun check = RunTool(
            xmllint, {"--noout", "--nonet", "--schema", QDir(KE_MUSICXML_SCHEMA_DIR).filePath("musicxml.xsd"), out});
        EXPECT_EQ(check.status, 0) << check.err;
    }
    const QString node = QStandardPaths::findExecutable("node");
    if (node.isEmpty() || !QFile::exists(QDir(VEROVIO_CLIENT_DIR).filePath("node_modules/verovio/package.json"))) {
        std::cout << "[ SKIPPED  ] Verovio: node or the verovio package is not installed\n";
    } else {
        const SRun read = RunTool(node, {QDir(VEROVIO_CLIENT_DIR).filePath("read.mjs"), out});
        ASSERT_EQ(read.status, 0) << read.err;
        const QJsonObject heard = QJsonDocument::fromJson(QByteArray::fromStdString(read.out)).object();
        EXPECT_TRUE(heard["errors"].toArray().isEmpty()) << read.out;
        EXPECT_TRUE(heard["warnings"].toArray().isEmpty()) << read.out;
        // Four quarters and a whole note make five.
        EXPECT_EQ(heard["notes"].toArray().size(), 5) << read.out;
    }
}

// Every row is concert C major, so the written key makes up for the transposition: two semitones
// down need two sharps. The fourth and fifth notes lie outside that key, which is why they carry
// accidentals in each row. The last argument names the tests by instrument, so the names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TransposingRoad,
    ::testing::Values(
        SPartCase{"BFlatTrumpet",
                  2,
                  -1,
                  -2,
                  0,
                  {{"D", 0, 5, ""}, {"E", 0, 5, ""}, {"F", 1, 5, ""}, {"G", 1, 5, "#"}, {"C", 0, 5, "n"}}},
        SPartCase{"EFlatAltoSaxophone",
                  3,
                  -5,
                  -9,
                  0,
                  {{"A", 0, 5, ""}, {"B", 0, 5, ""}, {"C", 1, 6, ""}, {"D", 1, 6, "#"}, {"G", 0, 5, "n"}}},
        SPartCase{"FHorn",
                  1,
                  -4,
                  -7,
                  0,
                  {{"G", 0, 5, ""}, {"A", 0, 5, ""}, {"B", 0, 5, ""}, {"C", 1, 6, "#"}, {"F", 0, 5, "n"}}},
        SPartCase{"AClarinet",
                  -3,
                  -2,
                  -3,
                  0,
                  {{"E", -1, 5, ""}, {"F", 0, 5, ""}, {"G", 0, 5, ""}, {"A", 0, 5, "n"}, {"D", -1, 5, "b"}}},
        SPartCase{"GuitarAnOctaveUp",
                  0,
                  0,
                  0,
                  -1,
                  {{"C", 0, 6, ""}, {"D", 0, 6, ""}, {"E", 0, 6, ""}, {"F", 1, 6, "#"}, {"B", -1, 5, "b"}}}),
    [](const ::testing::TestParamInfo<SPartCase>& info) { return std::string(info.param.instrument); });
#endif

}  // namespace
}  // namespace musicxmltest
