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
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "MusicXmlChecks.h"

namespace musicxmltest {
namespace {

using tinyxml2::XMLElement;

// The default status of -1 is no exit status songtool is expected to give, so a run that never
// started or did not finish cannot pass for a success or for a plain refusal.
struct RunResult {
    int status = -1;
    std::string output;
};

// Runs songtool and waits for it. The offscreen platform lets Qt start without a display, and the
// two channels are merged so that a failed expectation can print all that was said. A program that
// does not start, takes longer than 300000 ms or crashes gives -1; the exit code means nothing
// after a crash, so it is not used there.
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

// Another program's file (the text) converted to our MusicXML, and that
// converted again.
void ConvertTwice(const QTemporaryDir& dir, const std::string& text, const QString& once, const QString& twice) {
    // The assertions return from this function only, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE; otherwise they would go on to load files that were not written.
    const QString in = dir.filePath("in.xml");
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
    // Closing flushes the text to disk, which must happen before another process opens the file.
    file.close();
    const RunResult first = Songtool({"convert", in, once});
    ASSERT_EQ(first.status, 0) << first.output;
    const RunResult second = Songtool({"convert", once, twice});
    ASSERT_EQ(second.status, 0) << second.output;
}

// Null elements, missing children and empty ones all give "", so the summaries below can ask for
// optional parts without checking each one.
std::string Text(const XMLElement* e, const char* child) {
    const XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
    return c && c->GetText() ? c->GetText() : "";
}

// What two exports of the same music share: per part and measure the key,
// time, clef and transposition in force, upbeats, and the notes (grace notes
// too) with their pitch and duration.
std::string Summary(const tinyxml2::XMLDocument& doc) {
    // Builds one text line for each measure, with its contents in file order, so two exports can
    // be compared as strings and a difference shows where it stands. Things left out here, such as
    // stems, beams and directions, may differ between the exports without failing a test.
    std::string out;
    const XMLElement* root = doc.RootElement();
    // The MIDI key each drum instrument plays.
    std::map<std::string, std::string> drums;
    // The part list is read first because notes name their drum only by an id. Writing the key in
    // place of the id lets two exports agree even if they number their instruments differently.
    const XMLElement* list = root ? root->FirstChildElement("part-list") : nullptr;
    for (const XMLElement* p = list ? list->FirstChildElement("score-part") : nullptr; p;
         p = p->NextSiblingElement("score-part"))
        for (const XMLElement* m = p->FirstChildElement("midi-instrument"); m;
             m = m->NextSiblingElement("midi-instrument"))
            if (m->Attribute("id")) drums[m->Attribute("id")] = Text(m, "midi-unpitched");
    for (const XMLElement* part = root ? root->FirstChildElement("part") : nullptr; part;
         part = part->NextSiblingElement("part")) {
        out += "part\n";
        for (const XMLElement* m = part->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure")) {
            out += std::string(" measure ") + m->Attribute("number") + (m->Attribute("implicit") ? " upbeat" : "");
            // Holds the moves seen since the last note. It starts empty in each measure, so moves
            // after a measure's last note are dropped. A note, a backup of 1920 and another note
            // give "C5:1920 backup:1920 C4:1920".
            std::string pending;
            for (const XMLElement* e = m->FirstChildElement(); e; e = e->NextSiblingElement()) {
                const std::string name = e->Name();
                if (name == "attributes") {
                    // Attributes are written where they occur, so a clef change in the middle of a
                    // measure lands between the notes around it and a shifted one makes the
                    // summaries differ.
                    if (const XMLElement* key = e->FirstChildElement("key")) out += " key " + Text(key, "fifths");
                    if (const XMLElement* time = e->FirstChildElement("time"))
                        out += " time " + Text(time, "beats") + "/" + Text(time, "beat-type");
                    // Sign, line and octave change run together: a treble clef gives "G2", and one
                    // that sounds an octave lower gives "G2-1".
                    if (const XMLElement* clef = e->FirstChildElement("clef"))
                        out += " clef " + Text(clef, "sign") + Text(clef, "line") + Text(clef, "clef-octave-change");
                    if (const XMLElement* t = e->FirstChildElement("transpose"))
                        out += " transpose " + Text(t, "diatonic") + " " + Text(t, "chromatic") + " " +
                               Text(t, "octave-change");
                } else if (name == "note") {
                    // The moves have to come out before the note they lead to, and be cleared so
                    // that the next note does not repeat them.
                    out += pending;
                    pending.clear();
                    // A drum note counts by the place it is shown, which is
                    // all a reader without the drum kit can keep.
                    const XMLElement* pitch = e->FirstChildElement("pitch");
                    const XMLElement* unpitched = e->FirstChildElement("unpitched");
                    // Step, alteration and octave are joined without a gap, so C sharp in octave 4
                    // reads "C14" and C natural without an alter element reads "C4". Whatever has
                    // neither a pitch nor an unpitched element counts as a rest, "r".
                    const std::string heard = pitch ? Text(pitch, "step") + Text(pitch, "alter") + Text(pitch, "octave")
                                              : unpitched
                                                  ? Text(unpitched, "display-step") + Text(unpitched, "display-octave")
                                                  : "r";
                    // The plus sign marks a note that shares its start with the one before it. A
                    // grace note has no duration, so nothing follows its colon.
                    out += std::string(e->FirstChildElement("chord") ? " +" : " ") + heard + ":" + Text(e, "duration");
                    if (const XMLElement* grace = e->FirstChildElement("grace"))
                        out += grace->Attribute("slash") ? " grace slashed" : " grace";
                    // A drum's sound, a tremolo and the words sung are the
                    // music too.
                    if (const XMLElement* instrument = e->FirstChildElement("instrument"))
                        out += " drum " + drums[instrument->Attribute("id") ? instrument->Attribute("id") : ""];
                    // A tremolo lies two levels down, in ornaments inside notations, and either
                    // may be absent. A start with 4 strokes is written "tremolo start4".
                    const XMLElement* notations = e->FirstChildElement("notations");
                    const XMLElement* ornaments = notations ? notations->FirstChildElement("ornaments") : nullptr;
                    if (const XMLElement* t = ornaments ? ornaments->FirstChildElement("tremolo") : nullptr)
                        out += std::string(" tremolo ") + (t->Attribute("type") ? t->Attribute("type") : "single") +
                               Text(ornaments, "tremolo");
                    for (const XMLElement* l = e->FirstChildElement("lyric"); l; l = l->NextSiblingElement("lyric"))
                        out += " lyric " + Text(l, "syllabic") + " " + Text(l, "text");
                } else if (name == "harmony") {
                    // This root is the chord's root note and hides the document's root element
                    // inside this branch. An E flat minor chord gives "harmony E-1 minor", and a
                    // bass note is added after a slash only when there is one.
                    const XMLElement* root = e->FirstChildElement("root");
                    const XMLElement* bass = e->FirstChildElement("bass");
                    out += " harmony " + Text(root, "root-step") + Text(root, "root-alter") + " " + Text(e, "kind") +
                           (bass ? "/" + Text(bass, "bass-step") + Text(bass, "bass-alter") : "");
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
    // The steps in order: a is MIDI to MusicXML, b is MusicXML to song, c is song to MusicXML. A
    // step that was not reached keeps status -1.
    RunResult a, b, c;
    QString first, second;
};

// Takes a name relative to the test data and stops at the first step that fails. It asserts
// nothing, so it can run on a worker thread and leave the judging to the caller.
Road RunRoad(const QString& dir, const QString& name) {
    Road road;
    const QString midi = QDir(KE_TEST_DATA_DIR).filePath(name);
    // The name becomes a single file name, so no subfolder has to exist in the temporary folder:
    // "musicxml/tremolos.mid" turns into "musicxml_tremolos.mid". The old suffix stays in it,
    // which keeps songs apart that differ only there.
    const QString flat = QString(name).replace('/', '_');
    // The paths are set before the first step runs, so that the caller can check that a refused
    // file left nothing at them. The two suffixes keep the first export and the second from
    // overwriting each other.
    road.first = QDir(dir).filePath(flat + ".xml");
    road.second = QDir(dir).filePath(flat + ".musicxml");
    const QString song = QDir(dir).filePath(flat + ".ond");
    road.a = Songtool({"convert", midi, road.first});
    if (road.a.status != 0) return road;
    road.b = Songtool({"convert", road.first, song});
    if (road.b.status == 0) road.c = Songtool({"convert", song, road.second});
    return road;
}

TEST(SongtoolRoad, MidiToMusicXmlToSongToMusicXmlKeepsTheMusic) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files = QDir(KE_TEST_DATA_DIR).entryList({"*.mid", "*.kar", "*.rmi"}, QDir::Files);
    // The songs kept for the MusicXML export: drums, tremolos, tuplets, grace
    // notes, an upbeat, a low bass and a clef change inside a measure.
    for (const QString& f : QDir(QDir(KE_TEST_DATA_DIR).filePath("musicxml")).entryList({"*.mid"}, QDir::Files))
        files.push_back("musicxml/" + f);
    // Three files at a time: each step starts a program of its own.
    std::vector<Road> roads(size_t(files.size()));
    // The counter gives each index to one worker, and that worker writes only its own element of
    // roads, which has its full size already. No lock is needed.
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            for (int i = next++; i < files.size(); i = next++) roads[size_t(i)] = RunRoad(dir.path(), files[i]);
        });
    // The loaded results are judged only after all workers have ended, on the main thread and in
    // the order of the files.
    for (std::thread& t : workers) t.join();
    int converted = 0;
    for (int i = 0; i < files.size(); ++i) {
        const Road& road = roads[size_t(i)];
        const std::string name = files[i].toStdString();
        // A refusal has to be an orderly one with status 1. A crash or a run past the time limit
        // gives -1 and fails here, although it also stopped at the first step.
        if (road.a.status != 0) {
            // A file the road refuses leaves nothing behind.
            EXPECT_EQ(road.a.status, 1) << name << road.a.output;
            EXPECT_FALSE(QFile::exists(road.first)) << name;
            continue;
        }
        ++converted;
        // Once the first export exists the later steps have no excuse, so a failure ends the whole
        // test and the files after this one are not looked at.
        ASSERT_EQ(road.b.status, 0) << name << road.b.output;
        ASSERT_EQ(road.c.status, 0) << name << road.c.output;
        tinyxml2::XMLDocument one, two;
        ASSERT_EQ(one.LoadFile(road.first.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS) << name;
        ASSERT_EQ(two.LoadFile(road.second.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS) << name;
        // The order of elements is checked on the first export only; the second is held to the
        // first through the summary.
        EXPECT_EQ(CheckElementOrder(one), "") << name;
        EXPECT_EQ(Summary(one), Summary(two)) << name;
    }
    // Refused files are skipped above, so without this count the test would pass if songtool
    // refused them all.
    EXPECT_GE(converted, 10);
}

// Per note of the first part: pitch, duration, the tuplet it is in and its
// head, in file order.
std::vector<std::string> NoteMarks(const tinyxml2::XMLDocument& doc) {
    // Gives entries such as "F5:480 diamond" for a plain quarter and "C5:160 tuplet 3 " inside a
    // triplet. The space before the head is always there, even when the note has none. Alterations
    // are not recorded, so a sharp reads like its natural.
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
    // The extra text goes in after the type as it stands, so callers must give its elements in the
    // order MusicXML prescribes: dot, time modification, stem, notehead, notations.
    const auto note = [](const char* step, int octave, int duration, const std::string& type,
                         const std::string& extra) {
        return "<note><pitch><step>" + std::string(step) + "</step><octave>" + std::to_string(octave) +
               "</octave></pitch><duration>" + std::to_string(duration) + "</duration><type>" + type + "</type>" +
               extra + "</note>";
    };
    const std::string start = "<notations><tuplet type=\"start\"/></notations>";
    const std::string stop = "<notations><tuplet type=\"stop\"/></notations>";
    // The source uses 480 divisions to the quarter. A triplet eighth lasts 240 * 2 / 3 = 160 and a
    // triplet quarter 480 * 2 / 3 = 320, so the first measure holds 3 * 160 + 480 + 3 * 320 =
    // 1920. In the second, 3 * 160 + 1440 makes 1920, and the backup of that length returns to the
    // start for the lower voice. The quarter triplet has no tuplet start or stop, only its time
    // modification.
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
    const QString once = dir.filePath("once.musicxml"), twice = dir.filePath("twice.xml");
    ASSERT_NO_FATAL_FAILURE(ConvertTwice(dir, text, once, twice));
    tinyxml2::XMLDocument a, b, c;
    // The source text is parsed too and serves as the expectation, so there is no second list to
    // keep in step with it.
    ASSERT_EQ(a.Parse(text.data(), text.size()), tinyxml2::XML_SUCCESS);
    ASSERT_EQ(b.LoadFile(once.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    ASSERT_EQ(c.LoadFile(twice.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    // Durations are compared as written, without scaling. That works because the source already
    // uses the 480 divisions to a quarter that the export writes.
    EXPECT_EQ(NoteMarks(b), NoteMarks(a));
    EXPECT_EQ(NoteMarks(c), NoteMarks(b));
}

// Grace notes before the beat and on it, read from another program's file
// and written again, come back the same: no forward stands between a grace
// note and its note, and each measure holds its meter.
TEST(SongtoolRoad, GraceNotesComeBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Grace notes have no duration in MusicXML, so with a grace element the duration is left out
    // and the 0 that callers pass is not used.
    const auto note = [](const std::string& grace, const char* step, int octave, int duration) {
        return "<note>" + grace + "<pitch><step>" + step + "</step><octave>" + std::to_string(octave) +
               "</octave></pitch>" + (grace.empty() ? "<duration>" + std::to_string(duration) + "</duration>" : "") +
               "</note>";
    };
    // With 2 divisions to the quarter the three main notes of measure 1 fill its 3/4 with 2 + 2 +
    // 2, and the last note fills measure 2 alone with 6. The export counts 480 to the quarter, so
    // 2 is expected back as 480 and 6 as 1440.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"1.1\"><part-list>"
        "<score-part id=\"P1\"><part-name>Flute</part-name></score-part></part-list><part id=\"P1\">"
        "<measure number=\"1\"><attributes><divisions>2</divisions><time><beats>3</beats><beat-type>4</beat-type>"
        "</time></attributes>" +
        note("", "C", 5, 2) + note("<grace slash=\"yes\"/>", "A", 4, 0) + note("", "G", 4, 2) +
        note("<grace steal-time-following=\"25\"/>", "D", 5, 0) + note("", "C", 5, 2) +
        "</measure><measure number=\"2\">" + note("<grace/>", "E", 5, 0) + note("<grace/>", "F", 5, 0) +
        note("", "D", 5, 6) + "</measure></part></score-partwise>";
    const QString once = dir.filePath("once.musicxml"), twice = dir.filePath("twice.xml");
    ASSERT_NO_FATAL_FAILURE(ConvertTwice(dir, text, once, twice));
    // Lists the first part's notes with a closing entry for each measure. It returns a value, so
    // it can only use EXPECT; the fatal ASSERT needs a function that returns nothing.
    const auto notes = [](const QString& path) {
        tinyxml2::XMLDocument doc;
        EXPECT_EQ(doc.LoadFile(path.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
        std::vector<std::string> out;
        for (const XMLElement* m = doc.RootElement()->FirstChildElement("part")->FirstChildElement("measure"); m;
             m = m->NextSiblingElement("measure")) {
            int length = 0;
            for (const XMLElement* e = m->FirstChildElement(); e; e = e->NextSiblingElement()) {
                const std::string name = e->Name();
                // A forward gets an entry of its own, and as the expected list has none, any
                // forward in the file makes the comparison fail.
                if (name == "forward") out.push_back("forward");
                if (name != "note") continue;
                // Grace notes add 0, as their missing duration reads as "". Measure 1 comes to 480
                // + 480 + 480 = 1440. The plain sum is the measure's length only because the song
                // has one voice and no chords.
                length += std::atoi(Text(e, "duration").c_str());
                // A grace note with steal-time-following takes its time from the note after it, so
                // it counts as on the beat. The slash of the A4 is not recorded, so this test does
                // not cover it.
                const XMLElement* grace = e->FirstChildElement("grace");
                const XMLElement* pitch = e->FirstChildElement("pitch");
                out.push_back(
                    (pitch ? Text(pitch, "step") + Text(pitch, "octave") : "r") + ":" +
                    (grace ? std::string("grace") + (grace->Attribute("steal-time-following") ? " on the beat" : "")
                           : Text(e, "duration")));
            }
            out.push_back("measure of " + std::to_string(length));
        }
        return out;
    };
    const std::vector<std::string> expected{"C5:480",  "A4:grace",        "G4:480",   "D5:grace on the beat",
                                            "C5:480",  "measure of 1440", "E5:grace", "F5:grace",
                                            "D5:1440", "measure of 1440"};
    EXPECT_EQ(notes(once), expected);
    EXPECT_EQ(notes(twice), expected);
}

// The chord names of a MIDI file's XF chord events.
TEST(SongtoolRoad, ChordSymbolsComeBackAsChordNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The road is run by hand for this one song because its middle product, the song file, is
    // needed again for the dump below.
    const Road road = RunRoad(dir.path(), "xf.mid");
    ASSERT_EQ(road.a.status, 0) << road.a.output;
    ASSERT_EQ(road.b.status, 0) << road.b.output;
    ASSERT_EQ(road.c.status, 0) << road.c.output;
    tinyxml2::XMLDocument one;
    ASSERT_EQ(one.LoadFile(road.first.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    std::vector<std::string> harmonies;
    for (const XMLElement* m = one.RootElement()->FirstChildElement("part")->FirstChildElement("measure"); m;
         m = m->NextSiblingElement("measure"))
        for (const XMLElement* h = m->FirstChildElement("harmony"); h; h = h->NextSiblingElement("harmony")) {
            const XMLElement* root = h->FirstChildElement("root");
            const XMLElement* kind = h->FirstChildElement("kind");
            // An entry is the measure number, the root with its alteration, the kind and the text
            // shown for it. "2 E-1 minor min" is E flat minor in measure 2, displayed as "min".
            harmonies.push_back(std::string(m->Attribute("number")) + " " + Text(root, "root-step") +
                                Text(root, "root-alter") + " " + Text(h, "kind") + " " + kind->Attribute("text"));
        }
    // "(N.C.)" names no chord, so no harmony carries it. The song's display
    // options (all 0: "min") spell the minor chord.
    EXPECT_EQ(harmonies, (std::vector<std::string>{"1 C dominant 7", "2 E-1 minor min"}));
    // RunRoad names the song file after the whole source name, suffix included, hence
    // "xf.mid.ond".
    const RunResult dump = Songtool({"dump", QDir(dir.path()).filePath("xf.mid.ond")});
    ASSERT_EQ(dump.status, 0) << dump.output;
    // The song has to hold the same two chords as names at their ticks. The search is for the
    // exact text, so a change in how dump spaces its output fails here too.
    EXPECT_NE(dump.output.find("\"chordNames\": [[0, \"C7\"], [1920, \"Ebmin\"]]"), std::string::npos) << dump.output;
}

// Notes read from a file keep the letters they were spelled with.
TEST(SongtoolRoad, SpellingsComeBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString xml = dir.filePath("spelled.xml");
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    std::string notes;
    // The first character is the letter and the rest is the alteration, so "G-1" gives step G and
    // alter -1. F sharp and G flat are the same key, as are C sharp and D flat, so pitch alone
    // could not bring these spellings back.
    for (const char* pitch : {"F1", "G-1", "E1", "F-1", "C1", "D-1", "B0"})
        notes += std::string("<note><pitch><step>") + pitch[0] + "</step><alter>" + (pitch + 1) +
                 "</alter><octave>4</octave></pitch><duration>1</duration><type>quarter</type></note>";
    // Seven quarters at one division each fill the single 7/4 measure. The key of two sharps
    // covers F sharp and C sharp; the other altered notes go against it and can only keep their
    // letters if the spelling is stored.
    const std::string measure = "<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>" +
                                std::string("2") +
                                "</fifths></key><time><beats>7</beats><beat-type>4</beat-type></time>"
                                "<clef><sign>G</sign><line>2</line></clef></attributes>" +
                                notes + "</measure>";
    file.write(("<score-partwise version=\"1.1\"><part-list><score-part id=\"P1\"><part-name>A</part-name>"
                "</score-part></part-list><part id=\"P1\">" +
                measure + "</part></score-partwise>")
                   .c_str());
    file.close();
    const QString song = dir.filePath("spelled.ond");
    const QString back = dir.filePath("back.musicxml");
    // Going through a song file, and in a run of its own, means that the spelling must be saved
    // with the song and not just handed from import to export.
    ASSERT_EQ(Songtool({"convert", xml, song}).status, 0);
    const RunResult written = Songtool({"convert", song, back});
    ASSERT_EQ(written.status, 0) << written.output;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(back.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    std::vector<std::string> spelled;
    for (const XMLElement* n =
             doc.RootElement()->FirstChildElement("part")->FirstChildElement("measure")->FirstChildElement("note");
         n; n = n->NextSiblingElement("note")) {
        const XMLElement* pitch = n->FirstChildElement("pitch");
        spelled.push_back(Text(pitch, "step") + Text(pitch, "alter"));
    }
    // The B was written with alter 0 and comes back as plain "B": the export leaves the alteration
    // of a natural out, and Text gives "" for it.
    EXPECT_EQ(spelled, (std::vector<std::string>{"F1", "G-1", "E1", "F-1", "C1", "D-1", "B"}));
}

// A high passage gets an octave line; its shift stands right before the first
// note under it and its stop right after the last one, where readers that tie
// a direction to its neighbouring notes look for them.
TEST(SongtoolRoad, OctaveShiftsStandBesideTheirNotes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<smf::Ev> events = {{0, smf::meta(3, "Flute")}, {0, smf::prog(0, 73)}};
    // Only the twelve notes from 91 to 86 in the middle lie high, with four low notes before and
    // four after, so one octave line is enough and it has to both start and stop inside the song.
    const int tune[] = {72, 74, 76, 77, 91, 93, 95, 96, 98, 96, 95, 93, 91, 89, 88, 86, 74, 72, 71, 72};
    // Each note starts on a quarter of 480 ticks and ends 10 ticks before the next, so note 1 runs
    // from 480 to 950 and notes never overlap.
    for (int i = 0; i < 20; ++i) {
        events.push_back({std::uint32_t(i * 480), smf::on(0, tune[i], 90)});
        events.push_back({std::uint32_t(i * 480 + 470), smf::off(0, tune[i])});
    }
    // The header announces format 1, two tracks and 480 ticks to the quarter. The number of tracks
    // must match the chunks that the loop below appends, one for tempo and meter and one for the
    // notes.
    smf::Bytes bytes = smf::header(1, 2, 480);
    for (const smf::Bytes& c : {smf::track({{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}}), smf::track(events)})
        bytes.insert(bytes.end(), c.begin(), c.end());
    const QString midi = dir.filePath("high.mid"), xml = dir.filePath("high.musicxml");
    QFile file(midi);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();
    const RunResult run = Songtool({"convert", midi, xml});
    ASSERT_EQ(run.status, 0) << run.output;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(xml.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    int shifts = 0;
    for (const XMLElement* m = doc.RootElement()->FirstChildElement("part")->FirstChildElement("measure"); m;
         m = m->NextSiblingElement("measure"))
        for (const XMLElement* d = m->FirstChildElement("direction"); d; d = d->NextSiblingElement("direction")) {
            const XMLElement* type = d->FirstChildElement("direction-type");
            const XMLElement* shift = type ? type->FirstChildElement("octave-shift") : nullptr;
            if (!shift) continue;
            ++shifts;
            // A stop looks back to the note it ends on; a start of either direction looks ahead to
            // the note it begins with.
            const bool stop = std::string(shift->Attribute("type")) == "stop";
            const XMLElement* beside = stop ? d->PreviousSiblingElement() : d->NextSiblingElement();
            // A shift at the edge of its measure, with nothing on the side where its note belongs,
            // has no sibling there and fails here before the name is read.
            ASSERT_TRUE(beside) << m->Attribute("number");
            EXPECT_STREQ(beside->Name(), "note") << m->Attribute("number");
            // An offset would move the sign away from the place where it stands in the file, and
            // standing beside the note would then prove nothing.
            EXPECT_FALSE(d->FirstChildElement("offset")) << m->Attribute("number");
        }
    // One start and one stop. The count also keeps the test from passing when no octave line was
    // written at all.
    EXPECT_EQ(shifts, 2);
}

TEST(SongtoolRoad, FailuresLeaveNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath("bad.xml");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The score is well-formed and wrong only in its beat type of 0, so the refusal has to come
    // from reading the meter; the message is checked for that below.
    file.write(
        "<score-partwise><part-list><score-part id=\"P\"/></part-list><part id=\"P\">"
        "<measure number=\"1\"><attributes><time><beats>4</beats><beat-type>0</beat-type></time></attributes>"
        "</measure></part></score-partwise>");
    file.close();
    const RunResult read = Songtool({"convert", bad, dir.filePath("out.ond")});
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.output.find("beat type"), std::string::npos) << read.output;
    EXPECT_FALSE(QFile::exists(dir.filePath("out.ond")));
    // The second failure is of the other kind: the input is one of the test songs, and it is the
    // output folder "missing" that does not exist.
    const QString midi = QDir(KE_TEST_DATA_DIR).filePath("format1_meters.mid");
    const RunResult write = Songtool({"convert", midi, dir.filePath("missing/out.xml")});
    EXPECT_EQ(write.status, 1);
    // Covers both failed runs at once: the only file left in the folder is the input this test
    // wrote, with no half-written output or temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"bad.xml"});
}

}  // namespace
}  // namespace musicxmltest
