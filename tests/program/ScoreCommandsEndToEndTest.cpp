// The score view's commands as a user meets them in the real program under
// an X server: typed codes and their dialogs answered by keys, a staff's
// margin button clicked, P held over a click, Ctrl+S, Ctrl+P. What they did
// is read back from outside: the geometry the program writes after each
// repaint, songtool's dump of the saved song, the loopback MIDI log and the
// printed PDF. The pictures of each case are kept in CANTRIX_E2E_PICTURES
// when it names a folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "../view/EndToEndSession.h"

namespace CX {
namespace {

// ---- the song: a melody, an unsplit piano and a bass, 24 measures of 4/4 ----

constexpr int kMeasures = 24;
constexpr int kQuarter = 480;
constexpr int kMeasureTicks = 4 * kQuarter;

int DiatonicPitch(int degree, int base) {
    static const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    return base + 12 * (degree / 7) + scale[degree % 7];
}
// A rising arpeggio on the measure's scale degree: each measure's first
// note tells the first eight measures apart.
int MelodyPitch(int measure, int beat) { return DiatonicPitch(measure % 7 + 2 * beat + (beat == 3 ? 1 : 0), 60); }
int BassPitch(int measure) { return DiatonicPitch(measure % 7, 48) - (measure % 7 >= 3 ? 12 : 0); }

QByteArray Vlq(quint32 n) {
    QByteArray out(1, char(n & 0x7F));
    for (n >>= 7; n; n >>= 7) out.prepend(char((n & 0x7F) | 0x80));
    return out;
}

struct SEvent {
    quint32 tick;
    QByteArray bytes;
};

QByteArray Track(std::vector<SEvent> events) {
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) { return a.tick < b.tick; });
    QByteArray data;
    quint32 at = 0;
    for (const SEvent& e : events) {
        data += Vlq(e.tick - at) + e.bytes;
        at = e.tick;
    }
    data += QByteArray("\x00\xFF\x2F\x00", 4);
    QByteArray chunk("MTrk");
    for (int shift : {24, 16, 8, 0}) chunk += char((data.size() >> shift) & 0xFF);
    return chunk + data;
}

QByteArray Name(const QByteArray& text) { return QByteArray("\xFF\x03", 2) + Vlq(quint32(text.size())) + text; }

void Note(std::vector<SEvent>& events, int channel, quint32 tick, quint32 length, int pitch) {
    events.push_back({tick, QByteArray(1, char(0x90 | channel)) + char(pitch) + char(80)});
    events.push_back({tick + length, QByteArray(1, char(0x80 | channel)) + char(pitch) + char(0)});
}

QByteArray ThreeStaffSong() {
    std::vector<SEvent> conductor{{0, QByteArray("\xFF\x51\x03\x07\xA1\x20", 6)},
                                  {0, QByteArray("\xFF\x58\x04\x04\x02\x18\x08", 7)}};
    std::vector<SEvent> melody{{0, Name("Melody")}, {0, QByteArray("\xC0\x00", 2)}};
    std::vector<SEvent> piano{{0, Name("Piano")}, {0, QByteArray("\xC1\x00", 2)}};
    std::vector<SEvent> bass{{0, Name("Bass")}, {0, QByteArray("\xC2\x20", 2)}};
    for (int m = 0; m < kMeasures; ++m) {
        const quint32 start = quint32(m * kMeasureTicks);
        for (int beat = 0; beat < 4; ++beat)
            Note(melody, 0, start + quint32(beat * kQuarter), kQuarter - 20, MelodyPitch(m, beat));
        // Both hands on one staff: the right hand's chords over the left's fifths.
        for (int half = 0; half < 2; ++half) {
            const quint32 at = start + quint32(half * 2 * kQuarter);
            for (int pitch : {64, 67, 72}) Note(piano, 1, at, 2 * kQuarter - 20, pitch);
            Note(piano, 1, at, 2 * kQuarter - 20, half ? 43 : 36);
        }
        Note(bass, 2, start, kMeasureTicks - 20, BassPitch(m));
    }
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01\x00\x04\x01\xE0", 14);
    for (auto* t : {&conductor, &melody, &piano, &bass}) file += Track(*t);
    return file;
}

