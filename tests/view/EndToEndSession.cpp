/*
 * Runs a program on a private Xvfb server and tests it from outside, with keys and mouse sent by
 * xdotool and pictures read from the server's screen file. The constructor starts the server and
 * builds the environment that xdotool and the program run in; Start then launches the program and
 * stores its window id, which the input and picture methods use. Calls block with time limits and
 * report failure through their return value, some also through an error text. The constructor can
 * fail without throwing, so Unavailable() must be checked before Start.
 */
#include "tests/view/EndToEndSession.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

namespace CX {

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// An XWD file as Xvfb writes its screen: a header of big-endian 32-bit
// fields, a colour table, then the pixels in rows of bytes_per_line.
QImage ReadXwd(const QString& path, const QRect& area) {
    // A null image stands for every failure: file not readable, data too short or a pixel format
    // not handled. SettledPicture treats null as "not settled yet" and tries again, which also
    // covers a server that has not written its file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    constexpr int kFields = 25;
    if (data.size() < kFields * 4) return {};
    quint32 h[kFields];
    for (int i = 0; i < kFields; ++i) h[i] = qFromBigEndian<quint32>(data.constData() + 4 * i);
    const quint32 headerSize = h[0], format = h[2], width = h[4], height = h[5], byteOrder = h[7], bitsPerPixel = h[11],
                  bytesPerLine = h[12], redMask = h[14], greenMask = h[15], blueMask = h[16], colours = h[19];
    // Only the true-colour screen the session asks the server for.
    if (format != 2 || bitsPerPixel != 32 || redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF) return {};
    // The colour table has 12 bytes an entry, so a header of 160 bytes with 256 colours puts the
    // first pixel at 160 + 3072 = 3232. The sums are done in 64 bits so that large header values
    // cannot wrap round and pass the size check below.
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    if (data.size() < start + qint64(bytesPerLine) * height) return {};
    // A window partly off the screen is cut to the part on it, so the picture can be smaller than
    // the window. With no overlap the size is empty and the image is null.
    const QRect rect = area.intersected(QRect(0, 0, int(width), int(height)));
    QImage image(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        const uchar* row = reinterpret_cast<const uchar*>(data.constData()) + start +
                           qint64(bytesPerLine) * (rect.y() + y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            const uchar* p = row + 4 * (rect.x() + x);
            // The pixels have their own byte order, given by the header (0 means least significant
            // byte first), while the header fields themselves are big-endian.
            const quint32 v = byteOrder == 0 ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
            // The top byte of a pixel carries no colour here; Format_RGB32 expects it to be FF.
            out[x] = 0xFF000000u | (v & 0xFFFFFFu);
        }
    }
    return image;
}

}  // namespace

// Two staves of 120 measures in 4/4, long enough for window view to have a
// second page: a melody of quarters on the C major scale over half notes.
QString CEndToEndSession::BuiltProgram(const char* relative) {
    // Resolved against the folder of the running test program, not the working directory, so tests
    // can be started from anywhere.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(relative));
}

QString CEndToEndSession::SongToolDump(const QString& songtool, const QString& file) {
    QProcess dump;
    dump.start(songtool, {"dump", file});
    // A songtool that cannot be started also makes waitForFinished return false. The failure text
    // names the file, so failed dumps of two different files do not compare equal.
    if (!dump.waitForFinished(30000) || dump.exitCode() != 0) return QStringLiteral("songtool failed on ") + file;
    return QString::fromUtf8(dump.readAllStandardOutput());
}

