// MusicXML export of a song whose measures of nothing are kept as their
// state, as a transcribed file is held: the file is the one written with
// every measure made, and the measures stay kept.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/layout/EngravingPass.h"
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "tests/engrave/PagedScore.h"

namespace musicxmltest {
namespace {

using namespace KE;
using namespace KE::test;

class ExportKeptMeasures : public PagedScoreFixture {
protected:
    std::vector<CTrack*> tracks;

    void SetUp() override {
        PagedScoreFixture::SetUp();
        RegisterMusicXmlLayer();
        tracks = {track};
        for (int i = 1; i < 3; ++i) {
            CTrack* t = song.GetTrackList()->AddTrack(nullptr, Placement::After, tracks.back());
            t->EnsureMeasureCount(nullptr, 8);
            song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, t, Placement::After, nullptr);
            tracks.push_back(t);
        }
        Note(1, 480, 67, L(1, 960));
        // Resting staves whose clefs and keys change where nothing sounds.
        for (int m = 3; m < 8; ++m) tracks[1]->GetMeasure(m, nullptr, CreateMissing::No)->SetClef(nullptr, kClefBass);
        for (int m = 5; m < 8; ++m)
            tracks[2]->GetMeasure(m, nullptr, CreateMissing::No)->SetKeySignature(nullptr, 2, kKeyFlats, true);
        score.reset();
    }

    // The song laid out as page output does and written, with the count of
    // measures held after the layout; the score is gone when this returns
    // (its staff measures point to the song's measures).
    std::string Exported(bool keep, int* heldAfterLayout = nullptr) {
        auto laid = std::make_unique<CScore>(&song, nullptr);
        auto dc = CreateMeasuringContext(100);
        const CSize size = GetLogicalPageSize(song.GetCurrentStaffArrangement()->GetPageOptions(), *dc);
        laid->SetPageSize(size.cx, size.cy);
        SEngravingPassOptions options;
        options.sliceStaffMeasures = 8192;
        options.keepBlankMeasuresAsState = keep;
        CDrawnEngravingPass pass(options);
        if (auto failure = LayOutPages(song, *laid, pass)) ADD_FAILURE() << *failure;
        if (heldAfterLayout) *heldAfterLayout = HeldCount();
        tinyxml2::XMLDocument doc;
        const CEngineResult result = laid->WriteMusicXml(doc, dc.get());
        EXPECT_TRUE(result.ok) << result.Text();
        return PrintMusicXml(doc);
    }
    int HeldCount() const {
        int held = 0;
        for (CTrack* t : tracks)
            for (int m = 0; m < t->GetMeasureCount(); ++m) held += t->GetHeldMeasure(m) != nullptr;
        return held;
    }
};

TEST_F(ExportKeptMeasures, TheFileIsTheOneOfMadeMeasuresAndTheyStayKept) {
    const std::string made = Exported(false);
    ASSERT_NE(made.find("<fifths>-2</fifths>"), std::string::npos);
    ASSERT_NE(made.find("<sign>F</sign>"), std::string::npos);

    for (CTrack* t : tracks) t->GetMeasureArray()->StandInBlankMeasures();
    int held = 0;
    EXPECT_EQ(Exported(true, &held), made);
    ASSERT_LT(held, 3 * 8);
    EXPECT_EQ(HeldCount(), held);
}

}  // namespace
}  // namespace musicxmltest
