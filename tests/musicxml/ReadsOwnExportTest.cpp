// Songs at the edges of what the program holds: what the export writes, the
// import reads back (many tracks, a meter of 255 beats).
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <string>
#include <vector>

#include "SymbolScene.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackList.h"

namespace musicxmltest {
namespace {

using namespace KE;
using symboltest::SymbolScene;

// Puts one chord in the scene's first measure, writes the score as MusicXML and loads that text
// into a new song. A failed step is only recorded, and the song is returned whatever happened, so
// callers must check it for null.
std::unique_ptr<CSong> ExportAndRead(SymbolScene& scene, int measures) {
    scene.Engrave(0, measures);
    scene.AddChord(0, 0, 0, 0, {{60, 4}}, -1);
    scene.LayOut();
    tinyxml2::XMLDocument doc;
    const CEngineResult written = scene.Score().WriteMusicXml(doc, scene.DC());
    EXPECT_TRUE(written.ok) << written.Text();
    // The import gets printed text and not the document in memory, so printing and parsing are
    // part of what is tested.
    const std::string text = PrintMusicXml(doc);
    std::unique_ptr<CSong> song;
    const CEngineResult read = LoadMusicXmlIntoSong(text.data(), text.size(), song);
    EXPECT_TRUE(read.ok) << read.Text();
    return song;
}

TEST(ReadsOwnExport, SixtyFiveTracks) {
    RegisterMusicXmlLayer();
    RegisterEngraveLayer();
    SymbolScene scene(65, 1);
    auto song = ExportAndRead(scene, 1);
    ASSERT_TRUE(song);
    std::vector<CTrack*> tracks;
    song->GetTrackList()->CollectTracks(tracks, false);
    EXPECT_EQ(tracks.size(), 65u);
}

TEST(ReadsOwnExport, MeterOf255Over64) {
    RegisterMusicXmlLayer();
    RegisterEngraveLayer();
    SymbolScene scene(1, 2, CMeterDef(255, 64));
    auto song = ExportAndRead(scene, 2);
    ASSERT_TRUE(song);
    // This has to hold before measure 0 is asked for its meter, so it ends the test instead of
    // only noting the failure.
    ASSERT_EQ(song->GetConductor()->GetMeasureCount(), 2);
    EXPECT_EQ(song->GetConductor()->GetMeasureAt(0)->GetMeter(), CMeterDef(255, 64));
}

// What the numerator's byte can hold reads; what it cannot is refused by name.
TEST(ReadsOwnExport, MeterNumeratorsUpToTheirByte) {
    RegisterEngraveLayer();
    // A byte holds at most 255. The parts of a sum count together: "200+55" makes 255 and reads,
    // "200+56" makes 256 and does not. Zero would fit the byte but is refused too.
    const struct {
        const char* beats;
        const char* type;
        bool reads;
    } cases[] = {
        {"255", "64", true}, {"200+55", "8", true},  {"99", "1", true},
        {"256", "4", false}, {"200+56", "8", false}, {"0", "4", false},
    };
    for (const auto& c : cases) {
        // The smallest score around the meter under test. Its one rest lasts a quarter, so the
        // meters that read do so without a full measure.
        const std::string xml =
            std::string(
                "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>P"
                "</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes>"
                "<divisions>1</divisions><time><beats>") +
            c.beats + "</beats><beat-type>" + c.type +
            "</beat-type></time></attributes><note><rest/><duration>1</duration></note></measure></part>"
            "</score-partwise>";
        std::unique_ptr<CSong> song;
        const CEngineResult read = LoadMusicXmlIntoSong(xml.data(), xml.size(), song);
        EXPECT_EQ(read.ok, c.reads) << c.beats << "/" << c.type << ": " << read.Text();
        if (!c.reads) {
            // The message must quote the beats as the file has them, so "200+56" and not its sum.
            EXPECT_NE(read.Text().find(c.beats), std::string::npos) << read.Text();
        }
    }
}

}  // namespace
}  // namespace musicxmltest
