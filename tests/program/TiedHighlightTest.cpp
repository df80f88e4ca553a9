// A note held over a barline, written as a half note tied to a whole note,
// lights as one while it sounds: Space plays it in the assembled program and
// the whole note of the second measure is lit and drawn sounding with the
// half note it continues, and both go dark when the note ends.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSpinBox>
#include <QTest>

#include <vector>

#include "ProgramFixture.h"
#include "app/shell/MainToolBar.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/symbols/NoteHead.h"

namespace CX {
namespace {

class TiedHighlightTest : public ProgramFixture {
protected:
    void TearDown() override {
        if (CCantrixView* view = View(); view && view->IsPlaying()) view->StopPlayback(true, false);
        ProgramFixture::TearDown();
    }
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    static KE::CRecPlayEngine& Engine() { return KE::CMidiPortManager::GetMidiPortManager()->GetEngine(); }

    // The lit note heads, as measure indexes of their chords.
    std::vector<long> LitHeads(KE::CNoteHead* first) const {
        std::vector<long> lit;
        for (KE::CNoteHead* h = first; h; h = h->GetNextTied())
            if (h->HasFlags(KE::kOndrelSounding)) lit.push_back(h->GetMeasureIndex());
        return lit;
    }
    // Pixels of the sounding colour inside the head's glyph on the window.
    int SoundingPixels(KE::CNoteHead* head) const {
        const QImage image = View()->grab().toImage();
        auto dc = View()->ClientContextForRegion();
        const KE::CRect r = head->GetAbsoluteHitBounds(dc.get());
        const QRect box = View()->PageToDevice(QRect(int(r.left), int(r.top), int(r.Width()), int(r.Height())));
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                if (!image.rect().contains(x, y)) continue;
                const QColor c = image.pixelColor(x, y);
                // Magenta, also where it blends with the tint or the paper.
                if (c.red() > 180 && c.blue() > c.green() + 60) ++count;
            }
        return count;
    }
};

TEST_F(TiedHighlightTest, TheTiedContinuationLightsWithTheNoteAndGoesDarkWithIt) {
    const QString song = dir.filePath(QStringLiteral("tied.mid"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KE_TEST_DATA_DIR "/tied_half_to_whole.mid"), song));
    ASSERT_TRUE(StartOn(song));
    SettleLayout();
    CCantrixView& view = *View();
    // Twice as fast: a measure of 60 beats a minute takes 2 s.
    program->Frame()->MainToolBar()->PercentBox()->setValue(200);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return view.IsPlaying(); }, 5000));

    // The note sounds from beat 3 of the first measure to the end of the second.
    ASSERT_TRUE(WaitFor([&] { return !view.IsPlaying() || view.PlayMeasure() == 1; }));
    ASSERT_TRUE(view.IsPlaying());
    ASSERT_EQ(view.HighlightedCount(), 1) << "the held note is the one lit";
    auto* first = dynamic_cast<KE::CNoteHead*>(view.HighlightedObject(0));
    ASSERT_NE(first, nullptr);
    KE::CNoteHead* whole = first->GetNextTied();
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(first->GetMeasureIndex(), 0);
    ASSERT_EQ(whole->GetMeasureIndex(), 1);
    EXPECT_EQ(whole->GetNextTied(), nullptr);
    EXPECT_EQ(LitHeads(first), (std::vector<long>{0, 1})) << "every head of the tied series is lit";
    EXPECT_GT(SoundingPixels(whole), 3) << "the whole note is drawn sounding";
    EXPECT_GT(SoundingPixels(first), 3) << "and so is the half note it continues";

    // The quarters of the third measure: the held note is over.
    ASSERT_TRUE(WaitFor([&] { return !view.IsPlaying() || view.PlayMeasure() == 2; }));
    ASSERT_TRUE(view.IsPlaying());
    Settle();
    EXPECT_TRUE(LitHeads(first).empty());
    EXPECT_EQ(SoundingPixels(whole), 0);
    EXPECT_EQ(SoundingPixels(first), 0);
    view.StopPlayback(true, false);
    ASSERT_TRUE(WaitFor([] { return !Engine().IsPlaying(); }, 5000));
}

}  // namespace
}  // namespace CX
