// The exported file in a second real reader: Verovio (the npm package, run
// with Node.js through verovio/read.mjs) loads every test song songtool
// exports without an error and reads the same notes, at the same times, on
// the same staves. Skipped where Node.js or the package is missing, except
// in CI (CI=true), where a missing client is a failure.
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

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ReaderRun.h"

namespace musicxmltest {
namespace {

using tinyxml2::XMLElement;

// Staff (from 1 over all parts), measure (from 0), start from the measure's
// start and length in 480ths of a quarter, and the sound: "p" and the MIDI key, or for an unpitched note "loc" and
// the staff step it is drawn on (0 the bottom line of a five-line staff).
using Heard = std::tuple<int, int, long, long, std::string>;

constexpr long kTicksPerQuarter = 480;

struct RunResult {
    int status = -1;
    std::string output;
};

// Only standard output holds the reader's JSON; its other channel is kept,
// after it, for the failure message.
RunResult RunJoined(const QString& program, const QStringList& args) {
    const SProgramRun run = RunProgram(program, args);
    return {run.status, run.out + run.err};
}

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

std::string Text(const XMLElement* e, const char* child) {
    const XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
    return c && c->GetText() ? c->GetText() : "";
}

int Number(const XMLElement* e, const char* child, int otherwise) {
    const std::string text = Text(e, child);
    return text.empty() ? otherwise : std::atoi(text.c_str());
}

// Diatonic step of a note name and octave, counted from C0.
int Step(const std::string& step, int octave) {
    const auto at = std::string("CDEFGAB").find(step);
    return at == std::string::npos ? -1000 : octave * 7 + int(at);
}

// The notes our export wrote, walked as the partwise format times them:
// each note advances the cursor unless it is a chord member, and backup and
// forward move it. Starts count from the measure's start: Verovio times a
// whole-measure rest by its whole-note type, which makes a measure of a short
// meter longer for it than for the file, though every note stays in place
// within its measure.
std::vector<Heard> WrittenNotes(const tinyxml2::XMLDocument& doc) {
    std::vector<Heard> notes;
    static const int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    int staffBase = 0;
    const XMLElement* root = doc.RootElement();
    for (const XMLElement* part = root ? root->FirstChildElement("part") : nullptr; part;
         part = part->NextSiblingElement("part")) {
        int divisions = 1;
        int staves = 1;
        int measure = 0;
        for (const XMLElement* m = part->FirstChildElement("measure"); m;
             m = m->NextSiblingElement("measure"), ++measure) {
            long cursor = 0, lastStart = 0;
            for (const XMLElement* e = m->FirstChildElement(); e; e = e->NextSiblingElement()) {
                const std::string name = e->Name();
                const long ticks = long(Number(e, "duration", 0)) * kTicksPerQuarter / divisions;
                if (name == "attributes") {
                    divisions = std::max(1, Number(e, "divisions", divisions));
                    staves = std::max(staves, Number(e, "staves", staves));
                } else if (name == "backup") {
                    cursor -= ticks;
                } else if (name == "forward") {
                    cursor += ticks;
                } else if (name == "note" && !e->FirstChildElement("grace")) {
                    const long start = e->FirstChildElement("chord") ? lastStart : cursor;
                    if (!e->FirstChildElement("chord")) cursor += ticks;
                    lastStart = start;
                    const int staff = staffBase + Number(e, "staff", 1);
                    const XMLElement* pitch = e->FirstChildElement("pitch");
                    const XMLElement* unpitched = e->FirstChildElement("unpitched");
                    if (pitch) {
                        const int step = Step(Text(pitch, "step"), 0);
                        const int key = 12 * (Number(pitch, "octave", 0) + 1) + (step >= 0 ? kSemitones[step] : -1000) +
                                        Number(pitch, "alter", 0);
                        notes.emplace_back(staff, measure, start, ticks, "p" + std::to_string(key));
                    } else if (unpitched) {
                        // Drawn where a treble staff shows the display pitch: E4 on the bottom line.
                        const int loc = Step(Text(unpitched, "display-step"), Number(unpitched, "display-octave", 0)) -
                                        Step("E", 4);
                        notes.emplace_back(staff, measure, start, ticks, "loc" + std::to_string(loc));
                    }
                }
            }
        }
        staffBase += staves;
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// What Verovio read, from read.mjs's JSON; `errors` gets its logged errors.
bool ReadNotes(const std::string& json, std::vector<Heard>& notes, std::string& errors) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (!doc.isObject()) return false;
    const QJsonObject result = doc.object();
    for (const QJsonValue line : result["errors"].toArray()) errors += line.toString().toStdString() + "\n";
    for (const QJsonValue value : result["notes"].toArray()) {
        const QJsonObject note = value.toObject();
        const auto ticks = [](double quarters) { return std::lround(quarters * kTicksPerQuarter); };
        const std::string sound = note.contains("loc") ? "loc" + std::to_string(note["loc"].toInt())
                                                       : "p" + std::to_string(note["pitch"].toInt());
        notes.emplace_back(note["staff"].toInt(), note["measure"].toInt(), ticks(note["start"].toDouble()),
                           ticks(note["length"].toDouble()), sound);
    }
    std::sort(notes.begin(), notes.end());
    return result["loaded"].toBool();
}

std::string Show(const std::vector<Heard>& notes) {
    std::string out;
    for (const auto& [staff, measure, start, length, sound] : notes)
        out += "staff " + std::to_string(staff) + " measure " + std::to_string(measure) + " at " +
               std::to_string(start) + " for " + std::to_string(length) + " " + sound + "\n";
    return out;
}

// The reader itself reports a file Verovio cannot load, so that a refusal
// can never pass for an empty score.
TEST(Clients, VerovioReaderReportsARefusedFile) {
    const SVerovioClient client = FindVerovioClient();
    if (!client.missing.empty()) {
        if (InCi()) FAIL() << client.missing;
        GTEST_SKIP() << client.missing;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("score.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a score\n");
    file.close();
    const RunResult run = RunJoined(client.node, {client.script, path});
    std::vector<Heard> heard;
    std::string errors;
    EXPECT_FALSE(ReadNotes(run.output, heard, errors)) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(errors, "") << run.output;
}

struct Road {
    RunResult exported, read;
    QString xml;
};

TEST(Clients, VerovioReadsTheSameNotes) {
    const SVerovioClient client = FindVerovioClient();
    if (!client.missing.empty()) {
        if (InCi()) FAIL() << client.missing;
        GTEST_SKIP() << client.missing;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files = QDir(KE_TEST_DATA_DIR).entryList({"*.mid", "*.kar", "*.rmi"}, QDir::Files);
    // The songs kept for the MusicXML export: drums, tremolos, tuplets, grace
    // notes, an upbeat, a low bass and a clef change inside a measure.
    for (const QString& f : QDir(QDir(KE_TEST_DATA_DIR).filePath("musicxml")).entryList({"*.mid"}, QDir::Files))
        files.push_back("musicxml/" + f);
    // Three files at a time: each step starts a program of its own.
    std::vector<Road> roads(size_t(files.size()));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            for (int i = next++; i < files.size(); i = next++) {
                Road& road = roads[size_t(i)];
                road.xml = dir.filePath(QString(files[i]).replace('/', '_') + ".xml");
                road.exported = RunJoined(SONGTOOL_PATH,
                                          {"convert", QDir(KE_TEST_DATA_DIR).filePath(files[i]), road.xml});
                if (road.exported.status == 0) road.read = RunJoined(client.node, {client.script, road.xml});
            }
        });
    for (std::thread& t : workers) t.join();

    int read = 0;
    for (int i = 0; i < files.size(); ++i) {
        const Road& road = roads[size_t(i)];
        const std::string name = files[i].toStdString();
        // Files songtool refuses are the road test's concern.
        if (road.exported.status != 0) continue;
        ++read;
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.LoadFile(road.xml.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS) << name;
        std::vector<Heard> heard;
        std::string errors;
        const bool loaded = ReadNotes(road.read.output, heard, errors);
        EXPECT_TRUE(loaded && road.read.status == 0) << name << ": " << road.read.output;
        EXPECT_EQ(errors, "") << name;
        const std::vector<Heard> written = WrittenNotes(doc);
        EXPECT_FALSE(written.empty()) << name;
        EXPECT_EQ(Show(heard), Show(written)) << name;
    }
    EXPECT_GE(read, 10);
}

}  // namespace
}  // namespace musicxmltest