bool CEndToEndSession::WriteLongSong(const QString& path) {
    const QByteArray bytes = LongSong();
    QFile out(path);
    // A short write counts as failure too, since the byte count must match.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

QString CEndToEndSession::FindProgramAndSongTool(QString& cantrix, QString& songtool) {
    cantrix = BuiltProgram("../app/cantrix");
    songtool = BuiltProgram("../tools/songtool");
    // Both paths are filled in before the checks, so the caller has them even when the answer is a
    // reason not to run.
    if (!QFileInfo(cantrix).isExecutable()) return QStringLiteral("the program is not built: ") + cantrix;
    if (!QFileInfo(songtool).isExecutable()) return QStringLiteral("songtool is not built: ") + songtool;
    return {};
}

QByteArray CEndToEndSession::LongSong(int measures) {
    auto put32 = [](QByteArray& b, quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) b += char((v >> shift) & 0xFF);
    };
    auto track = [&](QByteArray& file, const QByteArray& events) {
        file += "MTrk";
        // The chunk length must include the four bytes of the end-of-track event added below;
        // without the + 4 a reader would stop short of it.
        put32(file, quint32(events.size() + 4));
        file += events;
        // The length is given because the bytes begin with a zero, which would end a plain C
        // string at once.
        file += QByteArray("\x00\xFF\x2F\x00", 4);
    };
    // The text length is written as a single byte, which limits a name to 127 characters.
    auto name = [](const char* text) { return QByteArray("\x00\xFF\x03", 3) + char(qstrlen(text)) + text; };
    // A note's length (480 or 960 ticks) takes two bytes as a variable-length delta.
    auto note = [](QByteArray& e, int channel, int pitch, int ticks) {
        // Seven bits go in each delta byte, the first with its high bit set: 480 = 3 * 128 + 96
        // gives 83 60 in hex, and 960 = 7 * 128 + 64 gives 87 40. This form holds for 128 to 16383
        // ticks. The leading 0 starts each note exactly where the one before ended.
        const char bytes[] = {0,
                              char(0x90 | channel),
                              char(pitch),
                              80,
                              char(0x80 | (ticks >> 7)),
                              char(ticks & 0x7F),
                              char(0x80 | channel),
                              char(pitch),
                              0};
        e += QByteArray(bytes, sizeof bytes);
    };
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    QByteArray melody = name("Melody"), bass = name("Bass");
    for (int m = 0; m < measures; ++m) {
        // Measure 0 gives pitches 60, 64, 67, 71 and measure 1 gives 62, 65, 69, 72. Four notes of
        // 480 ticks equal the bass's two of 960, so both staves stay in step at 1920 ticks a
        // measure.
        for (int b = 0; b < 4; ++b) note(melody, 0, 60 + scale[(m + 2 * b) % 8], 480);
        // Measure 0 gives 48 and 50, measure 1 gives 53 and 55. The bass repeats every 5 measures
        // and the melody every 8, so the pair repeats only after 40.
        for (int b = 0; b < 2; ++b) note(bass, 1, 48 + scale[(3 * m + b) % 5], 960);
    }
    // The header states three tracks, so it must change together with the number of track() calls
    // below.
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01\x00\x03\x01\xE0", 14);
    track(file, QByteArray("\x00\xFF\x58\x04\x04\x02\x18\x08\x00\xFF\x51\x03\x07\xA1\x20", 15));
    track(file, melody);
    track(file, bass);
    return file;
}

CEndToEndSession::CEndToEndSession() {
    const QString server = QStandardPaths::findExecutable("Xvfb");
    if (server.isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()) {
        m_unavailable = QStringLiteral("Xvfb or xdotool is not installed");
        return;
    }
    // The folders must exist before the server starts, as -fbdir puts its screen file in one of
    // them.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath("screen") || !QDir(m_dir.path()).mkpath("home")) {
        m_unavailable = QStringLiteral("no temporary folder");
        return;
    }
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->setStandardErrorFile(QProcess::nullDevice());
    // -displayfd picks a free display and names it on standard output.
    m_server->start(server,
                    {"-displayfd", "1", "-screen", "0", QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                     "-fbdir", m_dir.filePath("screen"), "-nolisten", "tcp", "-nocursor"});
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // The display number may arrive in pieces, so reading goes on until the line end. The loop
    // also ends after 15 seconds or when the server exits; the number check below then decides
    // whether the start succeeded.
    while (!line.contains('\n') && clock.elapsed() < 15000 && m_server->state() != QProcess::NotRunning)
        if (m_server->waitForReadyRead(500)) line += m_server->readAllStandardOutput();
    bool number = false;
    line.trimmed().toInt(&number);
    if (!number) {
        m_unavailable = QStringLiteral("Xvfb did not start");
        return;
    }
    // A line of "99" becomes the display name ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(line.trimmed());

    m_environment = QProcessEnvironment::systemEnvironment();
    // Values inherited from the caller's desktop or shell would otherwise reach every program
    // started here, such as the credentials file of another X server.
    for (const char* name : {"XAUTHORITY", "WAYLAND_DISPLAY", "CANTRIX_TEST_SCREENSHOT", "CANTRIX_TEST_QUIT"})
        m_environment.remove(QString::fromLatin1(name));
    // Home, settings, data and cache all point into the temporary folder, which keeps the user's
    // own settings out of the test and goes away with the session.
    const QString home = m_dir.filePath("home");
    m_environment.insert("DISPLAY", m_display);
    m_environment.insert("QT_QPA_PLATFORM", "xcb");
    m_environment.insert("HOME", home);
    m_environment.insert("XDG_CONFIG_HOME", home + "/config");
    m_environment.insert("XDG_DATA_HOME", home + "/data");
    m_environment.insert("XDG_CACHE_HOME", home + "/cache");
    m_environment.insert("CANTRIX_MIDI", "loopback");
    m_environment.insert("CANTRIX_MIDI_LOG", MidiLogPath());
    m_environment.insert("CANTRIX_TEST_REPORT", "1");
}