// ---- what the program reports ----

// The program's geometry file: staff measures and note heads of the shown
// page, in screen pixels; tracks by their index in the song.
struct SGeometry {
    struct SMeasure {
        int track = 0;
        long measure = 0;
        QRect rect;
        int topLine = 0, bottomLine = 0;
    };
    struct SNote {
        int track = 0;
        long measure = 0, ticks = 0;
        int pitch = 0;
        QPoint at;  // the head's centre
    };
    QRect view;
    std::vector<SMeasure> measures;
    std::vector<SNote> notes;

    static SGeometry Read(const QString& path) {
        SGeometry g;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return g;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QList<QByteArray> f = raw.trimmed().split(' ');
            auto n = [&f](int i) { return i < f.size() ? f[i].toInt() : 0; };
            if (f[0] == "view") g.view = QRect(n(1), n(2), n(3), n(4));
            if (f[0] == "measure") g.measures.push_back({n(1), n(2), QRect(n(3), n(4), n(5), n(6)), n(7), n(8)});
            if (f[0] == "note") g.notes.push_back({n(1), n(2), n(3), n(4), QPoint(n(5), n(6))});
        }
        return g;
    }
    std::set<int> StaffTracks() const {
        std::set<int> tracks;
        for (const SMeasure& m : measures) tracks.insert(m.track);
        return tracks;
    }
    std::set<int> NoteTracks() const {
        std::set<int> tracks;
        for (const SNote& n : notes) tracks.insert(n.track);
        return tracks;
    }
    // Every staff on the page shows notes: each measure of this song has some.
    bool EveryStaffHasNotes(size_t staves) const {
        return StaffTracks().size() == staves && NoteTracks() == StaffTracks();
    }
    const SNote* Note(int track, long measure, long ticks) const {
        for (const SNote& n : notes)
            if (n.track == track && n.measure == measure && n.ticks == ticks) return &n;
        return nullptr;
    }
    const SMeasure* Measure(int track, long measure) const {
        for (const SMeasure& m : measures)
            if (m.track == track && m.measure == measure) return &m;
        return nullptr;
    }
};

QString Describe(const SGeometry& g) {
    QString text = QStringLiteral("staves of tracks");
    for (int t : g.StaffTracks()) text += QStringLiteral(" %1").arg(t);
    text += QStringLiteral(", notes on tracks");
    for (int t : g.NoteTracks()) text += QStringLiteral(" %1").arg(t);
    return text;
}

// songtool's dump of a saved song: each track's name and notes ([tick, pitch, ...]).
struct SDump {
    struct STrack {
        QString name;
        std::vector<std::pair<int, int>> notes;  // tick, pitch
    };
    std::vector<STrack> tracks;
    int measures = 0;
    QString error;

    static SDump Of(const QString& songtool, const QString& file) {
        SDump d;
        const QString text = CEndToEndSession::SongToolDump(songtool, file);
        const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
        if (!json.isObject()) {
            d.error = text.left(300);
            return d;
        }
        for (const QJsonValue& t : json.object().value("tracks").toArray()) {
            STrack track{t.toObject().value("name").toString(), {}};
            for (const QJsonValue& n : t.toObject().value("notes").toArray())
                track.notes.emplace_back(n.toArray().at(0).toInt(), n.toArray().at(1).toInt());
            d.tracks.push_back(track);
        }
        d.measures = int(json.object().value("measures").toArray().size());
        return d;
    }
    QStringList Names() const {
        QStringList names;
        for (const STrack& t : tracks) names << t.name;
        return names;
    }
    const STrack* Named(const QString& name) const {
        for (const STrack& t : tracks)
            if (t.name == name) return &t;
        return nullptr;
    }
};

