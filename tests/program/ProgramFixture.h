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
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "../SongBytes.h"
#include "../appsupport/ScriptedPrompt.h"
#include "../view/EndToEndSession.h"
#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/HelpService.h"
#include "app/shell/WebPageOpener.h"
#include "app/view/QVView.h"
#include "platform/midi/LoopbackMidiPortSystem.h"

namespace CX {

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
        if (event->type() != QEvent::Show) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || widget == m_main || qobject_cast<QMenu*>(widget)) return false;
        if (widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup) return false;
        ++m_shown;
        m_titles << widget->windowTitle();
        QPointer<QWidget> target(widget);
        QTimer::singleShot(0, qApp, [target] {
            if (!target) return;
            if (auto* dialog = qobject_cast<QDialog*>(target.data()))
                dialog->reject();
            else
                target->close();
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
        QSettings().clear();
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
    }

    // A MIDI file of two staves, eight measures unless asked for more, written
    // into the test's folder.
    QString SmallSong(int measures = 8) {
        const QByteArray file = CEndToEndSession::LongSong(measures);
        const QString path = dir.filePath(QStringLiteral("small.mid"));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.write(file);
        return path;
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
};

}  // namespace CX
