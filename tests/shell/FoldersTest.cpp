// Where the program's own files live, and how their folders are made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <vector>

#include "app/shell/AppFolders.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace {

int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

class FoldersTest : public ::testing::Test {
protected:
    CAppFolders::SRoots roots() const {
        return {m_tmp.path() + "/data/Ondrel", m_tmp.path() + "/docs/Cantrix", m_tmp.path() + "/share/cantrix"};
    }
    QTemporaryDir m_tmp;
    CScriptedPrompt m_prompt;
};

TEST_F(FoldersTest, EveryKindHasItsPlaceAndItsFolderIsMadePrivate) {
    CAppFolders folders(roots());
    const QString d = roots().data, s = roots().share, u = roots().documents;
    const struct {
        int kind;
        QString path;
        QString madeFolder;  // empty: nothing is made
    } cases[] = {
        {0, s, {}},
        {1, d + "/Brenlo.ini", d},
        {2, u + "/Songs", u + "/Songs"},
        {3, u + "/Templates", u + "/Templates"},
        {4, d + "/Cantrix/MidiDev.cfg", d + "/Cantrix"},
        {5, d + "/Cantrix/MDevCfg.tmp", d + "/Cantrix"},
        {6, s + "/Cantrix.chm", {}},
        {7, d + "/Cantrix/Recover", d + "/Cantrix/Recover"},
        {8, d + "/Cantrix/trace.txt", d + "/Cantrix"},
        {9, d + "/Cantrix/ondrel.dmp", d + "/Cantrix"},
        {10, s + "/BBPlugin", {}},
        {11, d + "/BBPlugin/Styles", d + "/BBPlugin/Styles"},
        {12, d, {}},
        {-1, d, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(folders.GetPath(c.kind), c.path);
        if (!c.madeFolder.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.madeFolder).isDir());
            EXPECT_EQ(modeOf(c.madeFolder), 0700);
        }
    }
    // The installed folders are never made, and nothing warned.
    EXPECT_FALSE(QFileInfo::exists(s));
    EXPECT_TRUE(m_prompt.Prompts().empty());
    // Missing parents were made, private as well.
    EXPECT_EQ(modeOf(m_tmp.path() + "/data"), 0700);
}

TEST_F(FoldersTest, AFolderIsLookedAtOncePerRun) {
    CAppFolders folders(roots());
    const QString recover = folders.GetPath(kPathRecover);
    ASSERT_TRUE(QDir(recover).removeRecursively());
    EXPECT_EQ(folders.GetPath(kPathRecover), recover);
    EXPECT_FALSE(QFileInfo::exists(recover));
    // The next run looks again.
    CAppFolders next(roots());
    next.GetPath(kPathRecover);
    EXPECT_TRUE(QFileInfo(recover).isDir());
}

TEST_F(FoldersTest, AFolderThatCannotBeMadeWarnsOncePerKind) {
    // A plain file where the data folder's parent should be: no one can make it.
    QFile blocker(m_tmp.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CAppFolders::SRoots r = roots();
    r.data = blocker.fileName() + "/Ondrel";
    CAppFolders folders(r);
    std::vector<int> helpTopics;
    folders.SetHelpHandler([&](int topic) { helpTopics.push_back(topic); });
    m_prompt.Queue(EPromptAnswer::No);

    // The failed call gives the folder alone; later calls the full path.
    EXPECT_EQ(folders.GetPath(kPathTrace), r.data + "/Cantrix");
    EXPECT_EQ(folders.GetPath(kPathTrace), r.data + "/Cantrix/trace.txt");
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    const QString& text = m_prompt.Prompts()[0].text;
    EXPECT_TRUE(text.startsWith("(Warning: 7274) Ondrel Cantrix needs the following folder")) << text.toStdString();
    EXPECT_TRUE(text.contains(r.data + "/Cantrix"));
    EXPECT_EQ(m_prompt.Prompts()[0].buttons, EPromptButtons::YesNo);
    EXPECT_TRUE(helpTopics.empty());

    // Another kind warns once of its own; Yes asks for the help topic.
    folders.GetPath(kPathRecover);
    folders.GetPath(kPathRecover);
    EXPECT_EQ(m_prompt.Prompts().size(), 2u);
    EXPECT_EQ(helpTopics, std::vector<int>{85});
}

TEST_F(FoldersTest, DefaultRootsFollowTheDesktopFolders) {
    const CAppFolders::SRoots r = CAppFolders::DefaultRoots();
    EXPECT_EQ(r.data, qEnvironmentVariable("XDG_DATA_HOME") + "/Ondrel");
    EXPECT_EQ(r.documents, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Cantrix");
    EXPECT_TRUE(r.share.endsWith("/share/cantrix"));
}

}  // namespace
}  // namespace CX
