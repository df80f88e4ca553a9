// Every test song songtool exports as MusicXML, checked by the format's own
// schema (MusicXML 3.1, validated with xmllint) and opened by MuseScore 3
// (converted to PDF with nothing said on its error channel), and the files
// that exercise the export's harder notes: drums, tremolos, karaoke lyrics
// and a tuplet in a voice of its own. A reader that is not installed skips
// its test and says why.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ReaderRun.h"

namespace musicxmltest {
namespace {

using tinyxml2::XMLElement;

using ProgramRun = SProgramRun;

// The test songs (the MIDI files of the test data and those kept for the
// MusicXML export) exported once for all the tests here.
class Sweep : public ::testing::Test {
protected:
    // One source song and what became of it. The name keeps its extension, since Find compares it
    // whole, and xml is the path songtool was told to write; the tests open it only after seeing
    // run.status 0.
    struct Exported {
        std::string name;
        QString xml;
        ProgramRun run;
    };

    // GoogleTest calls this once before the first test of the suite, so the slow conversions are
    // paid for once and every test reads the same results through the static pointers.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        // Qt's complaint about an unset runtime folder is no reader's word; a
        // temporary folder is private enough for it.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", s_dir->path().toLocal8Bit());
        std::vector<QString> sources;
        for (const QString& folder : {QString(KE_TEST_DATA_DIR), QDir(KE_TEST_DATA_DIR).filePath("musicxml")})
            for (const QString& f : QDir(folder).entryList({"*.mid", "*.kar", "*.rmi"}, QDir::Files))
                sources.push_back(QDir(folder).filePath(f));
        // The vector gets its full size before a worker starts. Its elements then never move, and
        // each thread can fill a slot of its own without a lock.
        s_files = new std::vector<Exported>(sources.size());
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w)
            workers.emplace_back([&] {
                // The shared counter hands out the work: next++ returns the old value in one
                // atomic step, so the first three draws are 0, 1 and 2 and whichever worker
                // finishes first draws 3. No index goes to two workers, and a worker ends when it
                // draws one that is not below sources.size().
                for (size_t i = next++; i < sources.size(); i = next++) {
                    Exported& e = (*s_files)[i];
                    e.name = QFileInfo(sources[i]).fileName().toStdString();
                    // completeBaseName drops only the last suffix, so "a.b.mid" becomes "a.b.xml".
                    // All exports share one folder, so the songs need base names that differ
                    // across both source folders and all three suffixes.
                    e.xml = s_dir->filePath(QFileInfo(sources[i]).completeBaseName() + ".xml");
                    e.run = RunProgram(SONGTOOL_PATH, {"convert", sources[i], e.xml});
                }
            });
        // The workers hold references to sources and next, which are locals here, so they must end
        // before this function does. Joining also makes their writes to s_files visible to the
        // tests.
        for (std::thread& t : workers) t.join();
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir below removes the folder from disk with every export and PDF
        // in it, so no path taken from s_files is of use afterwards.
        delete s_files;
        delete s_dir;
    }

    // The files songtool wrote (those it refuses are the road test's concern).
    static std::vector<const Exported*> Written() {
        // The pointers lead into s_files and stay good until TearDownTestSuite. Refused songs drop
        // out, and the others keep their order.
        std::vector<const Exported*> out;
        for (const Exported& e : *s_files)
            if (e.run.status == 0) out.push_back(&e);
        return out;
    }
    // The name is matched with its extension, as in "karaoke.kar". A song that is not among the
    // sources gives null, which the callers must assert against before they look at its run.
    static const Exported* Find(const std::string& name) {
        for (const Exported& e : *s_files)
            if (e.name == name) return &e;
        return nullptr;
    }

    // These are static because GoogleTest builds a new fixture object for each test, while the
    // exports have to outlive all of them.
    static QTemporaryDir* s_dir;
    static std::vector<Exported>* s_files;
};

QTemporaryDir* Sweep::s_dir = nullptr;
std::vector<Sweep::Exported>* Sweep::s_files = nullptr;

TEST_F(Sweep, EveryFileValidatesAgainstTheMusicXmlSchema) {
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    const QString schema = QDir(KE_MUSICXML_SCHEMA_DIR).filePath("musicxml.xsd");
    const std::vector<const Exported*> files = Written();
    // Without a lower bound the loop below would pass with nothing to check if songtool refused
    // every song.
    EXPECT_GE(files.size(), 15u);
    for (const Exported* e : files) {
        // xmllint exits with 0 only when the file is well-formed and fits the schema. The option
        // --noout keeps it from printing the document back, and --nonet keeps it from fetching
        // anything over the network.
        const ProgramRun check = RunProgram(xmllint, {"--noout", "--nonet", "--schema", schema, e->xml});
        EXPECT_EQ(check.status, 0) << e->name << ":\n" << check.err;
    }
}

