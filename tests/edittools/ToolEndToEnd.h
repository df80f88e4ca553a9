#pragma once
// The real program under Xvfb, driven by xdotool at points it reports
// itself: the geometry file it writes after each repaint (note heads, staff
// measures, the selection, the mouse mode and the tool that takes input).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <algorithm>
#include <functional>
#include <vector>

#include "tests/view/EndToEndSession.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX::tooltest {

struct CProgramGeometry {
    struct SNote {
        int track = 0;
        long measure = 0, ticks = 0;
        int pitch = 0;
        QPoint at;  // screen
    };
    struct SMeasure {
        int track = 0;
        long measure = 0;
        QRect rect;  // screen
        int topLine = 0, bottomLine = 0;
    };
    struct SSign {
        QString kind;
        long measure = -1, ticks = -1;
        QPoint at;  // screen
    };
    QRect view;
    std::vector<SNote> notes;
    std::vector<SMeasure> measures;
    std::vector<SSign> signs;
    int selected = 0;
    int mode = -1;
    bool timed = false;
    int palette = 0;  // the palette's current toolbar
    QString current;  // the tool the palette made current
    QString tool;

    static CProgramGeometry Read(const QString& path) {
        CProgramGeometry g;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return g;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QList<QByteArray> f = raw.trimmed().split(' ');
            auto n = [&f](int i) { return i < f.size() ? f[i].toInt() : 0; };
            if (f[0] == "view") g.view = QRect(n(1), n(2), n(3), n(4));
            if (f[0] == "note") g.notes.push_back({n(1), n(2), n(3), n(4), QPoint(n(5), n(6))});
            if (f[0] == "measure") g.measures.push_back({n(1), n(2), QRect(n(3), n(4), n(5), n(6)), n(7), n(8)});
            if (f[0] == "selected") g.selected = n(1);
            if (f[0] == "mode") g.mode = n(1);
            if (f[0] == "timed") g.timed = n(1) != 0;
            if (f[0] == "tool") g.tool = QString::fromUtf8(raw.trimmed().mid(5));
            if (f[0] == "current") g.current = QString::fromUtf8(raw.trimmed().mid(8));
            if (f[0] == "palette") g.palette = n(1);
            if (f[0] == "sign") g.signs.push_back({QString::fromUtf8(f.value(1)), n(2), n(3), QPoint(n(4), n(5))});
        }
        return g;
    }
    const SNote* Note(long measure, long ticks) const {
        for (const SNote& note : notes)
            if (note.measure == measure && note.ticks == ticks) return &note;
        return nullptr;
    }
    // The signs of a kind (the engine's class name without its C), in page order.
    std::vector<SSign> Signs(const QString& kind) const {
        std::vector<SSign> found;
        for (const SSign& s : signs)
            if (s.kind == kind) found.push_back(s);
        return found;
    }
    // Where a pitch's staff step lies at a place: steps are half a line space.
    QPoint StaffPoint(long measure, int stepsBelowTopLine, int x) const {
        for (const SMeasure& m : measures)
            if (m.measure == measure) return QPoint(x, m.topLine + (m.bottomLine - m.topLine) * stepsBelowTopLine / 8);
        return {};
    }
};

// The program started with the geometry file asked for.
class CToolProgram {
public:
    CToolProgram() {
        m_path = m_session.TempPath(QStringLiteral("geometry.txt"));
        m_session.SetVariable(QStringLiteral("CANTRIX_TEST_GEOMETRY"), m_path);
    }
    static QString Built(const char* relative) { return CEndToEndSession::BuiltProgram(relative); }
    CEndToEndSession& Session() { return m_session; }
    const QString& GeometryPath() const { return m_path; }
    // The newest geometry once it satisfies the condition; the last one read on time-out.
    CProgramGeometry WaitFor(const std::function<bool(const CProgramGeometry&)>& ready, int timeoutMs = 15000) {
        QElapsedTimer clock;
        clock.start();
        CProgramGeometry g;
        do {
            g = CProgramGeometry::Read(m_path);
            if (ready(g)) return g;
            QThread::msleep(50);
        } while (clock.elapsed() < timeoutMs);
        return g;
    }

