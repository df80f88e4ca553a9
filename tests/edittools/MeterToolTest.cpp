// The meter tool on a real score view: the dialog opens on the run of
// measures that keep the clicked measure's meter, a longer meter on a lone
// measure takes the room of an inserted one, and scaling writes a new file.
#include <gtest/gtest.h>

#include <QFile>

#include "app/document/DocumentTemplates.h"
#include "app/document/QVDoc.h"
#include "app/tools/MeterTool.h"
#include "scrivel/foundation/MeterDef.h"
#include "tests/edittools/BarToolFixture.h"

namespace CX {
namespace {

using bartest::Bytes;

class MeterToolTest : public bartest::BarToolFixture {
protected:
    void SetMeter(long first, long count, int num, int den) {
        Prepare([&] {
            const KE::CMeterDef meter(num, den);
            Score().SetMeterOfMeasures(first, count, meter, meter.GetDefaultBeatGrouping(), true);
        });
    }
};

TEST_F(MeterToolTest, AClickOpensTheDialogOnTheRunOfItsMeter) {
    SetMeter(9, 3, 3, 4);
    ASSERT_EQ(Conductor().GetMeter(9).GetMeasureTicks(), 1440);
    Choose<CMeterTool>(CToolMgr::kMeter, true);
    long from = -1, to = -1;
    m_dialogs.meter = [&](CBarToolDialogs::SMeter& m) {
        from = m.from;
        to = m.to;
        EXPECT_EQ(m.meter.GetMeasureTicks(), 1920);
        return false;
    };
    const int steps = Steps();
    ClickAt(4, 480);
    EXPECT_EQ(from, 4);
    EXPECT_EQ(to, 8);
    EXPECT_EQ(Steps(), steps) << "Cancel changes nothing";

    // OK re-meters the measures as one step.
    m_dialogs.meter = [](CBarToolDialogs::SMeter& m) {
        m.meter = KE::CMeterDef(2, 4);
        m.grouping = m.meter.GetDefaultBeatGrouping();
        return true;
    };
    const Bytes before = SongBytes();
    ClickAt(4, 480);
    EXPECT_EQ(UndoName(), "Set Time Signature");
    EXPECT_EQ(Conductor().GetMeter(4).GetMeasureTicks(), 960);
    EXPECT_EQ(Conductor().GetMeter(3).GetMeasureTicks(), 1920);
    ExpectUndoRedoExact(before);
}

// The song's last measures are numbered apart like any other: a click there
// changes the real meter, not a split measure's shown one.
TEST_F(MeterToolTest, TheLastMeasuresAreNotSplitMeasures) {
    Choose<CMeterTool>(CToolMgr::kMeter, true);
    const long last = MeasureCount() - 1;
    for (long measure : {last - 1, last}) {
        bool split = true;
        m_dialogs.meter = [&](CBarToolDialogs::SMeter& m) {
            split = m.split;
            return false;
        };
        ClickAt(measure, 0);
        EXPECT_FALSE(split) << measure;
    }
}

TEST_F(MeterToolTest, ALone34MeasureMade44GainsAnInsertedMeasure) {
    Prepare([&] {
        const KE::CMeterDef meter(3, 4);
        Score().InsertMeasures(5, 1, meter, meter.GetDefaultBeatGrouping());
    });
    ASSERT_EQ(Conductor().GetMeter(5).GetMeasureTicks(), 1440);
    ASSERT_EQ(Conductor().GetMeter(6).GetMeasureTicks(), 1920);
    CMeterTool& tool = Choose<CMeterTool>(CToolMgr::kMeter, true);
    m_dialogs.meter = [](CBarToolDialogs::SMeter& m) {
        EXPECT_EQ(m.from, 5);
        EXPECT_EQ(m.to, 5);
        m.meter = KE::CMeterDef(4, 4);
        m.grouping = m.meter.GetDefaultBeatGrouping();
        return true;
    };
    const long endTick = Conductor().GetMeasureStartTick(6);
    const Bytes before = SongBytes();
    const int steps = Steps();
    ASSERT_TRUE(tool.SetTimeSignature(5, -1));
    Settle();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Set Time Signature");
    EXPECT_EQ(Conductor().GetMeter(5).GetMeasureTicks(), 1920);
    // The music after it moved by the quarter the measure gained.
    EXPECT_EQ(Conductor().GetMeasureStartTick(6), endTick + 480);
    ExpectUndoRedoExact(before);
}

TEST_F(MeterToolTest, ScalingWritesANewDocumentAndLeavesTheSong) {
    CMeterTool& tool = Choose<CMeterTool>(CToolMgr::kMeter, false);
    m_dialogs.scaleMeter = [](long& from, long& to) {
        from = 480;
        to = 240;
        return true;
    };
    QString opened;
    m_dialogs.openDocument = [&](const QString& path) {
        opened = path;
        return true;
    };
    Prepare([&] { Song().SetTitle(&Undo(), "../Odd/Title\x01"); });
    const Bytes before = SongBytes();
    const int steps = Steps();
    const QString path = tool.ScaleMeter();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(opened, path);
    EXPECT_TRUE(path.endsWith("/OddTitle.mid")) << path.toStdString();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Steps(), steps);
    ASSERT_FALSE(m_prompt.Prompts().empty());
    EXPECT_TRUE(m_prompt.Prompts().back().text.startsWith("The scaled song has been saved in the temporary file"));

    // Halved note values: the twelve measures fit in six.
    std::unique_ptr<CQVDoc> scaled = CDocumentTemplates::OpenDocument(path);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->GetSong()->GetConductor()->GetMeasureCount(), 6);
}

TEST_F(MeterToolTest, SafeFileNames) {
    const struct {
        const char* title;
        const char* name;
    } cases[] = {{"Minuet", "Minuet"}, {"a/b\\c", "abc"}, {"..hidden", "hidden"}, {"", "Song"}, {"\t\n", "Song"}};
    for (const auto& c : cases)
        EXPECT_EQ(CMeterTool::SafeFileComponent(QString::fromLatin1(c.title)), QString::fromLatin1(c.name)) << c.title;
    EXPECT_EQ(CMeterTool::SafeFileComponent(QString(200, 'x')).size(), 64);
}

}  // namespace
}  // namespace CX
