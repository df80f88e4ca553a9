#pragma once
// The whole program, assembled as `main` assembles it, on loopback MIDI ports
// and a private single-instance socket; every window it opens is noted and
// closed again, every message box answered by the scripted prompt.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "../SongBytes.h"
#include "../appsupport/ScriptedPrompt.h"
#include "../view/EndToEndSession.h"
#include "app/dialogs/MeterDlg.h"
#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/HelpService.h"
#include "app/shell/WebPageOpener.h"
#include "app/view/QVView.h"
#include "platform/midi/LoopbackMidiPortSystem.h"

namespace CX {

// The window a Show event brings up, when it is one a user would answer: not
// the main window, a menu, a tooltip or a popup. Else null.
inline QWidget* ShownWindow(QObject* watched, QEvent* event, const QWidget* main) {
    if (event->type() != QEvent::Show) return nullptr;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow() || widget == main || qobject_cast<QMenu*>(widget)) return nullptr;
    if (widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup) return nullptr;
    return widget;
}

// A quarter note (480 ticks) on channel 1, right after the event before.
inline void AppendQuarter(QByteArray& events, char pitch) {
    events.append('\x00').append('\x90').append(pitch).append('\x50');
    events.append('\x83').append('\x60');  // 480 ticks
    events.append('\x80').append(pitch).append('\x40');
}

// A format-0 file, 480 ticks a quarter, of the one track's events: its end
// is written here.
inline QByteArray Format0File(QByteArray events) {
    events.append("\x00\xFF\x2F\x00", 4);
    QByteArray file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18);
    for (int shift = 24; shift >= 0; shift -= 8) file += char((events.size() >> shift) & 0xFF);
    return file + events;
}

// One flute staff of three-note chords: the import recommends solo notes.
inline QByteArray FluteChords(int measures) {
    QByteArray events("\x00\xFF\x58\x04\x04\x02\x18\x08\x00\xC0\x49", 11);
    const char chord[] = {72, 76, 79};
    for (int beat = 0; beat < measures * 4; ++beat) {
        for (char pitch : chord) events.append('\x00').append('\x90').append(pitch).append('\x50');
        events.append('\x83').append('\x60');  // 480 ticks
        for (int i = 0; i < 3; ++i) {
            if (i > 0) events.append('\x00');
            events.append('\x80').append(chord[i]).append('\x40');
        }
    }
    return Format0File(events);
}