void Keep(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("CANTRIX_E2E_PICTURES");
    if (folder.isEmpty() || picture.isNull()) return;
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The file written and no longer growing.
bool WaitForFile(const QString& path, int timeoutMs = 30000) {
    qint64 last = -1;
    for (int waited = 0; waited < timeoutMs; waited += 200) {
        const qint64 size = QFileInfo(path).size();
        if (size > 0 && size == last) return true;
        last = size;
        QThread::msleep(200);
    }
    return false;
}

// ---- one run: the program on the song, ready for the case's keys ----

class CRun {
public:
    CRun() : geometryPath(session.TempPath(QStringLiteral("geometry.txt"))) {
        session.SetVariable(QStringLiteral("CANTRIX_TEST_GEOMETRY"), geometryPath);
    }

    // Skips (nothing to run) or fails (the song not shown); check with
    // ASSERT_NO_FATAL_FAILURE and IsSkipped().
    void Open(const QString& caseName) {
        name = caseName;
        if (const QString why = CEndToEndSession::FindProgramAndSongTool(cantrix, songtool); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();
        midi = session.TempPath(QStringLiteral("song.mid"));
        saved = session.TempPath(QStringLiteral("song.ond"));
        QFile out(midi);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ThreeStaffSong());
        out.close();
        ASSERT_NO_FATAL_FAILURE(StartOn(midi));
    }

    void StartOn(const QString& file) {
        QFile::remove(geometryPath);
        ASSERT_TRUE(session.Start(cantrix, file)) << session.Error().toStdString();
        // A piano staff played with both hands is offered a split on import:
        // declined, so that the commands meet the song as written.
        if (file.endsWith(QLatin1String(".mid"))) {
            const QString offer = QStringLiteral("Recommended corrections");
            ASSERT_FALSE(session.WaitForWindow(offer).isEmpty()) << "the import offered no corrections";
            ASSERT_TRUE(session.Keys({"Escape"}, offer));
            ASSERT_TRUE(session.WaitForWindowGone(offer));
        }
        shown = WaitFor(
            [](const SGeometry& g) { return g.EveryStaffHasNotes(g.StaffTracks().size()) && !g.notes.empty(); });
        ASSERT_FALSE(shown.notes.empty()) << "no notes shown";
    }

    SGeometry WaitFor(const std::function<bool(const SGeometry&)>& ready, int timeoutMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        SGeometry g;
        do {
            g = SGeometry::Read(geometryPath);
            if (ready(g)) return g;
            QThread::msleep(100);
        } while (clock.elapsed() < timeoutMs);
        return g;
    }

    // A dialog the case's keys opened, answered step by step: key names
    // pressed in turn ("Tab ctrl+a"), or a text typed ("=4"); then Return.
    void Answer(const QString& title, const QStringList& steps) {
        ASSERT_FALSE(session.WaitForWindow(title).isEmpty()) << "no dialog \"" << title.toStdString() << "\"";
        QThread::msleep(300);
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1Char('=')))
                ASSERT_TRUE(session.Type(step.mid(1), title)) << step.toStdString();
            else
                ASSERT_TRUE(session.Keys(step.split(QLatin1Char(' ')), title)) << step.toStdString();
        }
        Picture(QStringLiteral("dialog"));
        ASSERT_TRUE(session.Keys({"Return"}, title));
        ASSERT_TRUE(session.WaitForWindowGone(title)) << title.toStdString() << " stayed open";
    }

    void Picture(const QString& step) { Keep(session.SettledPicture(), name + QLatin1Char('-') + step); }

    // Ctrl+S writes the song file beside the MIDI file.
    bool SaveByKeys() {
        QFile::remove(saved);
        return session.Keys({"ctrl+s"}) && WaitForFile(saved, 30000);
    }

    std::vector<CEndToEndSession::SSentMidi> NoteOnsSince(size_t from, int channel) const {
        std::vector<CEndToEndSession::SSentMidi> ons;
        const auto sent = session.SentMidi();
        for (size_t i = from; i < sent.size(); ++i)
            if (sent[i].IsNoteOn() && (sent[i].status & 0x0f) == channel) ons.push_back(sent[i]);
        return ons;
    }

    CEndToEndSession session;
    QString geometryPath, name, cantrix, songtool, midi, saved;
    SGeometry shown;  // once the song first showed
};