// MuseScore prints its progress, and a line for each chord of drums whose
// notes name different instruments (its own files get it too); anything
// else on its error channel is a complaint about the file.
bool IsMuseScoreChatter(const std::string& line) {
    // A result of 0 means the line starts with the text: "convert <a.xml>" is chatter, but "cannot
    // convert <a.xml>" is not. Only the last text may stand anywhere in the line.
    return line.empty() || line.rfind("convert <", 0) == 0 || line.find("\tto <") == 0 ||
           line.rfind("... success!", 0) == 0 || line.find("element already exists") != std::string::npos;
}

TEST_F(Sweep, MuseScoreConvertsEveryFileWithoutAWarning) {
    const QString mscore = QStandardPaths::findExecutable("mscore3");
    if (mscore.isEmpty()) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed (scripts/setup.sh installs it)";
    const std::vector<const Exported*> files = Written();
    // Each runs[i] belongs to files[i]. The workers only fill this vector; the expectations come
    // after the join, on the main thread, so failures are reported in the order of the files.
    std::vector<ProgramRun> runs(files.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            // QString::replace changes the string it is called on, so a copy of the path is taken
            // first and the shared Exported stays as it was.
            for (size_t i = next++; i < files.size(); i = next++)
                runs[i] = RunProgram(mscore, {"-o", QString(files[i]->xml).replace(".xml", ".pdf"), files[i]->xml});
        });
    for (std::thread& t : workers) t.join();
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(runs[i].status, 0) << files[i]->name << ":\n" << runs[i].err;
        std::string complaints;
        size_t from = 0;
        const std::string& err = runs[i].err;
        // Cuts the channel into lines, with or without a final newline. For "a\nb" the first round
        // takes "a" and sets from to 2, the second finds no newline, takes "b" and sets from to 4,
        // past the size of 3. For "a\n" the loop stops after one round, as from is then 2, the
        // size.
        while (from < err.size()) {
            size_t end = err.find('\n', from);
            if (end == std::string::npos) end = err.size();
            const std::string line = err.substr(from, end - from);
            if (!IsMuseScoreChatter(line)) complaints += line + "\n";
            from = end + 1;
        }
        EXPECT_EQ(complaints, "") << files[i]->name;
        // The exit status and the error channel do not show that anything was written, so the PDF
        // itself is looked for.
        EXPECT_TRUE(QFile::exists(QString(files[i]->xml).replace(".xml", ".pdf"))) << files[i]->name;
    }
}

// A null element, a missing child and a child without text all give "". Callers can therefore pass
// an optional element straight in, but they cannot tell these cases apart.
std::string Text(const XMLElement* e, const char* child) {
    const XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
    return c && c->GetText() ? c->GetText() : "";
}

