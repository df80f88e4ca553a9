#pragma once
// The whole program put together: the application object, its documents,
// dialogs, device window, edit tools, recording and every hook the views and
// tools ask for. `main` starts one; the tests start the same one, replacing
// only what they must fake (a port system, a file dialog's answer).
#include <QStringList>
#include <memory>

namespace KE {
class CMidiPortSystem;
}

namespace CX {

class CCantrixApp;
class CCantrixDocManager;
class CCantrixMainFrame;
class CToolMgr;

class CProgram {
public:
    CProgram();
    ~CProgram();
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // Starts the program on its command line (without the program's name).
    // False when it should end at once (a running copy took the file, or the
    // window could not be made): ExitCode() says with what.
    bool Start(const QStringList& arguments);
    int ExitCode() const;
    // Ends what Start began; the destructor does it too.
    void Stop();

    // Before Start: MIDI through these ports instead of the system's.
    void UsePortSystem(KE::CMidiPortSystem* ports);

    CCantrixApp& App() { return *m_app; }
    // The main frame once started, else null.
    CCantrixMainFrame* Frame() const { return m_frame; }
    CToolMgr* Tools() const { return m_tools.get(); }
    // How new songs start (File > New, New from clipboard); null before Start.
    CCantrixDocManager* Documents() const { return m_docs.get(); }

private:
    void installCommands();
    void installFrameHooks();

    std::unique_ptr<CCantrixApp> m_app;
    std::unique_ptr<CToolMgr> m_tools;
    std::unique_ptr<CCantrixDocManager> m_docs;
    CCantrixMainFrame* m_frame = nullptr;
    bool m_started = false;
};

}  // namespace CX