// The fourth margin button ("select the whole staff") at the left of the
// track's staff in the top system, found in the picture: the four buttons
// are the grey boxes of one row between the view's edge and the staff.
QPoint SelectButtonOf(CRun& run, int track) {
    const SGeometry g = SGeometry::Read(run.geometryPath);
    const SGeometry::SMeasure* first = nullptr;
    for (const SGeometry::SMeasure& m : g.measures)
        if (m.track == track && (!first || m.rect.top() < first->rect.top() ||
                                 (m.rect.top() == first->rect.top() && m.measure < first->measure)))
            first = &m;
    const QImage picture = run.session.SettledPicture();
    if (!first || picture.isNull()) return {};
    // The server has no window manager: the main window sits at the screen's origin.
    const int y = first->topLine + 4;
    if (y < 0 || y >= picture.height()) return {};
    std::vector<std::pair<int, int>> boxes;  // first and last x of each grey run
    int start = -1;
    for (int x = std::max(0, g.view.left()); x <= std::min(first->rect.left(), picture.width() - 1); ++x) {
        const QRgb p = picture.pixel(x, y);
        const bool grey = qRed(p) + qGreen(p) + qBlue(p) < 740;
        if (grey && start < 0) start = x;
        if (!grey && start >= 0) {
            if (x - start >= 16 && x - start <= 30) boxes.emplace_back(start, x - 1);
            start = -1;
        }
    }
    if (boxes.size() < 4) return {};
    return QPoint((boxes[3].first + boxes[3].second) / 2, first->topLine + 11);
}

// ---- the cases ----

struct SCase {
    const char* name;
    std::function<void(CRun&)> run;
};

// The saved song opens again as the command left it, every staff with its notes.
void ExpectReopens(CRun& run, size_t staves) {
    run.session.Stop();
    ASSERT_NO_FATAL_FAILURE(run.StartOn(run.saved));
    run.Picture(QStringLiteral("reopened"));
    EXPECT_TRUE(run.shown.EveryStaffHasNotes(staves))
        << "reopened, the view shows " << Describe(run.shown).toStdString();
    EXPECT_FALSE(run.session.ReadOutput().contains(QStringLiteral("damaged")));
}

void SplitHands(CRun& run) {
    ASSERT_TRUE(run.session.Type(QStringLiteral("qsplh")));
    // The select-staff dialog: the second staff, the piano.
    ASSERT_NO_FATAL_FAILURE(run.Answer(QStringLiteral("Split Hands"), {"Down"}));
    // Four staves, each showing its notes: the hands engraved at once.
    const SGeometry g = run.WaitFor([](const SGeometry& g) { return g.EveryStaffHasNotes(4); });
    run.Picture(QStringLiteral("after"));
    EXPECT_TRUE(g.EveryStaffHasNotes(4)) << "after Split Hands the view shows " << Describe(g).toStdString();
    ASSERT_TRUE(run.SaveByKeys()) << "Ctrl+S wrote no song file";
    const SDump dump = SDump::Of(run.songtool, run.saved);
    ASSERT_TRUE(dump.error.isEmpty()) << dump.error.toStdString();
    EXPECT_EQ(dump.Names(), QStringList({"Melody", "Piano RH", "Piano LH", "Bass"}));
    const SDump::STrack* right = dump.Named(QStringLiteral("Piano RH"));
    const SDump::STrack* left = dump.Named(QStringLiteral("Piano LH"));
    ASSERT_TRUE(right && left);
    EXPECT_EQ(right->notes.size(), size_t(kMeasures * 6));
    EXPECT_EQ(left->notes.size(), size_t(kMeasures * 2));
    for (const auto& [tick, pitch] : right->notes) EXPECT_GE(pitch, 60) << "at " << tick;
    for (const auto& [tick, pitch] : left->notes) EXPECT_LT(pitch, 60) << "at " << tick;
    ExpectReopens(run, 4);
}

