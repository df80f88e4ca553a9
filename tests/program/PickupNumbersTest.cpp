// A MIDI file that starts with a pickup, opened in the assembled program: the
// pickup is bar 0 wherever a measure number shows or is typed, as in the
// drawn bar numbers, and the first full bar is bar 1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <string>

#include "../SongBytes.h"
#include "ProgramFixture.h"
#include "app/dialogs/IntegerValueDlg.h"
#include "app/shell/CommandId.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/MeasureNumbering.h"
#include "scrivel/song/Song.h"

namespace CX {
namespace {

// One quarter-note upbeat in 1/4, then `bars` bars of 4/4 quarters.
QByteArray PickupSong(int bars) {
    QByteArray events("\x00\xFF\x58\x04\x01\x02\x18\x08\x00\xC0\x49", 11);
    const int quarters = 1 + bars * 4;
    for (int q = 0; q < quarters; ++q) {
        if (q == 1) events.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
        AppendQuarter(events, char(q == 0 ? 67 : 72 + (q % 4)));
    }
    return Format0File(events);
}

class PickupNumbers : public ProgramFixture {
protected:
    KE::CSong* OpenPickupSong() {
        if (!StartOn(WriteFile(QStringLiteral("pickup.mid"), PickupSong(12)))) return nullptr;
        SettleLayout();
        CQVView* view = ActiveView();
        return view ? view->GetSong() : nullptr;
    }

    // "Go to Measure" answered with the number typed; the measure index the
    // view then stands at, -1 when the dialog did not come.
    int GoToMeasure(const QString& typed, int& lowest) {
        bool asked = false;
        RunWithDialog(CommandId::ViewGoToMeasure, [&](QWidget* modal) {
            auto* dialog = dynamic_cast<CGoToMeasureDlg*>(modal);
            if (!dialog) return;
            asked = true;
            lowest = dialog->ValueEdit()->text().toInt();
            dialog->ValueEdit()->setText(typed);
            dialog->accept();
        });
        CQVView* view = ActiveView();
        return asked && view ? int(view->PlaybackLocation().m_measure) : -1;
    }
};

TEST_F(PickupNumbers, ThePickupIsBarZeroInThePositionTextAndTheGoToEntry) {
    KE::CSong* song = OpenPickupSong();
    ASSERT_TRUE(song);
    KE::CConductor* conductor = song->GetConductor();
    ASSERT_TRUE(conductor && conductor->GetMeasureCount() > 2);
    ASSERT_TRUE(conductor->GetMeasureAt(0)->IsUpbeat());

    // The position text (status bar, note entry messages) and the numbers
    // the pages draw count alike: the pickup 0, the first full bar 1.
    struct Case {
        int index;
        LONG ticks;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, "0/1/0"}, Case{1, 0, "1/1/0"}, Case{1, 960, "1/3/0"}, Case{5, 480, "5/2/0"}}) {
        std::string text;
        conductor->FormatLocation(text, KE::CLocation(c.index, KE::CSlice::FromTicks(c.ticks)), "%i/%i/%i");
        EXPECT_EQ(text, c.text) << "measure index " << c.index;
        EXPECT_EQ(KE::CMeasureNumbering::GetMeasureNumber(*song, c.index, nullptr), c.index) << "drawn number";
    }
    int measure = 0, beat = 0, tick = 0;
    KE::CMeasureNumbering::SplitLocation(*song, KE::CLocation(3, KE::CSlice::FromTicks(480)), measure, beat, tick);
    EXPECT_EQ(measure, 3);
    EXPECT_EQ(beat, 2);

    // A saved song keeps the numbering.
    const std::unique_ptr<KE::CSong> reread = KE::test::LoadSong(KE::test::SaveSong(*song));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetFirstMeasureNumber(), 0);

    // "Go to Measure" takes the same numbers: it offers the pickup's 0 first,
    // 1 is the first full bar, 0 the pickup.
    int lowest = -1;
    EXPECT_EQ(GoToMeasure(QStringLiteral("4"), lowest), 4);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(GoToMeasure(QStringLiteral("1"), lowest), 1);
    EXPECT_EQ(GoToMeasure(QStringLiteral("0"), lowest), 0);
}

}  // namespace
}  // namespace CX
