// Ties, octave lines and beams in the exported file pair up as a reader
// meets them in reading order: every stop closes a start read before it, no
// start is left open, and no octave line is written twice. The songs are
// made here, small, from the cases where real files went wrong: an octave
// line running over a page break, a tie from the lower voice up into the
// upper one within a measure, and a sixteenth's stub beam after a dotted
// eighth. Where Verovio is installed it must read them silently.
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
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "ReaderRun.h"

namespace musicxmltest {
namespace {

using tinyxml2::XMLElement;

using RunResult = SProgramRun;

// A note of a track: start and length in ticks (480 a quarter) and key.
struct Held {
    std::uint32_t tick, length;
    int key;
};

struct TrackNotes {
    std::string name;
    int program;
    std::vector<Held> notes;
};

// A 4/4 MIDI file of the tracks, one channel each, written to the path.
void WriteMidi(const QString& path, const std::vector<TrackNotes>& tracks) {
    smf::Bytes bytes = smf::header(1, int(tracks.size()) + 1, 480);
    const smf::Bytes conductor = smf::track({{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}});
    bytes.insert(bytes.end(), conductor.begin(), conductor.end());
    for (size_t t = 0; t < tracks.size(); ++t) {
        const int channel = int(t);
        // Releases before attacks at the same tick.
        std::vector<std::tuple<std::uint32_t, int, smf::Bytes>> timed;
        for (const Held& h : tracks[t].notes) {
            timed.emplace_back(h.tick, 1, smf::on(channel, h.key, 80));
            timed.emplace_back(h.tick + h.length, 0, smf::off(channel, h.key));
        }
        std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) {
            return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
        });
        std::vector<smf::Ev> events = {{0, smf::meta(3, tracks[t].name)}, {0, smf::prog(channel, tracks[t].program)}};
        for (const auto& [tick, unused, data] : timed) events.push_back({tick, data});
        const smf::Bytes chunk = smf::track(events);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// The song converted by songtool and loaded.
void Export(const QTemporaryDir& dir, const std::vector<TrackNotes>& tracks, QString& xml, tinyxml2::XMLDocument& doc) {
    const QString midi = dir.filePath("song.mid");
    xml = dir.filePath("song.musicxml");
    ASSERT_NO_FATAL_FAILURE(WriteMidi(midi, tracks));
    const RunResult run = RunProgram(SONGTOOL_PATH, {"convert", midi, xml});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_EQ(doc.LoadFile(xml.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
}

std::string Text(const XMLElement* e, const char* child) {
    const XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
    return c && c->GetText() ? c->GetText() : "";
}

// What is wrong with the ties, read in document order part by part: a stop
// needs a start of the same staff and pitch read before it; a start may not
// be open already; none may be left open. Counts the ties in `ties`.
std::string TieFaults(const tinyxml2::XMLDocument& doc, int& ties) {
    std::string faults;
    ties = 0;
    for (const XMLElement* part = doc.RootElement()->FirstChildElement("part"); part;
         part = part->NextSiblingElement("part")) {
        std::set<std::string> open;
        for (const XMLElement* m = part->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure"))
            for (const XMLElement* n = m->FirstChildElement("note"); n; n = n->NextSiblingElement("note")) {
                const XMLElement* p = n->FirstChildElement("pitch");
                if (!p) continue;
                const std::string key = Text(n, "staff") + "/" + Text(p, "step") + Text(p, "alter") + Text(p, "octave");
                const std::string where = std::string(part->Attribute("id")) + " m" + m->Attribute("number") + " " +
                                          key;
                std::vector<std::string> types;
                for (const XMLElement* t = n->FirstChildElement("tie"); t; t = t->NextSiblingElement("tie"))
                    types.push_back(t->Attribute("type"));
                std::vector<std::string> drawn;
                if (const XMLElement* notations = n->FirstChildElement("notations"))
                    for (const XMLElement* t = notations->FirstChildElement("tied"); t;
                         t = t->NextSiblingElement("tied"))
                        drawn.push_back(t->Attribute("type"));
                if (types != drawn) faults += where + ": tie and tied differ\n";
                if (std::count(types.begin(), types.end(), "stop")) {
                    if (!open.erase(key)) faults += where + ": stop before its start\n";
                }
                if (std::count(types.begin(), types.end(), "start")) {
                    ++ties;
                    if (!open.insert(key).second) faults += where + ": start while one is open\n";
                }
            }
        for (const std::string& key : open) faults += std::string(part->Attribute("id")) + " " + key + ": left open\n";
    }
    return faults;
}

// The same for octave shifts by their numbers, and a stop must repeat its
// start's size (MuseScore takes a stop without one for a shift of none and
// never ends the line); counts the lines in `lines`.
std::string OctaveFaults(const tinyxml2::XMLDocument& doc, int& lines) {
    std::string faults;
    lines = 0;
    for (const XMLElement* part = doc.RootElement()->FirstChildElement("part"); part;
         part = part->NextSiblingElement("part")) {
        std::map<std::string, std::string> open;
        for (const XMLElement* m = part->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure"))
            for (const XMLElement* d = m->FirstChildElement("direction"); d; d = d->NextSiblingElement("direction"))
                for (const XMLElement* t = d->FirstChildElement("direction-type"); t;
                     t = t->NextSiblingElement("direction-type"))
                    for (const XMLElement* s = t->FirstChildElement("octave-shift"); s;
                         s = s->NextSiblingElement("octave-shift")) {
                        const std::string number = s->Attribute("number") ? s->Attribute("number") : "1";
                        const std::string where = std::string(part->Attribute("id")) + " m" + m->Attribute("number") +
                                                  " number " + number;
                        const std::string size = s->Attribute("size") ? s->Attribute("size") : "";
                        if (std::string(s->Attribute("type")) == "stop") {
                            const auto started = open.find(number);
                            if (started == open.end()) {
                                faults += where + ": stop without a start\n";
                                continue;
                            }
                            if (started->second != size) faults += where + ": stop of size '" + size + "'\n";
                            open.erase(started);
                        } else {
                            ++lines;
                            if (!open.emplace(number, size).second) faults += where + ": start while one is open\n";
                        }
                    }
        for (const auto& [number, unused] : open)
            faults += std::string(part->Attribute("id")) + " number " + number + ": left open\n";
    }
    return faults;
}

// Verovio's errors and warnings on the file; skipped (empty, with a note)
// where Node.js or the package is missing.
std::vector<std::string> VerovioComplaints(const QString& xml) {
    const SVerovioClient client = FindVerovioClient();
    if (!client.missing.empty()) {
        std::printf("Verovio's check skipped: %s\n", client.missing.c_str());
        return {};
    }
    const RunResult run = RunProgram(client.node, {client.script, xml});
    if (run.status != 0) return {"Verovio refused the file: " + run.err};
    const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    std::vector<std::string> complaints;
    for (const char* kind : {"errors", "warnings"})
        for (const QJsonValue& line : result.value(kind).toArray()) complaints.push_back(line.toString().toStdString());
    return complaints;
}

// A high flute part among nine low staves: its octave line runs over several
// systems and a page break, and the page's first system makes a piece of its
// own for it. The line is still written once.
TEST(SpanPairing, AnOctaveLineOverAPageBreakIsWrittenOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr std::uint32_t kMeasures = 24;
    std::vector<TrackNotes> tracks(10);
    tracks[0] = {"Flute", 73, {}};
    const int tune[] = {91, 93, 95, 96, 98, 96, 95, 93};
    for (std::uint32_t i = 0; i < kMeasures * 4; ++i) tracks[0].notes.push_back({i * 480, 470, tune[i % 8]});
    const int low[] = {48, 55, 60, 64, 67};
    for (size_t t = 1; t < tracks.size(); ++t) {
        tracks[t] = {"Low " + std::to_string(t), 0, {}};
        for (std::uint32_t m = 0; m < kMeasures; ++m) tracks[t].notes.push_back({m * 1920, 1900, low[t % 5]});
    }
    QString xml;
    tinyxml2::XMLDocument doc;
    ASSERT_NO_FATAL_FAILURE(Export(dir, tracks, xml, doc));
    int pages = 0;
    const XMLElement* flute = doc.RootElement()->FirstChildElement("part");
    for (const XMLElement* m = flute->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure"))
        if (const XMLElement* print = m->FirstChildElement("print"))
            pages += print->Attribute("new-page", "yes") != nullptr;
    ASSERT_GE(pages, 1) << "the song no longer fills more than a page";
    int lines = 0;
    EXPECT_EQ(OctaveFaults(doc, lines), "");
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(VerovioComplaints(xml), std::vector<std::string>{});
}

// A pad whose G4 and E4 sound a whole measure while A4 and C4/B3 change at
// its half: the engraving ties the held notes from the lower voice (with C4)
// into the upper one (after A4). The lower voice is written first, so the
// starts come before their stops; our own import joins them again.
TEST(SpanPairing, ATieRisingIntoTheUpperVoiceStartsBeforeItStops) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<TrackNotes> tracks = {{"Pad",
                                       52,
                                       {{0, 960, 69},
                                        {0, 1920, 67},
                                        {0, 1920, 64},
                                        {0, 2880, 60},
                                        {960, 960, 59},
                                        {1920, 960, 69},
                                        {1920, 1920, 65},
                                        {1920, 1920, 62}}}};
    QString xml;
    tinyxml2::XMLDocument doc;
    ASSERT_NO_FATAL_FAILURE(Export(dir, tracks, xml, doc));
    int ties = 0;
    EXPECT_EQ(TieFaults(doc, ties), "");
    EXPECT_EQ(ties, 2) << "the song no longer ties across its voices";
    EXPECT_EQ(VerovioComplaints(xml), std::vector<std::string>{});

    // Read back, the held notes are tied again.
    const RunResult dump = RunProgram(SONGTOOL_PATH, {"dump", xml});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const QJsonArray written = QJsonDocument::fromJson(QByteArray::fromStdString(dump.out))["written"].toArray();
    std::multiset<std::string> tied;
    for (const QJsonValue& track : written)
        for (const QJsonValue& staff : track["staves"].toArray())
            for (const QJsonValue& measure : staff["measures"].toArray())
                for (const QJsonValue& event : measure["events"].toArray())
                    for (const QJsonValue& note : event["notes"].toArray()) {
                        const std::string name = note["name"].toString().toStdString();
                        if (note["tieOut"].toBool()) tied.insert(name + " out");
                        if (note["tieIn"].toBool()) tied.insert(name + " in");
                    }
    EXPECT_EQ(tied, (std::multiset<std::string>{"E4 in", "E4 out", "G4 in", "G4 out"}));
}

// Dotted eighths and sixteenths: the sixteenth's second beam is a stub, a
// backward hook, not the end of a second beam that never began.
TEST(SpanPairing, AStubBeamIsAHook) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TrackNotes flute = {"Flute", 73, {}};
    const int tune[] = {72, 74, 76, 77, 79, 77, 76, 74};
    for (std::uint32_t i = 0; i < 8; ++i) flute.notes.push_back({i * 480, 350, tune[i]});
    for (std::uint32_t i = 0; i < 8; ++i) flute.notes.push_back({i * 480 + 360, 110, tune[i] + 2});
    QString xml;
    tinyxml2::XMLDocument doc;
    ASSERT_NO_FATAL_FAILURE(Export(dir, {flute}, xml, doc));
    // Per voice and level, what the beams say in reading order.
    std::string faults;
    int hooks = 0;
    const XMLElement* part = doc.RootElement()->FirstChildElement("part");
    std::map<std::string, bool> open;
    for (const XMLElement* m = part->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure"))
        for (const XMLElement* n = m->FirstChildElement("note"); n; n = n->NextSiblingElement("note"))
            for (const XMLElement* b = n->FirstChildElement("beam"); b; b = b->NextSiblingElement("beam")) {
                const std::string level = Text(n, "voice") + "/" + b->Attribute("number");
                const std::string kind = b->GetText() ? b->GetText() : "";
                const std::string where = std::string("m") + m->Attribute("number") + " level " + level + " " + kind;
                if (kind == "begin") {
                    if (open[level]) faults += where + ": while one is open\n";
                    open[level] = true;
                } else if (kind == "continue" || kind == "end") {
                    if (!open[level]) faults += where + ": without a begin\n";
                    open[level] = kind == "continue";
                } else {
                    ++hooks;
                }
            }
    EXPECT_EQ(faults, "");
    EXPECT_GE(hooks, 8) << "the song no longer has stub beams";
    EXPECT_EQ(VerovioComplaints(xml), std::vector<std::string>{});
}

}  // namespace
}  // namespace musicxmltest