// Calls `visit` for every note element of the document.
template <class Visit>
void ForEachNote(tinyxml2::XMLDocument& doc, Visit visit) {
    // Visits in file order and takes only direct children, so each member of a chord is a visit of
    // its own. The document must have a root element, which is why callers assert that the file
    // loaded first.
    for (XMLElement* part = doc.RootElement()->FirstChildElement("part"); part; part = part->NextSiblingElement("part"))
        for (XMLElement* m = part->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure"))
            for (XMLElement* n = m->FirstChildElement("note"); n; n = n->NextSiblingElement("note")) visit(*part, *n);
}

// Readers drop the chord notes that carry beams, and refuse a backup of nothing.
TEST_F(Sweep, BeamsOnlyOnAChordsFirstNoteAndNoEmptyBackup) {
    for (const Exported* e : Written()) {
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.LoadFile(e->xml.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS) << e->name;
        ForEachNote(doc, [&](XMLElement&, XMLElement& note) {
            // The second and later notes of a chord hold a chord element, so a beamed note without
            // one is either a single note or the first of its chord.
            if (note.FirstChildElement("beam")) {
                EXPECT_EQ(note.FirstChildElement("chord"), nullptr) << e->name;
            }
        });
        for (XMLElement* b = doc.RootElement()->FirstChildElement("part"); b; b = b->NextSiblingElement("part"))
            for (XMLElement* m = b->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure"))
                for (XMLElement* k = m->FirstChildElement("backup"); k; k = k->NextSiblingElement("backup"))
                    EXPECT_GT(std::atoi(Text(k, "duration").c_str()), 0) << e->name;
    }
}

TEST_F(Sweep, ATupletInAVoiceOfItsOwnIsWrittenWhole) {
    const Exported* e = Find("tuplet_split_voice.mid");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->run.status, 0) << e->run.err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(e->xml.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    int pitched = 0;
    // The comparison adds 1 for a note with a pitch and 0 for a rest or an unpitched note. Members
    // of a chord count singly.
    ForEachNote(doc, [&](XMLElement&, XMLElement& note) { pitched += note.FirstChildElement("pitch") != nullptr; });
    EXPECT_EQ(pitched, 7);
}

TEST_F(Sweep, DrumsAreUnpitchedNotesOfTheirInstruments) {
    const Exported* e = Find("drum_kit.mid");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->run.status, 0) << e->run.err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(e->xml.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    EXPECT_STREQ(doc.RootElement()->Attribute("version"), "1.1");
    // The drum's key, by instrument id, from the part list.
    std::map<std::string, int> keys;
    for (XMLElement* part = doc.RootElement()->FirstChildElement("part-list")->FirstChildElement("score-part"); part;
         part = part->NextSiblingElement("score-part"))
        for (XMLElement* midi = part->FirstChildElement("midi-instrument"); midi;
             midi = midi->NextSiblingElement("midi-instrument"))
            if (!Text(midi, "midi-unpitched").empty()) {
                EXPECT_EQ(Text(midi, "midi-channel"), "10");
                // MusicXML counts midi-unpitched from 1 and MIDI keys start at 0, so 37 in the
                // file is stored as key 36.
                keys[midi->Attribute("id")] = std::atoi(Text(midi, "midi-unpitched").c_str()) - 1;
            }
    // Each drum stands where the kit puts it, with its head.
    struct Seen {
        std::string place, head;
        int count = 0;
    };
    std::map<int, Seen> seen;
    ForEachNote(doc, [&](XMLElement&, XMLElement& note) {
        if (note.FirstChildElement("rest")) return;
        XMLElement* unpitched = note.FirstChildElement("unpitched");
        // A failed ASSERT in the lambda returns from this one visit only; the walk goes on with
        // the next note and the test still counts as failed.
        ASSERT_NE(unpitched, nullptr);
        XMLElement* instrument = note.FirstChildElement("instrument");
        ASSERT_NE(instrument, nullptr);
        // The id is checked before the lookup because operator[] would add an unknown id with key
        // 0, and the note would be counted for that key.
        ASSERT_EQ(keys.count(instrument->Attribute("id")), 1u) << instrument->Attribute("id");
        // The count runs over all parts, while place and head are overwritten by each note and so
        // end as those of the drum's last note.
        Seen& s = seen[keys[instrument->Attribute("id")]];
        s.place = Text(unpitched, "display-step") + Text(unpitched, "display-octave");
        s.head = Text(&note, "notehead");
        ++s.count;
    });
    // The place is the step followed by the octave. A drum that never sounded is added empty by
    // operator[] and fails here with "" against "F4".
    EXPECT_EQ(seen[36].place, "F4");
    EXPECT_EQ(seen[36].head, "");
    EXPECT_EQ(seen[36].count, 2);
    EXPECT_EQ(seen[38].place, "C5");
    EXPECT_EQ(seen[42].place, "G5");
    EXPECT_EQ(seen[42].head, "x");
    EXPECT_EQ(seen[42].count, 8);
    EXPECT_EQ(seen[49].place, "A5");
    EXPECT_EQ(seen[49].head, "x");
    XMLElement* clef = doc.RootElement()->FirstChildElement("part")->FirstChildElement("measure")->FirstChildElement(
        "attributes");
    EXPECT_EQ(Text(clef ? clef->FirstChildElement("clef") : nullptr, "sign"), "percussion");
}

TEST_F(Sweep, TremolosAreWrittenAsTremolos) {
    const Exported* e = Find("tremolos.mid");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->run.status, 0) << e->run.err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(e->xml.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    std::vector<std::string> tremolos;
    ForEachNote(doc, [&](XMLElement&, XMLElement& note) {
        XMLElement* notations = note.FirstChildElement("notations");
        XMLElement* ornaments = notations ? notations->FirstChildElement("ornaments") : nullptr;
        // Each entry is the type and the number of strokes: type "start" around 4 gives "start 4",
        // and a tremolo with no type around 3 gives "single 3".
        if (XMLElement* t = ornaments ? ornaments->FirstChildElement("tremolo") : nullptr)
            tremolos.push_back(std::string(t->Attribute("type") ? t->Attribute("type") : "single") + " " +
                               (t->GetText() ? t->GetText() : ""));
    });
    EXPECT_EQ(tremolos, (std::vector<std::string>{"start 4", "stop 4", "single 3"}));
    // A two-chord tremolo's type attribute came with MusicXML 2.0.
    EXPECT_STREQ(doc.RootElement()->Attribute("version"), "2.0");
}

TEST_F(Sweep, KaraokeLyricsAllReachTheFileWithoutLineMarks) {
    const Exported* e = Find("karaoke.kar");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->run.status, 0) << e->run.err;
    EXPECT_EQ(e->run.err.find("lyrics were not exported"), std::string::npos) << e->run.err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(e->xml.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS);
    std::vector<std::string> sung;
    ForEachNote(doc, [&](XMLElement&, XMLElement& note) {
        for (XMLElement* l = note.FirstChildElement("lyric"); l; l = l->NextSiblingElement("lyric"))
            sung.push_back(Text(l, "text"));
    });
    // Comparing the whole list catches a syllable that is lost, doubled or out of order, and also
    // a line mark left at the front of one, as the texts must match exactly.
    EXPECT_EQ(sung, (std::vector<std::string>{"Twin", "kle", "twin", "kle", "lit", "tle", "star"}));
}

}  // namespace
}  // namespace musicxmltest
