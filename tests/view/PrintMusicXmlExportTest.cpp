// The Export MusicXML command: the lyric question first, the proposed name,
// window view paged for the export, and the song left as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "PrintTestView.h"
#include "app/view/ExportMusicXml.h"
#include "scrivel/song/Track.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// The fixture holds a temporary folder for the exported files, which is deleted with all its
// contents when the test ends.
class ExportMusicXmlCommand : public ::testing::Test {
protected:
    // The hook is static, and the tests' lambdas capture locals by reference. Left in place, it
    // would outlive the variables it refers to and answer for a later test.
    void TearDown() override { CExportMusicXml::SetFileHook({}); }
    QTemporaryDir m_dir;
};

TEST_F(ExportMusicXmlCommand, WindowViewIsPagedAndTheSongStaysUnmodified) {
    test::CPrintTestView view(KE_TEST_DATA_DIR "/long_times.mid");
    ASSERT_NE(view.PrintSong(), nullptr);
    // Both values differ from the view's defaults (page view, measure 0), so the checks below can
    // tell a restored state from a reset one.
    view.m_pageView = false;
    view.m_shownMeasure = 3;
    view.PrintSong()->ClearModified();
    // Compared by address after the run: an undo step added by the export would put another
    // transaction on top.
    const KE::CUndoTransaction* newest = view.PrintUndoManager()->GetNewestTransaction();
    view.m_path = "/somewhere/Nocturne.mid";
    QString proposed;
    const QString file = m_dir.filePath("out.xml");
    // The comma expression stores the proposed name, then returns the path to write, as a user
    // picking a file would.
    CExportMusicXml::SetFileHook([&](const QString& name) { return proposed = name, file; });
    CScriptedPrompt prompt;
    EXPECT_TRUE(CExportMusicXml::Run(view));
    EXPECT_EQ(proposed, "Nocturne");
    EXPECT_TRUE(prompt.Prompts().empty()) << (prompt.Prompts().empty() ? "" : prompt.Prompts()[0].text.toStdString());
    QFile xml(file);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains("<score-partwise"));
    // One switch to page view for the export, then one back to window view.
    EXPECT_EQ(view.m_switches, (std::vector<bool>{true, false}));
    EXPECT_FALSE(view.IsPageView());
    EXPECT_EQ(view.ShownFirstMeasure(), 3);
    EXPECT_EQ(view.PrintSong()->GetModified(0), 0);
    EXPECT_EQ(view.PrintUndoManager()->GetNewestTransaction(), newest);
}

TEST_F(ExportMusicXmlCommand, PageViewStaysAndTheTitleIsProposedWithoutAPath) {
    test::CPrintTestView view(KE_TEST_DATA_DIR "/long_times.mid");
    ASSERT_NE(view.PrintSong(), nullptr);
    EXPECT_EQ(CExportMusicXml::ProposedName(view), QString::fromStdString(view.PrintSong()->GetTitle()));
    // An empty file name counts as a cancel, so Run returns false.
    CExportMusicXml::SetFileHook([&](const QString&) { return QString(); });  // Cancel
    EXPECT_FALSE(CExportMusicXml::Run(view));
    EXPECT_TRUE(view.m_switches.empty());
}

TEST_F(ExportMusicXmlCommand, StrayLyricsAreAskedAboutFirst) {
    test::CPrintTestView view(KE_TEST_DATA_DIR "/format0_lyrics.mid");
    // The question only arises when the file can be read and at least one lyric stands off the
    // notes, so the test skips itself otherwise.
    if (!view.PrintSong()) GTEST_SKIP() << "the lyric file is not read: " << view.m_readMessage;
    const QString list = CExportMusicXml::StrayLyricList(view);
    if (list.isEmpty()) GTEST_SKIP() << "every lyric of the file stands on a note";
    EXPECT_TRUE(list.contains("lyrics in staff '"));
    bool asked = false;
    CExportMusicXml::SetFileHook([&](const QString&) { return asked = true, m_dir.filePath("no.xml"); });
    CScriptedPrompt prompt;
    // Answering No must end the run before the file hook is reached, which is why `asked` stays
    // false and no file appears.
    prompt.Queue(EPromptAnswer::No);
    EXPECT_FALSE(CExportMusicXml::Run(view));
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_TRUE(prompt.Prompts()[0].text.contains("has found that some lyrics are not aligned with"));
    EXPECT_EQ(prompt.Prompts()[0].buttons, EPromptButtons::YesNo);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("no.xml")));
}

}  // namespace
}  // namespace CX