CEndToEndSession::~CEndToEndSession() {
    // The program ends before the server, so that it does not lose its display while shutting
    // down. The server pointer is null when the constructor returned early.
    Stop();
    if (m_server) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) m_server->kill();
        m_server->waitForFinished(2000);
    }
}

QString CEndToEndSession::Xdotool(const QStringList& arguments, int timeoutMs, bool* ok) {
    QProcess run;
    run.setProcessEnvironment(m_environment);
    run.start(QStringLiteral("xdotool"), arguments);
    const bool finished = run.waitForFinished(timeoutMs);
    // A run that did not finish is killed and waited for, so no xdotool is left behind to send
    // input later. Output is returned even on failure, so callers that care must look at ok.
    if (!finished) {
        run.kill();
        run.waitForFinished(1000);
    }
    if (ok) *ok = finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    return QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
}

bool CEndToEndSession::Start(const QString& program, const QString& file) {
    // Ending the earlier program first keeps a single main window on the display, so the search by
    // name below finds the new one. When Start returns false the program may still be running;
    // Stop, the next Start or the destructor ends it.
    Stop();
    m_error.clear();
    m_output.clear();
    // Each start has its own runtime folder, so that no earlier copy's socket is in the way.
    const QString runtime = m_dir.filePath(QStringLiteral("run%1").arg(++m_starts));
    QDir().mkpath(runtime);
    // Only the owner gets access, as the XDG rules require of a runtime folder.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The runtime folder goes into a copy, so the shared environment that later starts and xdotool
    // use stays unchanged.
    QProcessEnvironment environment = m_environment;
    environment.insert("XDG_RUNTIME_DIR", runtime);
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(environment);
    m_program->setStandardErrorFile(m_dir.filePath(QStringLiteral("errors%1.txt").arg(m_starts)));
    m_program->start(program, file.isEmpty() ? QStringList() : QStringList{file});
    QElapsedTimer clock;
    clock.start();
    // A sanitizer build on a loaded two-core machine can take many seconds to start.
    while (!m_output.contains("shown") && clock.elapsed() < 60000 && m_program->state() != QProcess::NotRunning) {
        // The result of the wait is ignored on purpose: output is read after each wait, so the
        // last words of a program that has just exited are still collected.
        m_program->waitForReadyRead(200);
        m_output += QString::fromLocal8Bit(m_program->readAllStandardOutput());
    }
    if (!m_output.contains("shown")) {
        m_error = QStringLiteral("the program did not show its window: ") + m_output;
        return false;
    }
    bool ok = false;
    // Several visible windows may match; the first id is kept.
    m_window = Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Cantrix"}, 10000, &ok).section('\n', 0, 0);
    if (!ok || m_window.isEmpty()) {
        m_error = QStringLiteral("no main window found");
        return false;
    }
    return true;
}

void CEndToEndSession::Stop() {
    if (!m_program) return;
    if (m_program->state() != QProcess::NotRunning) {
        // Termination is asked for politely and forced only after 5 seconds. The output read so
        // far stays available through Output().
        m_program->terminate();
        if (!m_program->waitForFinished(5000)) m_program->kill();
        m_program->waitForFinished(2000);
    }
    m_program.reset();
    m_window.clear();
}

bool CEndToEndSession::WaitForExit(int timeoutMs) {
    if (!m_program) return true;
    // On time-out the program is left running and the session stays usable. True says only that it
    // has ended, not with which exit code.
    if (m_program->state() != QProcess::NotRunning && !m_program->waitForFinished(timeoutMs)) return false;
    m_program.reset();
    m_window.clear();
    return true;
}

QImage CEndToEndSession::Screen() const {
    const QString geometry = const_cast<CEndToEndSession*>(this)->Xdotool({"getwindowgeometry", "--shell", m_window});
    QRect area;
    // Moving the rectangle keeps its size and setting a size keeps its corner, so the rows may
    // come in any order: X=10 and WIDTH=800 give columns 10 to 809. If xdotool fails there are no
    // rows, the area stays empty and the picture is null.
    for (const QString& row : geometry.split('\n')) {
        const QString name = row.section('=', 0, 0), value = row.section('=', 1);
        if (name == "X") area.moveLeft(value.toInt());
        if (name == "Y") area.moveTop(value.toInt());
        if (name == "WIDTH") area.setWidth(value.toInt());
        if (name == "HEIGHT") area.setHeight(value.toInt());
    }
    if (area.isEmpty()) return {};
    return ReadXwd(m_dir.filePath("screen/Xvfb_screen0"), area);
}

