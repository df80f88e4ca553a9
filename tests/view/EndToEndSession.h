#pragma once
// The real program on a private X server (Xvfb), driven with xdotool. The
// server keeps its screen in a file (-fbdir) that is read as an XWD image, so
// that the window is pictured from outside the program after every key.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace CX {

class CEndToEndSession {
public:
    // A message of the loopback log: when (ms from the start of MIDI), to
    // which port, and its first three bytes.
    struct SSentMidi {
        qint64 ms = 0;
        QByteArray port;
        int status = 0, data1 = 0, data2 = 0;
        bool IsNoteOn() const { return (status & 0xf0) == 0x90 && data2 > 0; }
    };

    // A MIDI file of two staves and 120 measures (or as many as asked):
    // window view has pages to turn.
    static QByteArray LongSong(int measures = 120);
    // A program built beside the test programs, e.g. "../app/cantrix".
    static QString BuiltProgram(const char* relative);
    // songtool's dump of a file, or a line saying it failed.
    static QString SongToolDump(const QString& songtool, const QString& file);
    // LongSong() written to the path.
    static bool WriteLongSong(const QString& path);
    // Finds the program and songtool built beside the test programs; why a
    // test cannot run them (one is not built), empty when it can.
    static QString FindProgramAndSongTool(QString& cantrix, QString& songtool);

    CEndToEndSession();
    ~CEndToEndSession();
    CEndToEndSession(const CEndToEndSession&) = delete;
    CEndToEndSession& operator=(const CEndToEndSession&) = delete;

    // Why the session cannot run here (a tool missing, no server); empty when it can.
    const QString& Unavailable() const { return m_unavailable; }
    QString TempPath(const QString& name) const { return m_dir.filePath(name); }
    // Where the program writes the MIDI messages it sends (its loopback log).
    QString MidiLogPath() const { return m_dir.filePath("midi.log"); }
    // The messages of three bytes or more in the loopback log, in the order sent.
    std::vector<SSentMidi> SentMidi() const;

    // Starts the program on the file and waits until it has painted its
    // window; false with Error() when it did not.
    bool Start(const QString& program, const QString& file);
    // Ends the program (and with it any unsaved state).
    void Stop();
    // Waits for the program to end by itself (its Exit command); false on time-out.
    bool WaitForExit(int timeoutMs = 10000);
    QString Output() const { return m_output; }
    // What the program has printed so far, read anew.
    QString ReadOutput() {
        if (m_program) {
            m_program->waitForReadyRead(50);  // no event loop here: read what has come
            m_output += QString::fromLocal8Bit(m_program->readAllStandardOutput());
        }
        return m_output;
    }
    const QString& Error() const { return m_error; }

    // The main window's picture as the screen shows it, once it has stopped
    // changing and differs from `before` (when given). Null on time-out.
    QImage SettledPicture(const QImage& before = {});
    // Keys as xdotool names them ("Next", "ctrl+z"), sent to the main window
    // or the window given by title.
    bool Keys(const QStringList& keys, const QString& windowTitle = {});
    bool Type(const QString& text, const QString& windowTitle = {});
    // A left-button drag between two points of the main window's picture,
    // with a key (xdotool's name, e.g. "ctrl") held down throughout.
    bool Drag(QPoint from, QPoint to, const QString& heldKey);
    // A left-button drag between two points of the screen, no key held.
    bool DragOnScreen(QPoint from, QPoint to);
    // A click of the button (1 left, 3 right) at a point of the screen.
    bool Click(QPoint screenPoint, int button = 1);
    // An environment variable of the program's later starts (test hooks).
    void SetVariable(const QString& name, const QString& value) { m_environment.insert(name, value); }
    // Waits for a top-level window of that exact title; its id, or empty.
    QString WaitForWindow(const QString& title, int timeoutMs = 10000);
    bool WaitForWindowGone(const QString& title, int timeoutMs = 10000);
    // Types `text` over what the dialog of that title holds and confirms it,
    // until the dialog is gone; false with Error() when a step failed.
    bool AnswerDialog(const QString& title, const QString& text);
    // File, Save As under the name the dialog proposes, until `file` is
    // written; false with Error() when a step failed.
    bool SaveAsProposed(const QString& file);
    // File, Save As with the path typed over the name proposed.
    bool SaveAsTyped(const QString& file);

private:
    QString Xdotool(const QStringList& arguments, int timeoutMs = 5000, bool* ok = nullptr);
    bool SaveAs(const QString& file, bool typed);
    QImage Screen() const;

    QTemporaryDir m_dir;
    QString m_unavailable;
    QString m_error;
    QString m_display;
    QString m_window;
    QString m_output;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_program;
    int m_starts = 0;
};

}  // namespace CX
