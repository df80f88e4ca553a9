#pragma once
// The real program under Xvfb, driven by xdotool at points it reports
// itself: the geometry file it writes after each repaint (note heads, staff
// measures, the selection, the mouse mode and the tool that takes input).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QThread>
#include <functional>
#include <vector>

#include "tests/view/EndToEndSession.h"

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
    static QString Built(const char* relative) {
        return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(relative));
    }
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

private:
    CEndToEndSession m_session;
    QString m_path;
};

}  // namespace CX::tooltest