QImage CEndToEndSession::SettledPicture(const QImage& before) {
    // The same picture three times over 300 ms counts as settled; a loaded
    // machine may take long to draw, but does not pause mid-page for that long.
    QElapsedTimer clock;
    clock.start();
    QImage last;
    int same = 0;
    while (clock.elapsed() < 20000) {
        const QImage now = Screen();
        if (!now.isNull() && now == last) {
            // The count goes up for each picture equal to the one before it, so 3 means four equal
            // pictures in a row. A settled picture that still equals `before` does not end the
            // wait; if nothing changes in 20 seconds the result is null.
            if (++same >= 3 && (before.isNull() || now != before)) return now;
        } else {
            same = 0;
        }
        last = now;
        QThread::msleep(100);
    }
    return {};
}

bool CEndToEndSession::Keys(const QStringList& keys, const QString& windowTitle) {
    const QString target = windowTitle.isEmpty() ? m_window : WaitForWindow(windowTitle);
    if (target.isEmpty()) return false;
    // No window manager gives the focus: the session does, before every key.
    bool ok = false;
    Xdotool({"windowfocus", "--sync", target}, 5000, &ok);
    if (!ok) return false;
    // No window is named here, so the keys go to whichever one has the focus; that is why a failed
    // focus above must stop the call.
    Xdotool(QStringList{"key", "--delay", "40"} + keys, 10000, &ok);
    return ok;
}

bool CEndToEndSession::Type(const QString& text, const QString& windowTitle) {
    const QString target = windowTitle.isEmpty() ? m_window : WaitForWindow(windowTitle);
    if (target.isEmpty()) return false;
    bool ok = false;
    Xdotool({"windowfocus", "--sync", target}, 5000, &ok);
    if (!ok) return false;
    // At 40 ms a character, 200 characters take about 8 of the 10 seconds allowed; much longer
    // texts need a higher limit.
    Xdotool({"type", "--delay", "40", text}, 10000, &ok);
    return ok;
}

bool CEndToEndSession::Drag(QPoint from, QPoint to, const QString& heldKey) {
    bool ok = false;
    Xdotool({"windowfocus", "--sync", m_window}, 5000, &ok);
    if (!ok) return false;
    // Points are relative to the main window, so a pixel found in its picture can be used
    // directly.
    auto move = [this](QPoint p) {
        bool moved = false;
        Xdotool({"mousemove", "--window", m_window, QString::number(p.x()), QString::number(p.y())}, 5000, &moved);
        return moved;
    };
    Xdotool({"keydown", heldKey}, 5000, &ok);
    ok = ok && move(from);
    if (ok) Xdotool({"mousedown", "1"}, 5000, &ok);
    // Steps between, as a hand moves, so that the view sees the drag.
    for (int i = 1; ok && i <= 8; ++i) ok = move(from + (to - from) * i / 8);
    // Button and key are released even when an earlier step failed, since one left down would
    // change the meaning of all later input.
    bool up = false, released = false;
    Xdotool({"mouseup", "1"}, 5000, &up);
    Xdotool({"keyup", heldKey}, 5000, &released);
    return ok && up && released;
}

bool CEndToEndSession::DragOnScreen(QPoint from, QPoint to) {
    bool ok = false;
    Xdotool({"windowfocus", "--sync", m_window}, 5000, &ok);
    if (!ok) return false;
    // No --sync: a move to where the pointer already is would wait for ever.
    auto move = [this](QPoint p) {
        bool moved = false;
        Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}, 5000, &moved);
        return moved;
    };
    ok = move(from);
    if (ok) Xdotool({"mousedown", "1"}, 5000, &ok);
    // A pause after each step: a busy program folds queued moves into one.
    for (int i = 1; ok && i <= 8; ++i) {
        // Multiplying before dividing keeps short drags accurate and makes step 8 land exactly on
        // the end point: from 100 to 180 the steps are 110, 120 and so on to 180.
        ok = move(from + (to - from) * i / 8);
        QThread::msleep(100);
    }
    bool up = false;
    Xdotool({"mouseup", "1"}, 5000, &up);
    return ok && up;
}

bool CEndToEndSession::Click(QPoint screenPoint, int button) {
    bool ok = false;
    Xdotool({"windowfocus", "--sync", m_window}, 5000, &ok);
    if (!ok) return false;
    // Move and click are chained in one xdotool run, the click following once the pointer has
    // moved.
    Xdotool({"mousemove", "--sync", QString::number(screenPoint.x()), QString::number(screenPoint.y()), "click",
             QString::number(button)},
            10000, &ok);
    return ok;
}

