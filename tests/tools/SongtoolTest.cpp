// songtool end to end: the program run on files the tests make, its output,
// its exit status and the files it leaves behind.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/events/AsanDetect.h"
#include "tests/tools/RunSongtool.h"

namespace fs = std::filesystem;

namespace songtool_test {

using Result = SSongtoolOutput;

struct RunOptions {
    // The file-size limit (ulimit -f) in bytes; 0 for none.
    rlim_t fileSizeLimit = 0;
    // Standard output goes here instead of the file the result reads.
    std::string stdoutTo;
    // The address-space limit (ulimit -v) in bytes; 0 for none. Not set in
    // sanitizer builds, whose shadow memory needs far more address space.
    rlim_t addressSpaceLimit = 0;
};

class Songtool : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "work");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs songtool with the arguments as they are (no shell in between).
    Result run(const std::vector<std::string>& args, const RunOptions& options = {}) {
        return exec(SONGTOOL_PATH, args, options);
    }

    // Runs a program found on the PATH (status 127 when there is none).
    Result exec(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {}) {
        Result r;
        fs::path out = m_dir / "stdout", err = m_dir / "stderr";
        pid_t pid = ::fork();
        if (pid == 0) {
            int o = ::open(options.stdoutTo.empty() ? out.c_str() : options.stdoutTo.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            if (options.fileSizeLimit) {
                const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
            }
#ifndef KE_TEST_ASAN
            if (options.addressSpaceLimit) {
                const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
                if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
            }
#endif
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execvp(program.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadWholeFile(out);
        r.err = ReadWholeFile(err);
        return r;
    }

    fs::path work(const std::string& name) const { return m_dir / "work" / name; }
    static fs::path data(const std::string& name) { return fs::path(KE_TEST_DATA_DIR) / name; }
    std::vector<std::string> workFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir / "work")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A MIDI file of quarter notes (4000: larger than any stdio buffer in every form).
    static std::string writeManyNotes(const fs::path& path, int count = 4000) {
        std::string track;
        for (int i = 0; i < count; ++i) {
            const char pitch = char(48 + i % 24);
            track += std::string{0x00, char(0x90), pitch, 0x50, 0x60, char(0x80), pitch, 0x00};
        }
        track += std::string{0x00, char(0xFF), 0x2F, 0x00};
        const auto be32 = [](size_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; };
        std::ofstream file(path, std::ios::binary);
        file << "MThd" << be32(6) << std::string{0, 0, 0, 1, 0, 0x60} << "MTrk" << be32(track.size()) << track;
        return path.string();
    }

    fs::path m_dir;
};

TEST_F(Songtool, HelpAndUsage) {
    Result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: songtool dump FILE"), std::string::npos);
    EXPECT_NE(r.out.find("\"keys\": [[measureIndex, accidentals], ...]"), std::string::npos);
    EXPECT_EQ(run({}).status, 1);
    EXPECT_EQ(run({"dump"}).status, 1);
    EXPECT_EQ(run({"frobnicate", "x"}).status, 1);
}

TEST_F(Songtool, DumpPrintsTheSongAsJson) {
    Result r = run({"dump", data("format1_meters.mid").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string& j = r.out;
    EXPECT_EQ(j.rfind("{\"tracks\": [", 0), 0u);
    EXPECT_NE(j.find("{\"name\": \"Flute\", \"channel\": 0, \"program\": 73,"), std::string::npos);
    EXPECT_NE(j.find("{\"name\": \"Cello\", \"channel\": 1, \"program\": 42,"), std::string::npos);
    EXPECT_NE(j.find("\"notes\": [[0, 74, 80, 440], [480, 76, 80, 440],"), std::string::npos);
    EXPECT_NE(j.find("{\"start\": 3840, \"meter\": \"3/4\"}"), std::string::npos);
    EXPECT_NE(j.find("{\"start\": 6720, \"meter\": \"6/8\"}"), std::string::npos);
    EXPECT_NE(j.find("\"tempi\": [[0, 500000], [3840, 400000], [9600, 450000]]"), std::string::npos);
    EXPECT_NE(j.find("\"keys\": [[0, 2], [4, -3]]"), std::string::npos);
    // The conductor is not listed.
    EXPECT_EQ(j.find("Changes"), std::string::npos);
}

TEST_F(Songtool, DumpQuotesLyricsAndNames) {
    Result r = run({"dump", data("format0_lyrics.mid").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"lyrics\": [[0, \"Sing-\"], [480, \"a\"], [960, \"lit-\"], [1440, \"tle\"], "
                         "[1920, \"song\\\\/\"]"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"name\": \"Lyrics\""), std::string::npos);
    // The lyrics track has no notes; its staff counts the syllables under it.
    EXPECT_NE(r.out.find("{\"name\": \"Lyrics\", \"shown\": true, \"lyrics\": 7,"), std::string::npos);
    EXPECT_NE(r.out.find("{\"name\": \"Acoustic Grand Piano\", \"shown\": true, \"lyrics\": 0,"), std::string::npos);

    // Latin-1 texts (a MusicXML file that says so) still give UTF-8 JSON.
    std::ofstream(m_dir / "latin1.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<score-partwise version=\"3.1\"><part-list><score-part id=\"P1\"><part-name>Gr\xfc\xdf"
           "e</part-name>"
           "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
           "<time><beats>1</beats><beat-type>4</beat-type></time></attributes><note><pitch><step>C</step>"
           "<octave>4</octave></pitch><duration>1</duration><type>quarter</type><lyric><text>s\xfc\xdf</text>"
           "</lyric></note></measure></part></score-partwise>\n";
    r = run({"dump", (m_dir / "latin1.xml").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
}

TEST_F(Songtool, NotMidiFilesAreRefusedWithTheEnginesMessage) {
    Result r = run({"dump", data("bad_html.mid").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Invalid MIDI file header: missing MThd chunk id.  (See tip.)"), std::string::npos);
    EXPECT_NE(r.err.find("Perhaps this is an audio file"), std::string::npos);

    r = run({"dump", data("bad_truncated.mid").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Normal end of MIDI file not found"), std::string::npos);

    r = run({"dump", work("missing.mid").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error reading MIDI file"), std::string::npos);

    r = run({"dump", data("make_midi_files.py").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown kind of file"), std::string::npos);
}

// A file without music is refused by name, whatever is asked of it, and
// never laid out into nothing: listed MusicXML parts without a measure, a
// MIDI file without a note (its dump still describes it).
TEST_F(Songtool, AFileWithoutMusicIsRefusedByName) {
    const std::string xml = (m_dir / "silent.xml").string();
    std::ofstream(xml) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
                          "<score-part id=\"P1\"><part-name>Flute</part-name></score-part></part-list>"
                          "<part id=\"P1\"></part></score-partwise>\n";
    const std::string mid = (m_dir / "silent.mid").string();
    std::ofstream(mid, std::ios::binary) << std::string("MThd\0\0\0\6\0\1\0\1\1\xE0MTrk\0\0\0\4\0\xFF\x2F\0", 26);
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"dump", xml}, xml + ": The MusicXML score holds no music"},
        {{"convert", xml, work("silent.pdf").string()}, xml + ": The MusicXML score holds no music"},
        {{"convert", mid, work("silent.pdf").string()}, mid + ": the song holds no music"},
        {{"convert", mid, work("silent.xml").string()}, mid + ": the song holds no music"},
        {{"convert", mid, work("silent.png").string()}, mid + ": the song holds no music"},
    };
    for (const auto& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.err.rfind("songtool: " + c.error, 0), 0u) << r.err;
    }
    EXPECT_TRUE(workFiles().empty());
    EXPECT_EQ(run({"dump", mid}).status, 0);
}

TEST_F(Songtool, ConvertWritesAMidiFileThatReadsBackTheSame) {
    for (const char* name : {"format1_meters.mid", "karaoke.kar", "riff.rmi", "division96.mid"}) {
        fs::path out = work(std::string("out of ") + name + ".mid");
        Result r = run({"convert", data(name).string(), out.string()});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadWholeFile(out).substr(0, 4), "MThd");
        EXPECT_EQ(run({"dump", out.string()}).out, run({"dump", data(name).string()}).out) << name;
    }
}

TEST_F(Songtool, FailedConvertLeavesNoOutput) {
    fs::path out = work("out.mid");
    Result r = run({"convert", data("bad_html.mid").string(), out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing MThd chunk id"), std::string::npos);
    EXPECT_EQ(workFiles(), std::vector<std::string>{});

    // An existing output file stays as it was.
    { std::ofstream(out) << "keep me"; }
    r = run({"convert", data("bad_truncated.mid").string(), out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadWholeFile(out), "keep me");
    EXPECT_EQ(workFiles(), std::vector<std::string>{"out.mid"});

    // A folder that cannot be written.
    r = run({"convert", data("format2.mid").string(), (m_dir / "no such folder" / "x.mid").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err, "");
}

TEST_F(Songtool, ConvertReplacesAnExistingOutputWhole) {
    fs::path out = work("song.mid");
    { std::ofstream(out) << std::string(100000, 'x'); }
    Result r = run({"convert", data("format2.mid").string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadWholeFile(out).substr(0, 4), "MThd");
    EXPECT_LT(fs::file_size(out), 1000u);
    EXPECT_EQ(workFiles(), std::vector<std::string>{"song.mid"});
}

TEST_F(Songtool, SongFilesConvertAndDump) {
    // MIDI to song file, song file to song file, song file back to MIDI.
    Result r = run({"convert", data("format1_meters.mid").string(), work("a.ond").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"convert", work("a.ond").string(), work("b.ond").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The import's "no drum key" reads back as middle C; from then on a song
    // file converts to the same bytes.
    r = run({"convert", work("b.ond").string(), work("c.ond").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string b = ReadWholeFile(work("b.ond")), c = ReadWholeFile(work("c.ond"));
    EXPECT_TRUE(b == c) << "sizes " << b.size() << " and " << c.size();
    EXPECT_EQ(b.substr(0, 11), std::string("\xFF\xFF\x58\x02\x05\x00"
                                           "CSong",
                                           11));
    r = run({"convert", work("c.ond").string(), work("d.mid").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadWholeFile(work("d.mid")).substr(0, 4), "MThd");

    // The song file describes the same music as the MIDI file it came from.
    Result fromMidi = run({"dump", data("format1_meters.mid").string()});
    Result fromSong = run({"dump", work("a.ond").string()});
    ASSERT_EQ(fromMidi.status, 0) << fromMidi.err;
    ASSERT_EQ(fromSong.status, 0) << fromSong.err;
    EXPECT_EQ(fromSong.out, fromMidi.out);
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"a.ond", "b.ond", "c.ond", "d.mid"}));
}

TEST_F(Songtool, DumpAndConvertLoadNoQtLibraries) {
    // The loader lists every library it loads. Reading, transcribing, dumping
    // and converting need no Qt at all, nor what Qt Core brings (ICU); only
    // drawing pages loads Qt, with Qt Gui and what comes with it.
    const auto traced = [this](std::vector<std::string> args) {
        args.insert(args.begin(), {"LD_DEBUG=libs", SONGTOOL_PATH});
        return exec("env", args);
    };
    const auto tail = [](const std::string& text) {
        return text.substr(text.size() - std::min<size_t>(text.size(), 2000));
    };
    const std::vector<std::vector<std::string>> commands = {
        {"dump", data("format1_meters.mid").string()},
        {"convert", data("format1_meters.mid").string(), work("a.ond").string()},
        {"dump", work("a.ond").string()},
        {"convert", work("a.ond").string(), work("b.mid").string()},
        {"convert", data("format1_meters.mid").string(), work("c.mid").string()},
        {"--help"},
    };
    for (const auto& args : commands) {
        const Result r = traced(args);
        ASSERT_EQ(r.status, 0) << args[0] << ": " << tail(r.err);
        EXPECT_NE(r.err.find("libc.so.6"), std::string::npos) << "the loader did not trace " << args[0];
        for (const char* library : {"libQt6", "libicu", "libfreetype", "libfontconfig", "libGL"})
            EXPECT_EQ(r.err.find(library), std::string::npos) << args[0] << " " << args.back() << " loads " << library;
    }
    // Pages do load Qt Gui: the trace would see it.
    const Result pages = traced({"convert", work("a.ond").string(), work("a.svg").string()});
    ASSERT_EQ(pages.status, 0) << tail(pages.err);
    EXPECT_NE(pages.err.find("libQt6Core"), std::string::npos);
    EXPECT_NE(pages.err.find("libQt6Gui"), std::string::npos);
}

TEST_F(Songtool, DamagedSongFilesAreRefused) {
    Result r = run({"convert", data("format2.mid").string(), work("good.ond").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string good = ReadWholeFile(work("good.ond"));
    { std::ofstream(work("junk.ond"), std::ios::binary) << "not a song"; }
    // Cut inside the song's own fields.
    { std::ofstream(work("cut.ond"), std::ios::binary) << good.substr(0, 40); }
    for (const char* name : {"junk.ond", "cut.ond"}) {
        r = run({"dump", work(name).string()});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
        r = run({"convert", work(name).string(), work("out.ond").string()});
        EXPECT_EQ(r.status, 1) << name;
    }
    r = run({"convert", data("format2.mid").string(), work("out.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown kind of file to write"), std::string::npos);
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"cut.ond", "good.ond", "junk.ond"}));
}

TEST_F(Songtool, AMidiFileCutAtATrackBoundaryIsUsedWithAWarning) {
    const std::string whole = ReadWholeFile(data("format1_meters.mid"));
    const size_t last = whole.rfind("MTrk");
    ASSERT_NE(last, std::string::npos);
    { std::ofstream(work("cut.mid"), std::ios::binary) << whole.substr(0, last); }
    Result r = run({"dump", work("cut.mid").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"name\": \"Flute\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"name\": \"Cello\""), std::string::npos);
    EXPECT_EQ(r.err.rfind("songtool: warning: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("cut.mid\" is damaged"), std::string::npos) << r.err;

    r = run({"convert", work("cut.mid").string(), work("out.ond").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    // The whole file gives no warning.
    r = run({"dump", data("format1_meters.mid").string()});
    EXPECT_EQ(r.err, "");
}

// Over the file-size limit (ulimit -f) songtool is not ended by SIGXFSZ: the
// write fails, the reason goes to standard error and no file is left behind.
TEST_F(Songtool, ConvertOverTheFileSizeLimitFailsWithAMessage) {
    // Large enough that the limit leaves room for the message on standard error.
    const std::string notes = writeManyNotes(m_dir / "notes.mid");
    for (const char* name : {"out.ond", "out.mid"}) {
        Result r = run({"convert", notes, work(name).string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto size = fs::file_size(work(name));
        ASSERT_GT(size, 8192u);
        fs::remove(work(name));
        r = run({"convert", notes, work(name).string()}, {size / 2, ""});
        EXPECT_EQ(r.status, 1) << name << " (-1: ended by a signal)";
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(workFiles(), std::vector<std::string>{}) << name;
    }
}

// Standard output that cannot be written is a failure with a message, small
// description or large.
TEST_F(Songtool, DumpToAFullDeviceFailsWithAMessage) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* name : {"format2.mid", "format1_meters.mid"}) {
        Result r = run({"dump", data(name).string()}, {0, "/dev/full"});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << name << ": " << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
    // A description larger than any stdio buffer.
    const std::string big = writeManyNotes(m_dir / "big.mid");
    Result whole = run({"dump", big});
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_GT(whole.out.size(), 65536u);
    Result r = run({"dump", big}, {0, "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << r.err;
}

// A name leading to endless input is refused at once with its reason.
TEST_F(Songtool, EndlessInputIsRefused) {
    fs::create_symlink("/dev/zero", work("zero.mid"));
    ASSERT_EQ(::mkfifo(work("pipe.ond").c_str(), 0600), 0);
    Result r = run({"dump", work("zero.mid").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("device, not a regular file"), std::string::npos) << r.err;
    r = run({"convert", work("pipe.ond").string(), work("out.mid").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pipe, not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"pipe.ond", "zero.mid"}));
}

// The value after "Name:" in pdfinfo's report.
static std::string pdfField(const std::string& info, const std::string& name) {
    const size_t at = info.find(name + ":");
    if (at == std::string::npos) return {};
    const size_t start = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

// Every page of the laid-out song as one PDF, and as one SVG and one PNG file
// per page: the three agree on the page count and nothing else is left behind.
TEST_F(Songtool, ConvertDrawsEveryPageAsPdfSvgAndPng) {
    // 100 measures of 4/4.
    const std::string song = writeManyNotes(m_dir / "song.mid", 400);
    Result r = run({"convert", song, work("score.pdf").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadWholeFile(work("score.pdf")).substr(0, 5), "%PDF-");
    Result info = exec("pdfinfo", {work("score.pdf").string()});
    if (info.status == 127) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    ASSERT_EQ(info.status, 0) << info.err;
    const int pages = std::atoi(pdfField(info.out, "Pages").c_str());
    ASSERT_GE(pages, 1) << info.out;
    // The part's default paper.
    EXPECT_EQ(pdfField(info.out, "Page size").substr(0, 14), "612 x 792 pts ") << info.out;
    EXPECT_EQ(exec("pdftotext", {work("score.pdf").string(), work("score.txt").string()}).status, 0);
    fs::remove(work("score.txt"));

    r = run({"convert", "--dpi", "100", song, work("score.png").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"convert", song, work("score.svg").string()});
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<std::string> expected{"score.pdf"};
    for (int i = 1; i <= pages; ++i) {
        const std::string png = "score-" + std::to_string(i) + ".png";
        const std::string svg = "score-" + std::to_string(i) + ".svg";
        expected.push_back(png);
        expected.push_back(svg);
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(work(png).string()))) << png;
        // Letter paper at 100 dpi.
        EXPECT_NEAR(image.width(), 850, 1) << png;  // the page goes through logical units
        EXPECT_NEAR(image.height(), 1100, 1) << png;

        QFile file(QString::fromStdString(work(svg).string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << svg;
        QXmlStreamReader xml(&file);
        ASSERT_TRUE(xml.readNextStartElement()) << svg << ": " << xml.errorString().toStdString();
        EXPECT_EQ(xml.name().toString().toStdString(), "svg");
        while (!xml.atEnd()) xml.readNext();
        EXPECT_FALSE(xml.hasError()) << svg << ": " << xml.errorString().toStdString();
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(workFiles(), expected);
}

// The pages are laid out once, whatever they are drawn at: the same pages in
// the PDF and in images of every resolution, with the same systems on them.
// Staves carry names and texts (they take room at the left and above).
TEST_F(Songtool, PagesAndSystemsAgreeAtEveryResolution) {
    for (const std::string& song : {writeManyNotes(m_dir / "song.mid", 640), data("xf.mid").string()}) {
        const std::string name = fs::path(song).stem().string();
        Result r = run({"convert", song, work(name + ".pdf").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        Result info = exec("pdfinfo", {work(name + ".pdf").string()});
        if (info.status == 127) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
        const int pages = std::atoi(pdfField(info.out, "Pages").c_str());
        ASSERT_GE(pages, 1) << info.out;

        // Each page at 72 dpi is the reference the others are scaled to:
        // a system broken elsewhere moves every barline and note after it.
        std::vector<QImage> reference;
        for (const int dpi : {72, 100, 150, 300}) {
            const std::string stem = name + "-" + std::to_string(dpi);
            r = run({"convert", "--dpi", std::to_string(dpi), song, work(stem + ".png").string()});
            ASSERT_EQ(r.status, 0) << r.err;
            int count = 0;
            while (fs::exists(work(stem + "-" + std::to_string(count + 1) + ".png"))) ++count;
            EXPECT_EQ(count, pages) << name << " at " << dpi << " dpi";
            for (int i = 0; i < std::min(count, pages); ++i) {
                QImage image;
                ASSERT_TRUE(
                    image.load(QString::fromStdString(work(stem + "-" + std::to_string(i + 1) + ".png").string())));
                image = image.convertToFormat(QImage::Format_Grayscale8);
                if (dpi == 72) {
                    reference.push_back(image);
                    continue;
                }
                // Compared at a tenth of an inch a cell, where thin lines and
                // antialiasing no longer count.
                const QSize cells(reference.at(size_t(i)).width() / 7, reference.at(size_t(i)).height() / 7);
                const QImage ref = reference.at(size_t(i)).scaled(cells, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation);
                image = image.scaled(cells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                long differing = 0, inked = 0;
                for (int y = 0; y < ref.height(); ++y)
                    for (int x = 0; x < ref.width(); ++x) {
                        const int a = ref.pixelColor(x, y).value(), b = image.pixelColor(x, y).value();
                        inked += a < 224;
                        differing += std::abs(a - b) > 64;
                    }
                EXPECT_GT(inked, 0);
                EXPECT_LT(differing, inked / 20) << name << " page " << i + 1 << " at " << dpi << " dpi";
            }
        }
    }
}

TEST_F(Songtool, PageOutputsRefuseBadArgumentsAndLeaveNothingOnFailure) {
    const std::string song = data("format1_meters.mid").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", "--dpi", "0", song, work("a.png").string()},
          {"convert", "--dpi", "601", song, work("a.png").string()},
          {"convert", "--dpi", "ten", song, work("a.png").string()},
          {"convert", song, work("a.png").string(), "--dpi"}}) {
        Result r = run(args);
        EXPECT_EQ(r.status, 1) << args[2];
        EXPECT_NE(r.err.find("--dpi needs a whole number from 10 to 600"), std::string::npos) << r.err;
    }
    Result r = run({"convert", song, work("a.jpg").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown kind of file to write (expected .mid, .midi, .ond, .pdf, .svg or .png)"),
              std::string::npos)
        << r.err;
    // An input that cannot be read and a folder that cannot be written.
    r = run({"convert", data("bad_html.mid").string(), work("a.pdf").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing MThd chunk id"), std::string::npos) << r.err;
    for (const char* name : {"a.pdf", "a.svg", "a.png"}) {
        r = run({"convert", song, (m_dir / "no such folder" / name).string()});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("no such folder"), std::string::npos) << r.err;
    }
    EXPECT_EQ(workFiles(), std::vector<std::string>{});

    // A small song still gives a page, with its resolution honoured.
    r = run({"convert", "--dpi", "50", song, work("small.png").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    QImage image(QString::fromStdString(work("small-1.png").string()));
    EXPECT_NEAR(image.width(), 425, 1);
    // A black-and-white page is stored as gray pixels, with its resolution.
    EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
    EXPECT_NEAR(image.dotsPerMeterX(), 50 / 0.0254, 1);
    EXPECT_NEAR(image.dotsPerMeterY(), 50 / 0.0254, 1);
}

// Under cron or sudo there is no runtime folder: the tool still says nothing
// but its own messages.
TEST_F(Songtool, PageOutputsSpeakOnlyForThemselves) {
    const std::string song = data("format1_meters.mid").string();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = runtime ? runtime : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    Result pdf = run({"convert", song, work("a.pdf").string()});
    Result png = run({"convert", "--dpi", "20", song, work("a.png").string()});
    if (runtime) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_EQ(pdf.status, 0);
    EXPECT_EQ(pdf.err, "");
    EXPECT_EQ(png.status, 0);
    EXPECT_EQ(png.err, "");
}

// A page set that fails part-way leaves the old pages as they were, and an
// output that is not a regular file (a device, a FIFO) is never replaced.
TEST_F(Songtool, FailedPageSetsAndOddTargetsLeaveTheOldFiles) {
    const std::string song = writeManyNotes(m_dir / "song.mid", 1200);
    for (int i : {1, 2, 4}) std::ofstream(work("out-" + std::to_string(i) + ".png")) << "old";
    fs::create_directory(work("out-3.png"));
    Result r = run({"convert", "--dpi", "10", song, work("out.png").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out-3.png"), std::string::npos) << r.err;
    for (int i : {1, 2, 4}) EXPECT_TRUE(ReadWholeFile(work("out-" + std::to_string(i) + ".png")) == "old") << i;
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"out-1.png", "out-2.png", "out-3.png", "out-4.png"}));

    ASSERT_EQ(::mkfifo(work("pipe.mid").c_str(), 0600), 0);
    fs::create_symlink(work("pipe.mid"), work("out.pdf"));
    fs::create_symlink("/dev/null", work("out.xml"));
    for (const char* name : {"out.pdf", "out.xml", "pipe.mid"}) {
        r = run({"convert", song, work(name).string()});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_fifo(work("pipe.mid")));
}

// A lyric may carry any byte; the SVG page stays well-formed XML.
TEST_F(Songtool, SvgPagesStayWellFormedWhateverTheLyrics) {
    const auto be32 = [](size_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; };
    std::string track;
    for (char control : {'\x01', '\x0b', '\x1f', '\x7f'}) {
        const std::string lyric = std::string(1, control) + "A\x0b" + "B";
        track += std::string{0x00, char(0xFF), 0x05, char(lyric.size())} + lyric;
        track += std::string{0x00, char(0x90), 60, 0x50, 0x60, char(0x80), 60, 0x00};
    }
    track += std::string{0x00, char(0xFF), 0x2F, 0x00};
    std::ofstream(m_dir / "lyric.mid", std::ios::binary)
        << "MThd" << be32(6) << std::string{0, 0, 0, 1, 0, 0x60} << "MTrk" << be32(track.size()) << track;
    Result r = run({"convert", (m_dir / "lyric.mid").string(), work("lyric.svg").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    QFile file(QString::fromStdString(work("lyric-1.svg").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    bool sawLyric = false;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::Characters && xml.text().contains(u"AB")) sawLyric = true;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(sawLyric);
}

// Staves far past what one page holds still get bands of their own that the
// layout's arithmetic can hold, and every one is drawn: the system goes on
// over as many pages as it needs.
TEST_F(Songtool, ASystemOfHundredsOfStavesIsLaidOut) {
    const auto be32 = [](size_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; };
    const int tracks = 230;
    std::string file = "MThd" + be32(6) + std::string{0, 1, char(tracks >> 8), char(tracks & 0xFF), 0, 0x60};
    for (int t = 0; t < tracks; ++t) {
        const char channel = char(t % 16 == 9 ? 0 : t % 16);
        const std::string track{0x00, char(0x90 | channel), 60,   0x50, 0x60, char(0x80 | channel), 60, 0x00,
                                0x00, char(0xFF),           0x2F, 0x00};
        file += "MTrk" + be32(track.size()) + track;
    }
    std::ofstream(m_dir / "many.mid", std::ios::binary) << file;
    Result r = run({"convert", (m_dir / "many.mid").string(), work("many.pdf").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Result info = exec("pdfinfo", {work("many.pdf").string()});
    if (info.status == 127) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    // Fewer than 30 staves fit a letter page.
    EXPECT_GE(std::atoi(pdfField(info.out, "Pages").c_str()), 230 / 30) << info.out;
    // Every staff carries its name onto its page.
    ASSERT_EQ(exec("pdftotext", {work("many.pdf").string(), work("many.txt").string()}).status, 0);
    const std::string text = ReadWholeFile(work("many.txt"));
    size_t names = 0;
    for (size_t at = text.find("Piano"); at != std::string::npos; at = text.find("Piano", at + 1)) ++names;
    EXPECT_EQ(names, size_t(tracks)) << text.substr(0, 400);
}

// A short file of many one-note tracks and one note far off: every track
// would be written out to the far note. A small file must not cost gigabytes:
// within the limit it is read in little memory, past it refused by name.
TEST_F(Songtool, ManyTracksWithAFarNoteFitInLittleMemoryOrAreRefused) {
    const auto be32 = [](size_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; };
    const auto write = [&](const fs::path& path, int tracks, int farMeasure) {
        std::string file = "MThd" + be32(6) + std::string{0, 1, char(tracks >> 8), char(tracks & 0xFF), 0, 0x60};
        for (int t = 0; t < tracks; ++t) {
            const char channel = char(t % 16 == 9 ? 0 : t % 16);
            // The last track's note starts farMeasure 4/4 measures in (a variable-length delta).
            std::string delta{0};
            if (t == tracks - 1 && farMeasure > 0) {
                std::uint32_t ticks = std::uint32_t(farMeasure) * 4 * 0x60;
                delta = std::string(1, char(ticks & 0x7F));
                for (ticks >>= 7; ticks; ticks >>= 7) delta.insert(delta.begin(), char(0x80 | (ticks & 0x7F)));
            }
            const std::string track = delta + std::string{char(0x90 | channel), 60,   0x50, 0x60,
                                                          char(0x80 | channel), 60,   0x00, 0x00,
                                                          char(0xFF),           0x2F, 0x00};
            file += "MTrk" + be32(track.size()) + track;
        }
        std::ofstream(path, std::ios::binary) << file;
        return path.string();
    };
    RunOptions limited;
    limited.addressSpaceLimit = rlim_t(1) << 30;

    const std::string far = write(m_dir / "far.mid", 64, 20000);
    for (const char* command : {"dump", "convert"}) {
        std::vector<std::string> args{command, far};
        if (std::string(command) == "convert") args.push_back(work("far.pdf").string());
        Result r = run(args, limited);
        EXPECT_EQ(r.status, 1) << command << ": " << r.err;
        EXPECT_NE(r.err.find("The song is too large: 64 tracks of 2000"), std::string::npos)
            << command << ": " << r.err;
        EXPECT_NE(r.err.find("at most 500000 measures in all tracks together are allowed."), std::string::npos)
            << command << ": " << r.err;
    }
    EXPECT_TRUE(workFiles().empty());

    // Within the limit: read, transcribed and dumped.
    Result r = run({"dump", write(m_dir / "near.mid", 40, 200)}, limited);
    EXPECT_EQ(r.status, 0) << r.err;

    // As many one-note tracks as a MIDI file can hold: more staves than any
    // score, refused by name while the file is read, before it costs anything.
    const std::string most = write(m_dir / "most.mid", 65535, 0);
    for (const char* command : {"dump", "convert"}) {
        std::vector<std::string> args{command, most};
        if (std::string(command) == "convert") args.push_back(work("most.pdf").string());
        r = run(args, limited);
        EXPECT_EQ(r.status, 1) << command << ": " << r.err;
        EXPECT_EQ(r.err,
                  "songtool: " + most + ": The MIDI file has more than 1024 tracks; at most 1024 tracks can be read.\n")
            << command;
    }
    EXPECT_TRUE(workFiles().empty());
}

TEST_F(Songtool, HelpDescribesThePageOutputs) {
    Result r = run({"--help"});
    EXPECT_NE(r.out.find("songtool convert [--dpi N] IN OUT"), std::string::npos);
    EXPECT_NE(r.out.find(".pdf, .svg, .png"), std::string::npos);
    EXPECT_NE(r.out.find("out-1.png"), std::string::npos);
}

// A format-1 file: a conductor chunk (tempo 500000, 4/4) and one track named
// "Piano" (program 0, channel 0 unless given) of (pitch, onset, release) notes.
// `head` goes into the track at tick 0.
std::string writeNotes(const fs::path& path, const std::vector<std::array<int, 3>>& notes, int channel = 0,
                       const std::string& head = "") {
    const auto be32 = [](size_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; };
    const auto varlen = [](std::uint32_t n) {
        std::string out(1, char(n & 0x7F));
        while (n >>= 7) out.insert(out.begin(), char(0x80 | (n & 0x7F)));
        return out;
    };
    std::string conductor = std::string{0x00, char(0xFF), 0x51, 0x03, 0x07, char(0xA1), 0x20} +
                            std::string{0x00, char(0xFF), 0x58, 0x04, 0x04, 0x02, 0x18, 0x08} +
                            std::string{0x00, char(0xFF), 0x2F, 0x00};
    std::vector<std::pair<int, std::string>> events;
    for (const auto& n : notes) {
        events.emplace_back(n[1], std::string{char(0x90 | channel), char(n[0]), 0x50});
        events.emplace_back(n[2], std::string{char(0x80 | channel), char(n[0]), 0x00});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string track = std::string{0x00, char(0xFF), 0x03, 0x05} + "Piano" +
                        std::string{0x00, char(0xC0 | channel), 0x00} + head;
    int last = 0;
    for (const auto& [tick, bytes] : events) {
        track += varlen(std::uint32_t(tick - last)) + bytes;
        last = tick;
    }
    track += std::string{0x00, char(0xFF), 0x2F, 0x00};
    std::ofstream file(path, std::ios::binary);
    file << "MThd" << be32(6) << std::string{0, 1, 0, 2, 0x01, char(0xE0)} << "MTrk" << be32(conductor.size())
         << conductor << "MTrk" << be32(track.size()) << track;
    return path.string();
}

// Ticks of a written value ("1/8"), with its dots and tuplet ("3:2"); the
// rest of an empty measure fills it.
long ticksOf(const QJsonObject& e, long measureLength) {
    if (e["measureRest"].toBool()) return measureLength;
    const QStringList value = e["value"].toString().split('/');
    long ticks = 1920 * value[0].toLong() / value[1].toLong();
    long add = ticks;
    for (int d = 0; d < e["dots"].toInt(); ++d) ticks += (add /= 2);
    if (e.contains("tuplet")) {
        const QStringList t = e["tuplet"].toString().split(':');
        ticks = ticks * t[1].toLong() / t[0].toLong();
    }
    return ticks;
}

long meterTicks(const QString& meter) {
    const QStringList parts = meter.split('/');
    long beats = 0;
    for (const QString& n : parts[0].split('+')) beats += n.toLong();
    return beats * 1920 / parts[1].toLong();
}

// Each voice of each written measure is filled exactly, one value after the
// other: the single voice with the upper voice, and with the lower voice.
void expectVoicesFillMeasures(const QJsonDocument& doc, const std::string& what) {
    int measures = 0;
    for (const QJsonValue& group : doc.object()["written"].toArray())
        for (const QJsonValue& staff : group.toObject()["staves"].toArray()) {
            // A staff the part hides is listed without its written events.
            if (!staff.toObject()["shown"].toBool(true)) continue;
            for (const QJsonValue& mv : staff.toObject()["measures"].toArray()) {
                const QJsonObject m = mv.toObject();
                const long length = meterTicks(m["meter"].toString());
                ++measures;
                for (int split : {1, 2}) {
                    long at = 0;
                    for (const QJsonValue& ev : m["events"].toArray()) {
                        const QJsonObject e = ev.toObject();
                        const int voice = e["voice"].toInt();
                        if (voice != 0 && voice != split) continue;
                        EXPECT_EQ(e["at"].toInt(), at) << what << " measure " << m["measure"].toInt();
                        at = e["at"].toInt() + ticksOf(e, length);
                    }
                    EXPECT_EQ(at, length) << what << " measure " << m["measure"].toInt() << " voice " << split;
                }
            }
        }
    EXPECT_GT(measures, 0) << what;
}

QJsonDocument parse(const std::string& text) {
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc;
}

TEST_F(Songtool, EveryDataFileTranscribesAndItsVoicesFillTheirMeasures) {
    int read = 0;
    for (const auto& e : fs::directory_iterator(KE_TEST_DATA_DIR)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".mid" && ext != ".kar" && ext != ".rmi") continue;
        Result r = run({"dump", e.path().string()});
        // The damaged files are refused with a message, as they were before.
        if (r.status != 0) {
            EXPECT_NE(r.err, "") << e.path();
            continue;
        }
        ++read;
        expectVoicesFillMeasures(parse(r.out), e.path().filename().string());
    }
    EXPECT_GT(read, 10);
}

TEST_F(Songtool, DumpShowsTheWrittenScore) {
    // A slightly late melody, a triplet, then a two-hand bar.
    // clang-format off
    const std::string song = writeNotes(work("melody.mid"), {{60, 12, 440}, {62, 495, 930}, {64, 970, 1400},
                                                             {65, 1460, 1900}, {60, 1920, 2220}, {62, 2240, 2390},
                                                             {64, 2400, 2870}, {65, 2880, 3830}});
    // clang-format on
    Result r = run({"dump", song, "--hands", "off"});
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonDocument doc = parse(r.out);
    expectVoicesFillMeasures(doc, "melody");
    const QJsonObject staff = doc.object()["written"].toArray()[0].toObject()["staves"].toArray()[0].toObject();
    EXPECT_EQ(staff["name"].toString(), "Piano");
    const QJsonArray measures = staff["measures"].toArray();
    const QJsonObject first = measures[0].toObject();
    EXPECT_EQ(first["clef"].toString(), "treble");
    EXPECT_EQ(first["key"].toInt(), 0);
    const QJsonArray events = first["events"].toArray();
    ASSERT_EQ(events.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject e = events[i].toObject();
        EXPECT_EQ(e["at"].toInt(), 480 * i);
        EXPECT_EQ(e["value"].toString(), "1/4");
        EXPECT_EQ(e["dots"].toInt(), 0);
    }
    const QJsonObject c = events[0].toObject()["notes"].toArray()[0].toObject();
    EXPECT_EQ(c["name"].toString(), "C4");
    EXPECT_EQ(c["accidental"].toString(), "");
    EXPECT_FALSE(c["tieIn"].toBool());
    // A triplet quarter and eighth; the quarters after them share no beam.
    const QJsonArray second = measures[1].toObject()["events"].toArray();
    const QJsonObject t0 = second[0].toObject(), t1 = second[1].toObject();
    EXPECT_EQ(t0["value"].toString(), "1/4");
    EXPECT_EQ(t0["tuplet"].toString(), "3:2");
    EXPECT_EQ(t1["at"].toInt(), 320);
    EXPECT_EQ(t1["tuplet"].toString(), "3:2");
    EXPECT_EQ(t1["value"].toString(), "1/8");
    EXPECT_EQ(second[2].toObject()["beam"].toInt(), -1);

    // Swing writes the same figure as plain eighths; a fixed key is every measure's.
    r = run({"dump", "--style", "Swing", "--key", "-2", song});
    ASSERT_EQ(r.status, 0) << r.err;
    doc = parse(r.out);
    const QJsonArray swing =
        doc.object()["written"].toArray()[0].toObject()["staves"].toArray()[0].toObject()["measures"].toArray();
    EXPECT_EQ(swing[1].toObject()["events"].toArray()[1].toObject()["at"].toInt(), 240);
    EXPECT_FALSE(swing[1].toObject()["events"].toArray()[1].toObject().contains("tuplet"));
    EXPECT_EQ(swing[1].toObject()["key"].toInt(), -2);
    EXPECT_EQ(doc.object()["keys"].toArray()[0].toArray()[1].toInt(), -2);
}

TEST_F(Songtool, AFixedKeyOverridesTheFilesKeyEvents) {
    // The file says one flat; --key says three sharps, and its help says that wins.
    const std::string song = std::string(KE_TEST_DATA_DIR) + "/format0_lyrics.mid";
    for (const char* key : {"3", "0"}) {
        const Result r = run({"dump", "--key", key, song});
        ASSERT_EQ(r.status, 0) << r.err;
        int measures = 0;
        for (const QJsonValue staff : parse(r.out).object()["written"].toArray()[0].toObject()["staves"].toArray())
            for (const QJsonValue m : staff.toObject()["measures"].toArray()) {
                EXPECT_EQ(m.toObject()["key"].toInt(), std::atoi(key)) << key;
                ++measures;
            }
        EXPECT_GT(measures, 0);
    }
}

TEST_F(Songtool, DumpNamesDrumNotesByTheirPlaceOnThePercussionStaff) {
    // Bass drum, snare and closed hi-hat on the drum channel.
    const std::string song = writeNotes(work("drums.mid"), {{36, 0, 470}, {42, 0, 230}, {38, 480, 950}, {42, 480, 710}},
                                        9);
    Result r = run({"dump", song});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject first = parse(r.out)
                                  .object()["written"]
                                  .toArray()[0]
                                  .toObject()["staves"]
                                  .toArray()[0]
                                  .toObject()["measures"]
                                  .toArray()[0]
                                  .toObject();
    EXPECT_EQ(first["clef"].toString(), "percussion");
    std::map<int, std::string> names;
    for (const QJsonValue& e : first["events"].toArray())
        for (const QJsonValue& n : e.toObject()["notes"].toArray()) {
            const QJsonObject note = n.toObject();
            names[note["pitch"].toInt()] = note["name"].toString().toStdString();
            EXPECT_EQ(note["accidental"].toString(), "") << note["pitch"].toInt();
        }
    EXPECT_EQ(names, (std::map<int, std::string>{{36, "F4"}, {38, "C5"}, {42, "G5"}}));
}

TEST_F(Songtool, DumpListsTheChordNames) {
    // An XF chord, A minor seventh, at the start.
    const std::string xf{0x00, char(0xFF), 0x7F, 0x07, 0x43, 0x7B, 0x01, 0x36, 0x0A, 0x7F, 0x00};
    const std::string song = writeNotes(work("chords.mid"), {{57, 0, 1900}, {60, 0, 1900}, {64, 0, 1900}}, 0, xf);
    Result r = run({"dump", song});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonArray names = parse(r.out).object()["chordNames"].toArray();
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0].toArray()[0].toInt(), 0);
    // In the song's display style; its options are all 0, which spell minor "min".
    EXPECT_EQ(names[0].toArray()[1].toString(), "Amin7");
}

TEST_F(Songtool, KeyboardTracksSplitIntoHands) {
    // clang-format off
    const std::string song = writeNotes(work("piano.mid"),
                                        {{72, 0, 470}, {48, 0, 950}, {74, 480, 950}, {76, 960, 1430},
                                         {43, 960, 1900}, {77, 1440, 1900}, {79, 1920, 2390}, {36, 1920, 3800},
                                         {77, 2400, 2870}, {76, 2880, 3350}, {74, 3360, 3830}});
    // clang-format on
    Result r = run({"dump", song});
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonDocument doc = parse(r.out);
    const QJsonObject group = doc.object()["written"].toArray()[0].toObject();
    EXPECT_EQ(group["track"].toString(), "Piano");
    const QJsonArray staves = group["staves"].toArray();
    ASSERT_EQ(staves.size(), 2);
    EXPECT_EQ(staves[0].toObject()["name"].toString(), "Piano RH");
    EXPECT_EQ(staves[1].toObject()["name"].toString(), "Piano LH");
    EXPECT_EQ(staves[0].toObject()["measures"].toArray()[0].toObject()["clef"].toString(), "treble");
    EXPECT_EQ(staves[1].toObject()["measures"].toArray()[0].toObject()["clef"].toString(), "bass");
    expectVoicesFillMeasures(doc, "piano");

    r = run({"dump", song, "--hands", "off"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parse(r.out).object()["written"].toArray()[0].toObject()["staves"].toArray().size(), 1);

    // Malformed options are refused.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"dump", "--style", "swing", song}, "--style"},
        {{"dump", "--shortest", "32", song}, "--shortest"},
        {{"dump", "--hands", "yes", song}, "--hands"},
        {{"dump", "--key", "8", song}, "--key"},
        {{"dump", song, "--key"}, "--key"}};
    for (const auto& [args, option] : bad) {
        r = run(args);
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_NE(r.err.find(option + " needs"), std::string::npos) << r.err;
    }
}

TEST_F(Songtool, ConvertDrawsTheTranscribedScore) {
    const std::string song = writeNotes(work("piano.mid"), {{72, 0, 470}, {48, 0, 950}, {74, 480, 950}});
    Result r = run({"convert", song, work("piano.pdf").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadWholeFile(work("piano.pdf")).substr(0, 5), "%PDF-");
    // The song file keeps the written score.
    r = run({"convert", song, work("piano.ond").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    Result fromSong = run({"dump", work("piano.ond").string()});
    ASSERT_EQ(fromSong.status, 0) << fromSong.err;
    EXPECT_EQ(fromSong.out, run({"dump", song}).out);
}

// Every track of an imported song gets its own five lines, stacked apart,
// even while its measures are still bare.
TEST_F(Songtool, ConvertStacksAStaffPerTrack) {
    Result r = run({"convert", "--dpi", "80", data("format0_channels.mid").string(), work("parts.png").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    QImage image(QString::fromStdString(work("parts-1.png").string()));
    ASSERT_FALSE(image.isNull());
    image = image.convertToFormat(QImage::Format_Grayscale8);
    // A staff line is a row dark over a long stretch; neighbouring dark rows are one line.
    std::vector<int> lines;
    bool previousDark = false;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        // The longest unbroken stretch: heads in a row are not a line.
        int dark = 0;
        for (int x = 0, run = 0; x < image.width(); ++x) {
            run = row[x] < 128 ? run + 1 : 0;
            dark = std::max(dark, run);
        }
        if (dark >= 60 && !previousDark) lines.push_back(y);
        previousDark = dark >= 60;
    }
    // Three tracks (treble, bass, percussion): three staves of five lines.
    ASSERT_EQ(lines.size(), 15u);
    for (size_t staff = 1; staff < 3; ++staff)
        EXPECT_GT(lines[staff * 5] - lines[staff * 5 - 1], 3 * (lines[4] - lines[0]) / 4) << "staff " << staff;
}

}  // namespace songtool_test