    // Waits for the palette to show the toolbar with the tool made current.
    CProgramGeometry WaitForPalette(int toolbar, const QString& current) {
        return WaitFor([&](const CProgramGeometry& g) { return g.palette == toolbar && g.current == current; });
    }
    // The tool of a palette key ("shift+l"), in add mode: Esc enters it from
    // select mode; in add mode already, Esc would leave it.
    CProgramGeometry ChooseInAddMode(const QString& key, int toolbar, const QString& tool) {
        m_session.Keys({key});
        const CProgramGeometry chosen = WaitForPalette(toolbar, tool);
        if (chosen.palette != toolbar || (chosen.mode == 1 && !chosen.timed)) return chosen;
        m_session.Keys({"Escape"});
        return WaitFor([](const CProgramGeometry& g) { return g.mode == 1; });
    }
    // File, Exit; true once the program has ended by itself.
    bool ExitByMenu() { return m_session.Keys({"alt+f", "Up", "Return"}) && m_session.WaitForExit(15000); }

private:
    CEndToEndSession m_session;
    QString m_path;
};

// What the end-to-end tests that edit a small song and save it share: the
// program and songtool found, and the program started on a song of quarter
// notes (name.mid in the session's folder; Save As proposes name.ond).
class CToolSongRun {
public:
    // Skips the test (the program or songtool not built, no X server) or
    // fails it (the song not written or not shown); check with
    // ASSERT_NO_FATAL_FAILURE and IsSkipped().
    void Open(const QString& name, const std::vector<int>& pitches) {
        const QString missing = CEndToEndSession::FindProgramAndSongTool(cantrix, songtool);
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        if (!Session().Unavailable().isEmpty()) GTEST_SKIP() << Session().Unavailable().toStdString();
        midi = Session().TempPath(name + ".mid");
        saved = Session().TempPath(name + ".ond");
        ASSERT_GT(QFileInfo(test::WriteQuarterNotes(midi, pitches)).size(), 0) << midi.toStdString();
        ASSERT_TRUE(Session().Start(cantrix, midi)) << Session().Error().toStdString();
        shown = program.WaitFor([&](const CProgramGeometry& g) { return g.notes.size() == pitches.size(); });
        ASSERT_EQ(pitches.size(), shown.notes.size());
    }
    CEndToEndSession& Session() { return program.Session(); }

    CToolProgram program;
    QString cantrix, songtool, midi, saved;
    CProgramGeometry shown;  // the geometry once the song's notes were shown
};

// The bytes of songtool's conversion of a file (the kind by the out path's
// extension); empty when it failed.
inline QByteArray SongToolConvert(const QString& songtool, const QString& in, const QString& out) {
    QProcess convert;
    convert.start(songtool, {"convert", in, out});
    QFile file(out);
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0 || !file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The control changes of one controller number, on any channel, in a
// standard MIDI file's bytes; -1 when the bytes are no such file. Running
// status is followed, so a change without its own status byte counts too.
inline int CountControllerEvents(const QByteArray& midi, int controller) {
    const auto* b = reinterpret_cast<const unsigned char*>(midi.constData());
    const qsizetype size = midi.size();
    auto be32 = [&](qsizetype at) { return qsizetype(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; };
    if (size < 14 || !midi.startsWith("MThd")) return -1;
    int count = 0;
    for (qsizetype chunk = 8 + be32(4); chunk + 8 <= size; chunk += 8 + be32(chunk + 4)) {
        if (midi.mid(chunk, 4) != "MTrk") continue;
        const qsizetype end = std::min(size, chunk + 8 + be32(chunk + 4));
        qsizetype at = chunk + 8;
        auto varLen = [&] {
            qsizetype value = 0;
            while (at < end) {
                const unsigned char c = b[at++];
                value = value << 7 | (c & 0x7F);
                if (!(c & 0x80)) break;
            }
            return value;
        };
        unsigned char status = 0;
        while (at < end) {
            varLen();
            if (at >= end) break;
            if (b[at] & 0x80) status = b[at++];
            if (status == 0xFF) {
                ++at;
                at += varLen();
            } else if (status == 0xF0 || status == 0xF7) {
                at += varLen();
            } else if (status >= 0x80) {
                const int kind = status & 0xF0;
                if (kind == 0xB0 && at < end && b[at] == controller) ++count;
                at += kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            } else {
                return -1;
            }
        }
    }
    return count;
}

}  // namespace CX::tooltest