QString CEndToEndSession::WaitForWindow(const QString& title, int timeoutMs) {
    // A window destroyed while xdotool walks the tree (a menu closing) makes the
    // search exit with an X error long before the timeout: search again.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool ok = false;
        // The floor of 1 matters: a limit of -1 would make waitForFinished wait without end.
        const int left = std::max(1, timeoutMs - int(clock.elapsed()));
        // The title is escaped and anchored at both ends, so "Save As" does not match a longer
        // title, and signs such as brackets or dots stand for themselves.
        const QString id = Xdotool({"search", "--sync", "--onlyvisible", "--name",
                                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))},
                                   left, &ok);
        if (ok && !id.isEmpty()) return id.section('\n', 0, 0);
        if (clock.elapsed() >= timeoutMs) return QString();
        QThread::msleep(50);
    }
}

bool CEndToEndSession::WaitForWindowGone(const QString& title, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        bool found = false;
        // Without --sync the search answers at once, and it exits with an error when nothing
        // matches, which is read as the window being gone.
        Xdotool({"search", "--onlyvisible", "--name", QStringLiteral("^%1$").arg(QRegularExpression::escape(title))},
                5000, &found);
        if (!found) return true;
        QThread::msleep(100);
    }
    return false;
}

std::vector<CEndToEndSession::SSentMidi> CEndToEndSession::SentMidi() const {
    // A line a message: time, port and bytes, tab-separated, bytes by spaces.
    std::vector<SSentMidi> sent;
    QFile file(MidiLogPath());
    if (!file.open(QIODevice::ReadOnly)) return sent;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // This also passes over the empty piece after the last line end.
        if (fields.size() != 3) continue;
        const QList<QByteArray> bytes = fields[2].split(' ');
        if (bytes.size() < 3) continue;
        // The numbers are read as decimal: a third field of "144 60 80" is status 144, a note-on
        // for pitch 60 with velocity 80. Bytes after the third are dropped.
        sent.push_back({fields[0].toLongLong(), fields[1], bytes[0].toInt(), bytes[1].toInt(), bytes[2].toInt()});
    }
    return sent;
}

bool CEndToEndSession::AnswerDialog(const QString& title, const QString& text) {
    if (WaitForWindow(title).isEmpty()) {
        m_error = QStringLiteral("no dialog \"%1\"").arg(title);
        return false;
    }
    // A dialog shown is not yet one that takes keys.
    QThread::msleep(300);
    // The steps run in order and stop at the first failure: select the old text, type over it,
    // confirm. The title is passed each time because the focus must go to the dialog, not the main
    // window.
    if (!Keys({"ctrl+a"}, title) || !Type(text, title) || !Keys({"Return"}, title)) {
        m_error = QStringLiteral("\"%1\" was not typed in \"%2\"").arg(text, title);
        return false;
    }
    if (!WaitForWindowGone(title)) {
        m_error = QStringLiteral("\"%1\" stayed open").arg(title);
        return false;
    }
    return true;
}

bool CEndToEndSession::SaveAsProposed(const QString& file) { return SaveAs(file, false); }

bool CEndToEndSession::SaveAsTyped(const QString& file) { return SaveAs(file, true); }

bool CEndToEndSession::SaveAs(const QString& file, bool typed) {
    const QString dialog = QStringLiteral("Save As");
    // Alt+F opens the File menu and A picks its Save As entry, so a changed menu shortcut would
    // break this step.
    if (!Keys({"alt+f", "a"}) || WaitForWindow(dialog).isEmpty()) {
        m_error = QStringLiteral("no Save As dialog");
        return false;
    }
    if (typed && (!Keys({"ctrl+a"}, dialog) || !Type(file, dialog))) {
        m_error = QStringLiteral("the name was not typed in the Save As dialog");
        return false;
    }
    if (!Keys({"Return"}, dialog) || !WaitForWindowGone(dialog)) {
        m_error = QStringLiteral("the Save As dialog did not close");
        return false;
    }
    // The dialog may close before the file is written, so up to 100 checks 100 ms apart allow
    // about 10 seconds. Only existence is tested: a file already at that path ends the wait at
    // once, and its contents may still be growing.
    for (int i = 0; i < 100 && !QFileInfo::exists(file); ++i) QThread::msleep(100);
    if (!QFileInfo::exists(file)) {
        m_error = QStringLiteral("%1 was not written: %2").arg(file, m_output);
        return false;
    }
    return true;
}

}  // namespace CX
