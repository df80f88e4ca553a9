// The program under hard conditions: a save past the file-size limit, an
// edit that auto-save must copy, and a settings file at the extremes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>

#include "ProgramFixture.h"
#include "app/document/QVDoc.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/AutoSave.h"
#include "app/shell/AutoSaveFreqDlg.h"
#include "app/view/ViewShellBridge.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/song/Song.h"

namespace CX {
namespace {

class HardConditionsTest : public ProgramFixture {
protected:
    void SetUp() override {
        // As a shell leaves it: the program's own start must ignore the signal.
        std::signal(SIGXFSZ, SIG_DFL);
        ProgramFixture::SetUp();
    }

    CQVDoc* Document() const {
        CQVView* view = ActiveView();
        return view ? dynamic_cast<CQVDoc*>(view->Document()) : nullptr;
    }

    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The save fails in a child process under a small limit: the child is not
// ended by SIGXFSZ, says the song could not be saved, keeps the song open
// and modified; the old file stays whole and no temporary file is left.
TEST_F(HardConditionsTest, ASavePastTheFileSizeLimitFailsAndIsReported) {
    ASSERT_TRUE(StartOn(WriteFile(QStringLiteral("big.mid"), CEndToEndSession::LongSong(60))));
    struct sigaction action {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_IGN) << "the program's start leaves SIGXFSZ fatal";

    CQVDoc* document = Document();
    ASSERT_NE(document, nullptr);
    const QString saved = dir.filePath(QStringLiteral("song.ond"));
    ASSERT_TRUE(document->OnSaveDocument(saved));
    const QByteArray old = ReadAll(saved);
    ASSERT_GT(old.size(), 4096);
    KE::CSong* song = document->GetSong();
    song->BeginTransaction("Title", 1);
    song->SetTitle(song->GetUndoManager(), "Edited");
    song->EndTransaction(0, true);
    document->SetModifiedFlag(true);
    const size_t shownBefore = prompt.Prompts().size();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 2048;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        if (document->OnSaveDocument(saved)) ::_exit(1);
        bool reported = false;
        for (size_t i = shownBefore; i < prompt.Prompts().size(); ++i)
            if (prompt.Prompts()[i].text.contains(QLatin1String("could not be saved"))) reported = true;
        if (!reported) ::_exit(2);
        if (!document->GetSong() || !document->IsModified() || document->GetPathName() != saved) ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: not reported, 3: song or path lost";
    EXPECT_EQ(ReadAll(saved), old);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeIf([](const QString& name) { return name.startsWith(QLatin1String("socket")); });
    EXPECT_EQ(left, QStringList({"big.mid", "song.ond"})) << "no temporary file left";
}

// One ordinary edit (no undo or redo) and the view's auto-save timer firing
// once: a copy is in the Recover folder.
TEST_F(HardConditionsTest, OneEditIsCopiedByTheNextAutoSave) {
    ASSERT_TRUE(StartOn(SmallSong()));
    CAutoSave* autoSave = program->App().GetAutoSave();
    ASSERT_NE(autoSave, nullptr);
    autoSave->SetEnableAutoSave(true);
    CViewShellBridge* bridge = CViewShellBridge::Of(ActiveView());
    ASSERT_NE(bridge, nullptr);
    const QDir recover(program->App().GetPath(kPathRecover));
    const QStringList before = recover.entryList(QDir::Files);

    KE::CSong* song = ActiveView()->GetSong();
    song->BeginTransaction("Title", 1);
    song->SetTitle(song->GetUndoManager(), "Edited");
    song->EndTransaction(0, true);
    Settle();

    autoSave->OnTimer(bridge);
    while (program->App().RunPendingAutoSave()) {
    }
    autoSave->GetWriter().WaitForAll();
    EXPECT_GT(QDir(recover.path()).entryList(QDir::Files).size(), before.size())
        << "an ordinary edit left no auto-save copy";
}

// Every value of the settings file at INT_MAX, then INT_MIN: the program
// starts and shows the song, the zoom is within its dialog's range and
// auto-save stays on with a period a timer can hold.
TEST_F(HardConditionsTest, SettingsAtTheExtremesStillStart) {
    // The values go again whatever happens, so that later tests start as usual.
    struct SRemoveValues {
        ~SRemoveValues() {
            CSettingsStore store;
            for (int i = 0; i < int(ESetting::Count); ++i) {
                const SSettingDef& d = CAppSettings::Def(ESetting(i));
                store.WriteProfileString(d.section, d.key, nullptr);
            }
        }
    } removeValues;
    for (const int stored : {INT_MAX, INT_MIN}) {
        SCOPED_TRACE(stored);
        CSettingsStore store;
        for (int i = 0; i < int(ESetting::Count); ++i) {
            const SSettingDef& d = CAppSettings::Def(ESetting(i));
            ASSERT_TRUE(store.WriteProfileInt(d.section, d.key, stored));
        }
        if (!program) {
            program = std::make_unique<CProgram>();
            program->UsePortSystem(&ports);
            program->App().SetInstanceSocket(dir.filePath(QStringLiteral("socket")));
        }
        ASSERT_TRUE(StartOn(SmallSong()));
        CAppSettings* settings = program->App().GetSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->Get(ESetting::ZoomPercentage), stored > 0 ? 1000 : 10);
        CAutoSave* autoSave = program->App().GetAutoSave();
        ASSERT_NE(autoSave, nullptr);
        EXPECT_TRUE(autoSave->IsEnabled());
        const int minutes = stored > 0 ? CAutoSaveFreqDlg::kMaxMinutes : 1;
        EXPECT_EQ(autoSave->GetTimerInterval(CViewShellBridge::Of(ActiveView())), minutes * 60000);
        watcher.reset();
        program.reset();
        Settle();
    }
}

}  // namespace
}  // namespace CX