void MergeStaves(CRun& run) {
    ASSERT_TRUE(run.session.Type(QStringLiteral("qms")));
    // Melody and Bass chosen in the list, the new staff named "Both".
    ASSERT_NO_FATAL_FAILURE(run.Answer(QStringLiteral("Merge Staves"),
                                       {"space", "ctrl+Down ctrl+Down ctrl+space", "Tab Tab ctrl+a", "=Both"}));
    const SGeometry g = run.WaitFor([](const SGeometry& g) { return g.EveryStaffHasNotes(2); });
    run.Picture(QStringLiteral("after"));
    EXPECT_TRUE(g.EveryStaffHasNotes(2)) << "after Merge Staves the view shows " << Describe(g).toStdString();
    ASSERT_TRUE(run.SaveByKeys()) << "Ctrl+S wrote no song file";
    const SDump dump = SDump::Of(run.songtool, run.saved);
    ASSERT_TRUE(dump.error.isEmpty()) << dump.error.toStdString();
    QStringList names = dump.Names();
    names.sort();
    EXPECT_EQ(names, QStringList({"Both", "Piano"}));
    const SDump::STrack* both = dump.Named(QStringLiteral("Both"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->notes.size(), size_t(kMeasures * 5)) << "the melody's and the bass's notes";
    ExpectReopens(run, 2);
}

void InsertMeasures(CRun& run) {
    ASSERT_TRUE(run.session.Type(QStringLiteral("qim")));
    // "Insert measure at measure number" 3, four of them, the meter proposed.
    ASSERT_NO_FATAL_FAILURE(
        run.Answer(QStringLiteral("Insert Measures"), {"Down", "Tab ctrl+a", "=3", "Tab ctrl+a", "=4"}));
    const int third = MelodyPitch(2, 0);
    auto moved = [third](const SGeometry& g) {
        bool found = false;
        for (const SGeometry::SNote& n : g.notes) {
            if (n.measure >= 2 && n.measure <= 5) return false;
            found = found || (n.track == 0 && n.measure == 6 && n.ticks == 0 && n.pitch == third);
        }
        return found;
    };
    const SGeometry g = run.WaitFor(moved);
    run.Picture(QStringLiteral("after"));
    EXPECT_TRUE(moved(g)) << "the old third measure is not shown as the seventh after four empty ones";
    for (long m = 2; m <= 5; ++m) EXPECT_NE(g.Measure(0, m), nullptr) << "no new measure " << m + 1 << " shown";
    ASSERT_TRUE(run.SaveByKeys()) << "Ctrl+S wrote no song file";
    const SDump dump = SDump::Of(run.songtool, run.saved);
    ASSERT_TRUE(dump.error.isEmpty()) << dump.error.toStdString();
    EXPECT_EQ(dump.measures, kMeasures + 4);
    const SDump::STrack* melody = dump.Named(QStringLiteral("Melody"));
    ASSERT_TRUE(melody);
    const int from = 2 * kMeasureTicks, to = 6 * kMeasureTicks;
    for (const auto& [tick, pitch] : melody->notes) EXPECT_FALSE(tick >= from && tick < to) << "a note at " << tick;
    auto at = std::find_if(melody->notes.begin(), melody->notes.end(), [&](const auto& n) { return n.first == to; });
    ASSERT_NE(at, melody->notes.end());
    EXPECT_EQ(at->second, third);
}

void DeleteStaff(CRun& run) {
    // The piano (track 1) selected with its margin button, then qds.
    const QPoint button = SelectButtonOf(run, 1);
    ASSERT_FALSE(button.isNull()) << "no margin buttons found beside the piano's staff";
    ASSERT_TRUE(run.session.Click(button));
    run.Picture(QStringLiteral("selected"));
    ASSERT_TRUE(run.session.Type(QStringLiteral("qds")));
    EXPECT_TRUE(run.session.WaitForWindow(QStringLiteral("Delete Staff"), 1500).isEmpty())
        << "qds asked which staff: the margin button did not select the piano";
    const SGeometry g = run.WaitFor([](const SGeometry& g) { return g.EveryStaffHasNotes(2); });
    run.Picture(QStringLiteral("after"));
    EXPECT_TRUE(g.EveryStaffHasNotes(2)) << "after Delete Staff the view shows " << Describe(g).toStdString();
    ASSERT_TRUE(run.SaveByKeys()) << "Ctrl+S wrote no song file";
    const SDump dump = SDump::Of(run.songtool, run.saved);
    ASSERT_TRUE(dump.error.isEmpty()) << dump.error.toStdString();
    EXPECT_EQ(dump.Names(), QStringList({"Melody", "Bass"}));
    ExpectReopens(run, 2);
}

void PracticeLoop(CRun& run) {
    const size_t before = run.session.SentMidi().size();
    ASSERT_TRUE(run.session.Type(QStringLiteral("qpra")));
    // Measures 2 through 3, two loops, no pauses and no count-in; Return is
    // "Save and Begin Practice".
    ASSERT_NO_FATAL_FAILURE(run.Answer(QStringLiteral("Practice Setup"),
                                       {"Tab Tab ctrl+a", "=2", "Tab ctrl+a", "=3", "Tab Tab Tab ctrl+a", "=2",
                                        "Tab ctrl+a", "=0", "Tab ctrl+a", "=0", "Tab Tab Tab ctrl+a", "=0"}));
    std::vector<int> loop;
    for (int m : {1, 2})
        for (int beat = 0; beat < 4; ++beat) loop.push_back(MelodyPitch(m, beat));
    QElapsedTimer clock;
    clock.start();
    while (run.NoteOnsSince(before, 0).size() < 2 * loop.size() && clock.elapsed() < 40000) QThread::msleep(200);
    run.Picture(QStringLiteral("playing"));
    // Two loops, then the practice ends by itself: no third.
    QThread::msleep(4000);
    std::vector<int> played;
    for (const auto& m : run.NoteOnsSince(before, 0)) played.push_back(m.data1);
    std::vector<int> twice = loop;
    twice.insert(twice.end(), loop.begin(), loop.end());
    EXPECT_EQ(played, twice) << "the melody's notes of measures 2 and 3, twice";
}

void PlayFromMeasureFive(CRun& run) {
    // The position is where the click is: at measure 5's first note.
    const SGeometry::SMeasure* fifth = run.shown.Measure(0, 4);
    const SGeometry::SNote* first = run.shown.Note(0, 4, 0);
    ASSERT_TRUE(fifth && first) << "measure 5 is not on the first page";
    const QPoint at(first->at.x(), (fifth->topLine + fifth->bottomLine) / 2);
    const size_t before = run.session.SentMidi().size();
    // P held over a click sets the playback position; Space plays from there.
    ASSERT_TRUE(run.session.Drag(at, at, QStringLiteral("p")));
    run.Picture(QStringLiteral("position"));
    ASSERT_TRUE(run.session.Keys({"space"}));
    QElapsedTimer clock;
    clock.start();
    while ((run.NoteOnsSince(before, 0).empty() || run.NoteOnsSince(before, 2).empty()) && clock.elapsed() < 20000)
        QThread::msleep(100);
    ASSERT_TRUE(run.session.Keys({"space"}));
    const auto melody = run.NoteOnsSince(before, 0);
    const auto bass = run.NoteOnsSince(before, 2);
    ASSERT_FALSE(melody.empty() || bass.empty()) << "nothing played";
    EXPECT_EQ(melody.front().data1, MelodyPitch(4, 0)) << "the first melody note is not measure 5's";
    EXPECT_EQ(bass.front().data1, BassPitch(4)) << "the first bass note is not measure 5's";
}

// Each page's ink at 144 dots per inch, with the paper's size.
std::vector<std::pair<QRect, QSize>> InkOfPages(const QString& pdf) {
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {"-r", "144", "-gray", "-png", pdf, pdf + QStringLiteral(".page")});
    render.waitForFinished(60000);
    std::vector<std::pair<QRect, QSize>> pages;
    const QFileInfo info(pdf);
    const QStringList files =
        QDir(info.path()).entryList({info.fileName() + QStringLiteral(".page*.png")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QImage page = QImage(QDir(info.path()).filePath(file)).convertToFormat(QImage::Format_Grayscale8);
        QRect ink;
        for (int y = 0; y < page.height(); ++y) {
            const uchar* row = page.constScanLine(y);
            for (int x = 0; x < page.width(); ++x)
                if (row[x] < 128) ink |= QRect(x, y, 1, 1);
        }
        pages.emplace_back(ink, page.size());
        Keep(page.scaled(page.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation),
             QStringLiteral("PrintToPdf-") + QFileInfo(file).completeBaseName());
    }
    return pages;
}

void PrintToPdf(CRun& run) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << "no pdftoppm";
    const QString pdf = run.session.TempPath(QStringLiteral("printed.pdf"));
    ASSERT_TRUE(run.session.Keys({"ctrl+p"}));
    // "Print to File (PDF)" kept; Alt+F is the output file's box.
    ASSERT_NO_FATAL_FAILURE(run.Answer(QStringLiteral("Print"), {"alt+f ctrl+a", "=" + pdf}));
    ASSERT_TRUE(WaitForFile(pdf)) << "nothing printed to " << pdf.toStdString();
    run.Picture(QStringLiteral("after"));
    const auto pages = InkOfPages(pdf);
    ASSERT_FALSE(pages.empty());
    // A fresh home's page setup: half an inch each side and below, 72 dots.
    constexpr int kMargin = 72, kSlack = 2;
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto& [ink, paper] = pages[i];
        SCOPED_TRACE(testing::Message() << "page " << i + 1);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), kMargin - kSlack);
        EXPECT_GE(ink.top(), kMargin - kSlack);
        EXPECT_LE(ink.right(), paper.width() - kMargin + kSlack);
        EXPECT_LE(ink.bottom(), paper.height() - kMargin + kSlack);
    }
}

const SCase kCases[] = {
    {"SplitHands", SplitHands},   {"MergeStaves", MergeStaves},   {"InsertMeasures", InsertMeasures},
    {"DeleteStaff", DeleteStaff}, {"PracticeLoop", PracticeLoop}, {"PlayFromMeasureFive", PlayFromMeasureFive},
    {"PrintToPdf", PrintToPdf},
};

void PrintTo(const SCase& c, std::ostream* out) { *out << c.name; }

class ScoreCommandsEndToEnd : public ::testing::TestWithParam<SCase> {};

TEST_P(ScoreCommandsEndToEnd, WorksAsAUserMeetsIt) {
    const SCase& c = GetParam();
    CRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open(QString::fromLatin1(c.name)));
    if (IsSkipped()) return;
    run.Picture(QStringLiteral("before"));
    c.run(run);
    run.session.Stop();
}

INSTANTIATE_TEST_SUITE_P(Commands, ScoreCommandsEndToEnd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& info) { return info.param.name; });

}  // namespace
}  // namespace CX
