// songtool's MusicXML road: every MIDI file of the test data goes MIDI ->
// MusicXML -> song -> MusicXML with the same measures, meters, keys, clefs
// and notes both times; failures leave no file behind.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "MusicXmlChecks.h"

namespace musicxmltest {
namespace {

using tinyxml2::XMLElement;

struct RunResult {
    int status = -1;
    std::string output;
};

RunResult Songtool(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(SONGTOOL_PATH, args);
    if (!process.waitForFinished(300000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll().toStdString()};
}

std::string Text(const XMLElement* e, const char* child) {
    const XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
    return c && c->GetText() ? c->GetText() : "";
}

// What two exports of the same music share: per part and measure the key,
// time and clef in force and the notes with their pitch and duration.
std::string Summary(const tinyxml2::XMLDocument& doc) {
    std::string out;
    const XMLElement* root = doc.RootElement();
    for (const XMLElement* part = root ? root->FirstChildElement("part") : nullptr; part;
         part = part->NextSiblingElement("part")) {
        out += "part\n";
        for (const XMLElement* m = part->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure")) {
            out += std::string(" measure ") + m->Attribute("number");
            std::string pending;
            for (const XMLElement* e = m->FirstChildElement(); e; e = e->NextSiblingElement()) {
                const std::string name = e->Name();
                if (name == "attributes") {
                    if (const XMLElement* key = e->FirstChildElement("key")) out += " key " + Text(key, "fifths");
                    if (const XMLElement* time = e->FirstChildElement("time"))
                        out += " time " + Text(time, "beats") + "/" + Text(time, "beat-type");
                    if (const XMLElement* clef = e->FirstChildElement("clef"))
                        out += " clef " + Text(clef, "sign") + Text(clef, "line") + Text(clef, "clef-octave-change");
                } else if (name == "note") {
                    out += pending;
                    pending.clear();
                    // A drum note counts by the place it is shown, which is
                    // all a reader without the drum kit can keep.
                    const XMLElement* pitch = e->FirstChildElement("pitch");
                    const XMLElement* unpitched = e->FirstChildElement("unpitched");
                    const std::string heard = pitch ? Text(pitch, "step") + Text(pitch, "alter") + Text(pitch, "octave")
                                              : unpitched
                                                  ? Text(unpitched, "display-step") + Text(unpitched, "display-octave")
                                                  : "r";
                    out += std::string(e->FirstChildElement("chord") ? " +" : " ") + heard + ":" + Text(e, "duration");
                } else if (name == "backup" || name == "forward") {
                    // Only moves between notes count: one before a direction
                    // (the tempo, which the import does not read) does not.
                    pending += " " + name + ":" + Text(e, "duration");
                }
            }
            out += "\n";
        }
    }
    return out;
}

// One file's road; empty when the first step refused the file.
struct Road {
    RunResult a, b, c;
    QString first, second;
};

Road RunRoad(const QString& dir, const QString& name) {
    Road road;
    const QString midi = QDir(KE_TEST_DATA_DIR).filePath(name);
    road.first = QDir(dir).filePath(name + ".xml");
    road.second = QDir(dir).filePath(name + ".musicxml");
    const QString song = QDir(dir).filePath(name + ".ond");
    road.a = Songtool({"convert", midi, road.first});
    if (road.a.status != 0) return road;
    road.b = Songtool({"convert", road.first, song});
    if (road.b.status == 0) road.c = Songtool({"convert", song, road.second});
    return road;
}

TEST(SongtoolRoad, MidiToMusicXmlToSongToMusicXmlKeepsTheMusic) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList files = QDir(KE_TEST_DATA_DIR).entryList({"*.mid", "*.kar", "*.rmi"}, QDir::Files);
    // Three files at a time: each step starts a program of its own.
    std::vector<Road> roads(size_t(files.size()));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            for (int i = next++; i < files.size(); i = next++) roads[size_t(i)] = RunRoad(dir.path(), files[i]);
        });
    for (std::thread& t : workers) t.join();
    int converted = 0;
    for (int i = 0; i < files.size(); ++i) {
        const Road& road = roads[size_t(i)];
        const std::string name = files[i].toStdString();
        if (road.a.status != 0) {
            // A file the road refuses leaves nothing behind.
            EXPECT_EQ(road.a.status, 1) << name << road.a.output;
            EXPECT_FALSE(QFile::exists(road.first)) << name;
            continue;
        }
        ++converted;
        ASSERT_EQ(road.b.status, 0) << name << road.b.output;
        ASSERT_EQ(road.c.status, 0) << name << road.c.output;
        tinyxml2::XMLDocument one, two;
        ASSERT_EQ(one.LoadFile(road.first.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS) << name;
        ASSERT_EQ(two.LoadFile(road.second.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS) << name;
        EXPECT_EQ(CheckElementOrder(one), "") << name;
        EXPECT_EQ(Summary(one), Summary(two)) << name;
    }
    EXPECT_GE(converted, 10);
}

// Per note of the first part: pitch, duration, the tuplet it is in and its
// head, in file order.
std::vector<std::string> NoteMarks(const tinyxml2::XMLDocument& doc) {
    std::vector<std::string> out;
    const XMLElement* part = doc.RootElement() ? doc.RootElement()->FirstChildElement("part") : nullptr;
    for (const XMLElement* m = part ? part->FirstChildElement("measure") : nullptr; m;
         m = m->NextSiblingElement("measure"))
        for (const XMLElement* n = m->FirstChildElement("note"); n; n = n->NextSiblingElement("note")) {
            const XMLElement* pitch = n->FirstChildElement("pitch");
            const XMLElement* mod = n->FirstChildElement("time-modification");
            out.push_back((pitch ? Text(pitch, "step") + Text(pitch, "octave") : "r") + ":" + Text(n, "duration") +
                          (mod ? " tuplet " + Text(mod, "actual-notes") : "") + " " + Text(n, "notehead"));
        }
    return out;
}

TEST(SongtoolRoad, TripletsAndNoteHeadsComeBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string triplet =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    const auto note = [](const char* step, int octave, int duration, const std::string& type,
                         const std::string& extra) {
        return "<note><pitch><step>" + std::string(step) + "</step><octave>" + std::to_string(octave) +
               "</octave></pitch><duration>" + std::to_string(duration) + "</duration><type>" + type + "</type>" +
               extra + "</note>";
    };
    const std::string start = "<notations><tuplet type=\"start\"/></notations>";
    const std::string stop = "<notations><tuplet type=\"stop\"/></notations>";
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"1.1\"><part-list>"
        "<score-part id=\"P1\"><part-name>Flute</part-name></score-part></part-list><part id=\"P1\">"
        "<measure number=\"1\"><attributes><divisions>480</divisions><key><fifths>0</fifths></key><time>"
        "<beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>" +
        note("C", 5, 160, "eighth", triplet + start) + note("D", 5, 160, "eighth", triplet) +
        note("E", 5, 160, "eighth", triplet + stop) + note("F", 5, 480, "quarter", "<notehead>diamond</notehead>") +
        note("G", 4, 320, "quarter", triplet + "<notehead>x</notehead>") + note("A", 4, 320, "quarter", triplet) +
        note("B", 4, 320, "quarter", triplet) + "</measure><measure number=\"2\">" +
        note("C", 5, 160, "eighth", triplet + "<stem>up</stem>" + start) +
        note("D", 5, 160, "eighth", triplet + "<stem>up</stem>") +
        note("E", 5, 160, "eighth", triplet + "<stem>up</stem>" + stop) +
        note("F", 5, 1440, "half", "<dot/><stem>up</stem>") + "<backup><duration>1920</duration></backup>" +
        note("C", 4, 1920, "whole", "<stem>down</stem>") + "</measure></part></score-partwise>";
    const QString in = dir.filePath("in.xml"), once = dir.filePath("once.musicxml"), twice = dir.filePath("twice.xml");
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
    file.close();
    const RunResult first = Songtool({"convert", in, once});
    ASSERT_EQ(first.status, 0) << first.output;
    const RunResult second = Songtool({"convert", once, twice});
    ASSERT_EQ(second.status, 0) << second.output;
    tinyxml2::XMLDocument a, b, c;
    ASSERT_EQ(a.Parse(text.data(), text.size()), tinyxml2::XML_SUCCESS);
    ASSERT_EQ(b.LoadFile(once.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    ASSERT_EQ(c.LoadFile(twice.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    EXPECT_EQ(NoteMarks(b), NoteMarks(a));
    EXPECT_EQ(NoteMarks(c), NoteMarks(b));
}

TEST(SongtoolRoad, FailuresLeaveNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath("bad.xml");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<score-partwise><part-list><score-part id=\"P\"/></part-list><part id=\"P\">"
        "<measure number=\"1000000000\"/></part></score-partwise>");
    file.close();
    const RunResult read = Songtool({"convert", bad, dir.filePath("out.ond")});
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.output.find("numbered 1000000000"), std::string::npos) << read.output;
    EXPECT_FALSE(QFile::exists(dir.filePath("out.ond")));
    const QString midi = QDir(KE_TEST_DATA_DIR).filePath("format1_meters.mid");
    const RunResult write = Songtool({"convert", midi, dir.filePath("missing/out.xml")});
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"bad.xml"});
}

}  // namespace
}  // namespace musicxmltest
