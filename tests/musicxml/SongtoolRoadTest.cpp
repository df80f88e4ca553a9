// songtool's MusicXML road: every MIDI file of the test data goes MIDI ->
// MusicXML -> song -> MusicXML with the same measures, meters, keys, clefs
// and notes both times; failures leave no file behind.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <QDir>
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