// Cancels a dialog (its own loop ends with the rejection) or closes a window.
inline void CancelWindow(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

// Notes every window that shows besides the main window, and closes it once
// the event loop turns: a modal dialog's own loop ends with its rejection.
class CWindowWatcher : public QObject {
public:
    void Watch(QWidget* main) {
        m_main = main;
        qApp->installEventFilter(this);
    }
    ~CWindowWatcher() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    int Shown() const { return m_shown; }
    const QStringList& Titles() const { return m_titles; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* widget = ShownWindow(watched, event, m_main);
        if (!widget) return false;
        ++m_shown;
        m_titles << widget->windowTitle();
        QPointer<QWidget> target(widget);
        QTimer::singleShot(0, qApp, [target] {
            if (target) CancelWindow(target);
        });
        return false;
    }

private:
    QWidget* m_main = nullptr;
    int m_shown = 0;
    QStringList m_titles;
};

class ProgramFixture : public ::testing::Test {
public:
    void SetUp() override {
        // Each test starts from an empty settings store of its own: what an
        // earlier test left (a hidden bar, a zoom, a mode) changes the view.
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
        QSettings().clear();
        // A data folder of its own too: the MIDI set-up an earlier test's
        // program wrote at idle would bring its ports and devices along.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        program = std::make_unique<CProgram>();
        program->UsePortSystem(&ports);
        program->App().SetInstanceSocket(dir.filePath(QStringLiteral("socket")));
    }

    void TearDown() override {
        CWebPageOpener::SetBuiltInBrowser({});
        CWebPageOpener::SetDesktopOpener({});
        CHelpService::SetUrlOpener({});
        watcher.reset();
        program.reset();
        Settle();
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    // A MIDI file of two staves, eight measures unless asked for more, written
    // into the test's folder.
    QString SmallSong(int measures = 8) {
        return WriteFile(QStringLiteral("small.mid"), CEndToEndSession::LongSong(measures));
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.write(bytes);
        return path;
    }

    int ScoreWindows() const {
        int count = 0;
        for (QMdiSubWindow* sub : program->Frame()->MdiArea()->subWindowList())
            if (auto* child = dynamic_cast<CChildFrame*>(sub); child && dynamic_cast<CQVView*>(child->View())) ++count;
        return count;
    }

    // Runs the command; `act` gets the modal dialog it opens while that dialog's loop runs
    // (null when none opened) and may accept it: the window watcher, which would reject it
    // at once, stands aside meanwhile, and a dialog `act` leaves open is cancelled.
    bool RunWithDialog(int id, const std::function<void(QWidget*)>& act) {
        watcher.reset();
        QTimer::singleShot(0, qApp, [act] {
            act(QApplication::activeModalWidget());
            if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget())) left->reject();
        });
        const bool handled = program->Frame()->OnCmdMsg(id);
        Settle();
        watcher = std::make_unique<CWindowWatcher>();
        watcher->Watch(program->App().GetMainWindow());
        return handled;
    }

    // Types a command's code as in the window.
    void Type(const char* code) {
        for (QChar c : QString::fromLatin1(code)) program->Frame()->OnTypedCharacter(c, false);
    }
    // Types the code; `act` gets the modal dialog it opens while that
    // dialog's loop runs and accepts it (one left open is cancelled).
    bool TypeWithDialog(const char* code, const std::function<void(QDialog&)>& act) {
        watcher.reset();
        bool shown = false;
        auto* poll = new QTimer(qApp);
        int turns = 0;
        bool done = false;
        QObject::connect(poll, &QTimer::timeout, qApp, [&, poll] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog && ++turns < 250) return;
            done = true;
            poll->stop();
            poll->deleteLater();
            if (!dialog) return;
            shown = true;
            act(*dialog);
            if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget())) left->reject();
        });
        poll->start(20);
        Type(code);
        WaitFor([&] { return done; }, 8000);
        SettleLayout();
        watcher = std::make_unique<CWindowWatcher>();
        watcher->Watch(program->App().GetMainWindow());
        return shown;
    }
    // Types "qam" or "qim" and answers its dialog: `count` measures at the
    // end, or before the measure numbered `number`.
    bool InsertMeasures(const char* code, int number, int count) {
        return TypeWithDialog(code, [&](QDialog& d) {
            auto* dialog = dynamic_cast<CInsertMeasureDlg*>(&d);
            ASSERT_NE(dialog, nullptr);
            if (number > 0) {
                dialog->InsertRadio()->setChecked(true);
                dialog->NumberEdit()->setText(QString::number(number));
            } else {
                dialog->AddAtEndRadio()->setChecked(true);
            }
            dialog->CountEdit()->setText(QString::number(count));
            dialog->accept();
        });
    }

    bool StartOn(const QString& song) {
        m_song = song;
        if (!program->Start({song})) return false;
        watcher = std::make_unique<CWindowWatcher>();
        watcher->Watch(program->App().GetMainWindow());
        // Web pages are noted, not loaded: no browser runs in a test.
        const auto note = [this](const QString& address) {
            pages << address;
            return true;
        };
        CWebPageOpener::SetBuiltInBrowser(note);
        CWebPageOpener::SetDesktopOpener(note);
        CHelpService::SetUrlOpener(note);
        return WaitFor([this] { return ActiveView() != nullptr; });
    }

    CQVView* ActiveView() const {
        CCantrixMainFrame* frame = program->Frame();
        return frame ? dynamic_cast<CQVView*>(frame->GetActiveScoreView()) : nullptr;
    }

    bool EnsureSongOpen() {
        if (!program->Frame() || !program->App().GetMainWindow()->isVisible()) return false;
        if (ActiveView()) return true;
        program->App().OpenDocumentFile(m_song);
        if (!WaitFor([this] { return ActiveView() != nullptr; })) return false;
        SettleLayout();
        return true;
    }

    template <class Done>
    static bool WaitFor(Done done, int ms = 20000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    static void Settle(int ms = 60) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Settles once the active view's layout run has ended: a slow machine may
    // still be laying out when the events run dry.
    void SettleLayout() {
        Settle();
        if (CQVView* view = ActiveView()) view->WaitForLayoutAndRefresh();
        Settle();
    }

    void CloseLeftWindows() {
        QWidget* main = program->App().GetMainWindow();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w)) w->close();
        Settle(10);
    }

    // What a user could see of the program's state: the view's scrolled
    // place, the song, the windows and bars, the command's check mark, the
    // settings and the files in the test's folder.
    QByteArray Fingerprint(int id) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // The page box and the bars follow at idle, which a busy machine reaches late.
        program->Frame()->UpdateIdleControls();
        if (CQVView* view = ActiveView()) {
            // The view's pages, zoom and place show in its scroll bars' ranges and values.
            for (const QAbstractSlider* bar : view->findChildren<QAbstractSlider*>())
                hash.addData(QByteArray::number(bar->minimum()) + ':' + QByteArray::number(bar->maximum()) + ':' +
                             QByteArray::number(bar->value()));
            hash.addData(QByteArray::number(view->width()) + 'x' + QByteArray::number(view->height()));
            // A run shows as the moving play position and highlights.
            hash.addData(view->IsPlaying() ? "playing" : "stopped");
            if (KE::CSong* song = view->GetSong()) {
                const KE::test::FileBytes bytes = KE::test::SaveSong(*song);
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
            }
        }
        CCantrixMainFrame* frame = program->Frame();
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
            hash.addData(sub->windowTitle().toUtf8() + (sub->isMaximized() ? "M" : "") +
                         QByteArray::number(sub->geometry().width()));
        // The bars' values: the tempo box, the volume slider, the checked buttons.
        for (const QAbstractSpinBox* box : frame->findChildren<QAbstractSpinBox*>()) hash.addData(box->text().toUtf8());
        for (const QAbstractSlider* slider : frame->findChildren<QAbstractSlider*>())
            hash.addData(QByteArray::number(slider->maximum()) + ':' + QByteArray::number(slider->value()));
        for (const QAbstractButton* button : frame->findChildren<QAbstractButton*>())
            hash.addData(button->isChecked() ? "1" : "0");
        for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            hash.addData(child->objectName().toUtf8() + (child->isVisible() ? "1" : "0"));
        if (auto* bar = dynamic_cast<CCantrixMenuBar*>(frame->GetMenuBarMenu())) {
            hash.addData(QByteArray::number(bar->actions().size()));
            if (QAction* action = bar->FindAction(id)) {
                frame->UpdateCommandUI(action);
                hash.addData(action->isChecked() ? "c" : "u");
            }
        }
        QSettings settings;
        for (const QString& key : settings.allKeys())
            hash.addData(key.toUtf8() + settings.value(key).toString().toUtf8());
        for (const QFileInfo& file : QDir(dir.path()).entryInfoList(QDir::Files))
            hash.addData(file.fileName().toUtf8() + QByteArray::number(file.size()));
        return hash.result();
    }

    QTemporaryDir dir;
    KE::CLoopbackMidiPortSystem ports;
    CScriptedPrompt prompt;
    std::unique_ptr<CProgram> program;
    std::unique_ptr<CWindowWatcher> watcher;
    QStringList pages;  // web addresses the program opened

private:
    QString m_song;
    QByteArray m_oldDataHome;
};

}  // namespace CX
