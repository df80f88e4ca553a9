// Braces a MIDI import puts over alike tracks, and removing a track's bracket.
#include "EngraveFixture.h"
#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/song/ConductorMeasure.h"

using namespace KE;
using namespace KE::test;

// Fills the song with named tracks, runs the bracket functions on it and compares what they leave
// as plain strings. Tracks() must come first, since it names the fixture's track and adds the
// others; Braces() then reads the brackets of the conductor's first measure as name, first track
// and last track. Braces() keeps no state, so a test can call it after a step to see the effect.
class DefaultBracketsTest : public EngraveFixture {
protected:
    // The fixture's track becomes the first of these.
    std::vector<CTrack*> Tracks(std::initializer_list<std::pair<const char*, int>> named) {
        std::vector<CTrack*> out;
        for (auto [name, program] : named) {
            CTrack* t = out.empty() ? track : song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
            t->SetName(nullptr, name, 0);
            t->SetInstrumentSound(nullptr, 0, program, 0);
            out.push_back(t);
        }
        return out;
    }
    std::vector<std::string> Braces() {
        std::vector<std::string> out;
        // A missing list gives null here and so an empty result, which a test reads as no brackets
        // at all.
        auto* list = dynamic_cast<CEngraveBracketList*>(song.GetConductor()->GetMeasureAt(0)->GetBracketList());
        for (CEngraveBracket* b : list ? list->GetBrackets() : std::vector<CEngraveBracket*>())
            out.push_back(b->GetFullName() + "|" + b->GetFirstTrack()->GetName() + "|" + b->GetLastTrack()->GetName());
        return out;
    }
    const std::vector<std::string> words{"ORG", "HARP", "HRP"};
};

TEST_F(DefaultBracketsTest, OrgansAndHarpsGetABraceNamedByTheirCommonBeginning) {
    Tracks({{"Organ Upper", 19},
            {"Organ Lower", 19},
            {"Harp 1", 46},
            {"Harp 2", 46},
            {"Flute", 73},
            {"Piano RH", 0},
            {"Piano LH", 0}});
    CreateBracketsFromTrackNames(nullptr, *song.GetConductor(), words);
    // The names end in a space because Organ Upper and Organ Lower agree up to and including it.
    EXPECT_EQ(Braces(), (std::vector<std::string>{"Organ |Organ Upper|Organ Lower", "Harp |Harp 1|Harp 2"}));
}

TEST_F(DefaultBracketsTest, RemovingTheBracketOfATrackTakesTheOneThatStartsThere) {
    std::vector<CTrack*> t = Tracks({{"Organ Upper", 19}, {"Organ Lower", 19}});
    AddEngraveBracket(nullptr, *song.GetConductor(), t[0], t[1], kEngraveSquareBracket, nullptr);
    RemoveEngraveBracketOfTrack(nullptr, *song.GetConductor(), t[1]);
    EXPECT_EQ(Braces().size(), 1u) << "the track ends the bracket";
    Begin();
    // Recorded between Begin and End, so that the one Undo() below brings the bracket back.
    RemoveEngraveBracketOfTrack(undo(), *song.GetConductor(), t[0]);
    End();
    EXPECT_TRUE(Braces().empty());
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(Braces().size(), 1u);
}
