// Repeat marks, the repeat compiler's instructions and labels, the walk that
// gives the play order, and played time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConductorFixture.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/MeasureSequence.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

using namespace KE;
using namespace KE::test;

namespace repeat_test {

// A lyric with a number of verses (its lines).
class FakeLyric : public CTrackMeasureSliceEngrave {
public:
    // The number of verses is fixed on construction and decides how many lines GetLine reports.
    FakeLyric(CUndoManager* undo, int verses) : CTrackMeasureSliceEngrave(undo), m_verses(verses) {}
    int IsLyric() const override { return 1; }
    bool GetLine(int line, std::string& text) const override {
        text = "la";
        return line >= 0 && line < m_verses;
    }
    void Delete(CUndoManager* undo, int) override { DeleteUndoable(undo); }
    CTrackMeasureSliceEngrave* Clone(CUndoManager*, CTrackMeasureSlice*) override { return nullptr; }

private:
    int m_verses;
};

class Repeats : public ConductorFixture {
protected:
    // "first-last label" per entry of the play order.
    std::string Order(int chain = kActiveChain) {
        CPlayOrderList list;
        // The list is built anew on each call from the chosen chain, so Order() shows the state of
        // the instructions at that moment.
        conductor->BuildPlayOrder(nullptr, list, /*numberIsVisit=*/false, chain);
        std::string out;
        for (const SPlayOrderEntry& e : list.GetEntries()) {
            if (!out.empty()) out += ", ";
            out += std::to_string(e.first) + "-" + std::to_string(e.last) + " " + e.label;
        }
        return out;
    }
    // The compiled chain of a measure as "label(first..,cont,pass,count)".
    std::string Chain(int index, int chain = kCompiledChain) {
        std::string out;
        // Instructions hang on the last measure of the segment they close, so a measure in the
        // middle of a segment gives an empty string.
        for (const CBranchInstruction* p = M(index)->GetChainHead(chain); p; p = p->GetNext()) {
            if (!out.empty()) out += " ";
            out += p->GetLabel() + "(" + std::to_string(p->GetFirst()) + "," + std::to_string(p->GetContinuation()) +
                   "," + std::to_string(p->GetPass()) + "," + std::to_string(p->GetCount()) + ")";
        }
        return out;
    }
    // Start, End and Ending recompile at once, so the play order can be read after any of them
    // without a further step.
    void Start(int i) { conductor->SetRepeatStartAt(i, true, /*recompile=*/true); }
    void End(int i) { conductor->SetRepeatEndAt(i, true, /*recompile=*/true); }
    // Bit n of the mask stands for pass n + 1: 1 is the first pass, 2 the second, 3 the first two
    // together, 4 the third. The length is the number of measures under the bracket.
    void Ending(int i, int mask, int length = 1) {
        conductor->SetEndingAt(i, mask, length, /*openFlag=*/false, /*recompile=*/true);
    }
    // Gives -1 for a measure without a barline, which keeps that case apart from the styles
    // compared here.
    int Style(int index) {
        const CEngraveBarline* b = M(index)->GetBarline();
        return b ? b->GetStyle() : -1;
    }
};

TEST_F(Repeats, NoMarksPlayOnceThrough) {
    Add(6);
    // One instruction on the last measure covers the whole song. Its continuation, 16001, lies far
    // behind measure 5, so the walk ends there.
    EXPECT_EQ(Chain(5), "Final Ending(0,16001,0,0)");
    EXPECT_EQ(Order(), "0-5 Final Ending");
    EXPECT_EQ(Order(kCompiledChain), "0-5 Final Ending");
}

TEST_F(Repeats, IntroThenARepeatedSection) {
    Add(8);
    Start(2);
    End(5);
    EXPECT_EQ(Chain(1), "Intro(0,2,0,0)");
    // Measure 5 carries one instruction per pass. The first continues at 2, the start of the
    // repeat, and the second goes on to 6.
    EXPECT_EQ(Chain(5), "Repeat #1(2,2,0,0) Repeat #2(2,6,1,1)");
    EXPECT_EQ(Chain(7), "Final Ending(6,16001,0,0)");
    EXPECT_EQ(Order(), "0-1 Intro, 2-5 Repeat #1, 2-5 Repeat #2, 6-7 Final Ending");
    EXPECT_EQ(conductor->MatchesCompiledOrder(), 1);
}

TEST_F(Repeats, FirstAndSecondEnding) {
    Add(6);
    Start(0);
    Ending(3, 1);
    End(3);
    Ending(4, 2);
    // On the second pass the walk leaves after measure 2 and skips measure 3, which belongs to the
    // first pass. The second ending has no label of its own here, since it runs on to the song end
    // as the final ending.
    EXPECT_EQ(Order(), "0-2 Repeat #1, 3-3 Ending #1, 0-2 Repeat #2, 4-5 Final Ending");
}

TEST_F(Repeats, ThreeEndingsWithASharedBracket) {
    Add(5);
    Start(0);
    // Mask 3 puts passes 1 and 2 under one bracket and mask 4 below adds pass 3, so the section is
    // played three times, with measure 2 heard in the first two.
    Ending(2, 3);
    End(2);
    Ending(3, 4);
    EXPECT_EQ(Order(), "0-1 Repeat #1, 2-2 Ending #1, 0-1 Repeat #2, 2-2 Ending #2, 0-1 Repeat #3, 3-4 Final Ending");
}

TEST_F(Repeats, LyricVersesSetTheNumberOfPasses) {
    Add(5);
    CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    // The track needs its measures first, because the look-up below is told not to create a
    // missing one.
    track->EnsureMeasureCount(nullptr, 5);
    CTrackMeasureSlice* slice =
        track->GetMeasure(2, nullptr, CreateMissing::No)->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes);
    // The lyric is in place before the marks are set, so the recompile they trigger sees it. Its
    // three verses call for three passes where the other plain repeats here have two.
    slice->AddEngraveObject(nullptr, new FakeLyric(nullptr, 3));
    Start(1);
    End(2);
    EXPECT_EQ(Order(), "0-0 Intro, 1-2 Repeat #1, 1-2 Repeat #2, 1-2 Repeat #3, 3-4 Final Ending");
}

TEST_F(Repeats, RepeatEndWithoutStartAndASecondRepeatEnd) {
    Add(6);
    // A repeat end with no start before it has no effect on the play order; the song still plays
    // straight through.
    End(1);
    EXPECT_EQ(Order(), "0-5 Final Ending");
    Add(0);
    conductor->SetRepeatEndAt(1, false, /*recompile=*/true);
    Start(0);
    End(1);
    End(3);
    // The second repeat goes back to the measure after the first repeat end.
    EXPECT_EQ(Order(), "0-1 Repeat #1, 0-1 Repeat #2, 2-3 Repeat #1, 2-3 Repeat #2, 4-5 Final Ending");
}

TEST_F(Repeats, RepeatsDoNotNest) {
    Add(5);
    Start(0);
    // The later start wins: measure 0 becomes the intro, and the repeat end on 2 goes back to 1.
    // The end on 3 then has no start of its own and repeats just measure 3, the one after the
    // previous repeat end.
    Start(1);
    End(2);
    End(3);
    EXPECT_EQ(Order(), "0-0 Intro, 1-2 Repeat #1, 1-2 Repeat #2, 3-3 Repeat #1, 3-3 Repeat #2, 4-4 Final Ending");
}

TEST_F(Repeats, OneMeasureRepeat) {
    Add(3);
    // Start and end on the same measure still give two separate passes.
    Start(1);
    End(1);
    EXPECT_EQ(Order(), "0-0 Intro, 1-1 Repeat #1, 1-1 Repeat #2, 2-2 Final Ending");
}

TEST_F(Repeats, RepeatEndOnTheLastMeasure) {
    Add(4);
    Start(1);
    End(3);
    // The third instruction starts at 4, behind the last measure, 3. It has nothing to play, so
    // the order below has no final entry.
    EXPECT_EQ(Chain(3), "Repeat #1(1,1,0,0) Repeat #2(1,4,1,1) Final Ending(4,16001,1,0)");
    EXPECT_EQ(Order(), "0-0 Intro, 1-3 Repeat #1, 1-3 Repeat #2");
}

TEST_F(Repeats, BridgeBetweenRepeats) {
    Add(6);
    Start(0);
    End(1);
    Start(3);
    End(4);
    // Measure 2 lies between two repeats and is played once. It is called a bridge, as the intro
    // label belongs to what comes before the first repeat.
    EXPECT_EQ(Order(), "0-1 Repeat #1, 0-1 Repeat #2, 2-2 Bridge, 3-4 Repeat #1, 3-4 Repeat #2, 5-5 Final Ending");
}

TEST_F(Repeats, CompilingAnEmptySongIsRefused) {
    // With no measures there is no last measure to carry an instruction, so compiling throws
    // instead of returning an empty result.
    EXPECT_THROW(conductor->CompileBranchInstructions(nullptr, /*copyToActive=*/true), COndrelException);
}

TEST_F(Repeats, MarksSetTheBarlines) {
    Add(6);
    Start(2);
    // A repeat start at 2 is drawn on the barline that closes the measure before it, so the style
    // is read from measure 1.
    EXPECT_EQ(Style(1), kBarlineRepeatStart);
    End(3);
    EXPECT_EQ(Style(3), kBarlineFinal);
    Start(4);
    // Measure 3 already closes a repeat, so the start on 4 has to turn its barline into the
    // combined style instead of overwriting the end. End(1) below meets a start in the same way.
    EXPECT_EQ(Style(3), kBarlineRepeatBoth);
    End(1);
    EXPECT_EQ(Style(1), kBarlineRepeatBoth);
    // Clearing a start leaves the barline as it is.
    conductor->SetRepeatStartAt(4, false, /*recompile=*/true);
    EXPECT_EQ(Style(3), kBarlineRepeatBoth);
    EXPECT_EQ(M(4)->IsRepeatStart(), 0);
    EXPECT_EQ(conductor->IsRepeatEnd(3), 1);
    int found = -1;
    EXPECT_EQ(conductor->FindNextRepeatEnd(2, found), 3);
    EXPECT_EQ(found, 1);
    // Nothing is found from 4 on. The index returned is then 0, which is also a valid measure, so
    // a caller must check the found flag.
    EXPECT_EQ(conductor->FindNextRepeatEnd(4, found), 0);
    EXPECT_EQ(found, 0);
}

TEST_F(Repeats, EndingsCoverAndClear) {
    Add(8);
    Start(0);
    // The bracket starts at 2 with length 2, so it covers measures 2 and 3. The one at 4 has
    // length 1 and does not reach 5.
    Ending(2, 1, 2);
    End(3);
    Ending(4, 2, 1);
    EXPECT_EQ(conductor->FindEndingCovering(3), 2);
    EXPECT_EQ(conductor->FindEndingCovering(2), -1);  // its own mask is not looked at
    EXPECT_EQ(conductor->FindEndingCovering(5), -1);  // too far
    EXPECT_EQ(conductor->FindEndingCovering(6), -1);
    // Measure 3 has no bracket of its own: clearing there goes to the one that covers it, at 2,
    // and resets both its mask and its length.
    conductor->ClearEndingAt(3);
    EXPECT_EQ(M(2)->GetEndingMask(), 0);
    EXPECT_EQ(M(2)->GetEndingLength(), 0);
    conductor->ClearEndingAt(6);  // nothing covers it
    EXPECT_EQ(M(4)->GetEndingMask(), 2);
}

TEST_F(Repeats, MarksAreOneUndoStep) {
    Add(6);
    // Start and End take no undo manager, yet their changes land in the open transaction, so one
    // Undo() takes back both marks.
    song.BeginTransaction("Repeat", 0);
    Start(1);
    End(3);
    song.EndTransaction(0, /*setModified=*/false);
    const std::string repeated = "0-0 Intro, 1-3 Repeat #1, 1-3 Repeat #2, 4-5 Final Ending";
    EXPECT_EQ(Order(), repeated);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(Order(), "0-5 Final Ending");
    // Start(1) had created the barline on measure 0, and undo has to remove it again along with
    // the instructions.
    EXPECT_EQ(Style(0), -1);
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(Order(), repeated);
}

TEST_F(Repeats, HandMadeChainsAndTheCompiledOrder) {
    Add(4);
    Start(1);
    End(2);
    EXPECT_EQ(conductor->MatchesCompiledOrder(), 1);
    // A hand-made active chain: jump from measure 3 back to measure 0 once.
    conductor->ClearInstructionChains(nullptr, kActiveChain);
    // The returned instruction is handed to the next call as its predecessor, which puts both on
    // the chain of measure 3 in this order: the first visit goes back to 0, the second ends the
    // song.
    CBranchInstruction* a = conductor->AddBranchInstruction(nullptr, kActiveChain, nullptr, 0, 3, 0, "Da Capo", 0, 0);
    conductor->AddBranchInstruction(nullptr, kActiveChain, a, 0, 3, kContinueAtSongEnd, "Fine", 1, 1);
    EXPECT_EQ(Order(), "0-3 Da Capo, 0-3 Fine");
    // The marks still say repeat 1 to 2, so the active order no longer agrees with the compiled
    // one.
    EXPECT_EQ(conductor->MatchesCompiledOrder(), 0);
    // Checking left the compiled chains as they were.
    EXPECT_EQ(Order(kCompiledChain), "0-0 Intro, 1-2 Repeat #1, 1-2 Repeat #2, 3-3 Final Ending");
    // Overwrites the active chains with the compiled ones. With keepHandEdited false the hand-made
    // instructions go too, which makes the two orders agree again.
    conductor->CopyCompiledInstructions(nullptr, /*keepHandEdited=*/false, -1);
    EXPECT_EQ(conductor->MatchesCompiledOrder(), 1);
}

TEST_F(Repeats, OldChainHeadsFireAtTheNextVisit) {
    Add(4);
    conductor->ClearInstructionChains(nullptr, kActiveChain);
    // A head marked with kOldChainHeadPass is taken at the next visit of its measure. Here the
    // first visit of measure 1 goes back to 0 and the second goes on to 2.
    conductor->AddBranchInstruction(nullptr, kActiveChain, nullptr, 0, 1, 0, "Repeat #1", 0, kOldChainHeadPass);
    conductor->AddBranchInstruction(nullptr, kActiveChain, nullptr, 0, 1, 2, "Repeat #2", 1, 0);
    conductor->AddBranchInstruction(nullptr, kActiveChain, nullptr, 2, 3, kContinueAtSongEnd, "Final Ending", 0,
                                    kOldChainHeadPass);
    EXPECT_EQ(Order(), "0-1 Repeat #1, 0-1 Repeat #2, 2-3 Final Ending");
}

TEST_F(Repeats, ShiftingTargetsKeepsTheMusic) {
    Add(8);
    Start(2);
    End(5);
    conductor->ShiftInstructionTargets(nullptr, /*inserting=*/true, 1, 2);  // two measures inserted at 1
    // The two numbers passed are the first and last index of the range, 1 to 2, so targets move by
    // two: 2 becomes 4 and 6 becomes 8. The segment start, 2, is not shifted, and no measures are
    // really inserted, so the chain is still found on measure 5.
    EXPECT_EQ(Chain(5, kActiveChain), "Repeat #1(2,4,0,0) Repeat #2(2,8,1,1)");
    EXPECT_EQ(Chain(1, kActiveChain), "Intro(0,4,0,0)");
    conductor->ShiftInstructionTargets(nullptr, /*inserting=*/false, 1, 2);
    EXPECT_EQ(Chain(5, kActiveChain), "Repeat #1(2,2,0,0) Repeat #2(2,6,1,1)");
    // A target inside the deleted range goes to the measure after the instruction.
    conductor->ShiftInstructionTargets(nullptr, /*inserting=*/false, 2, 3);
    // Range 2 to 3 is deleted. Target 2 lies inside it and becomes 6, the measure after the
    // instruction on 5; target 6 lies behind it and drops by two to 4.
    EXPECT_EQ(Chain(5, kActiveChain), "Repeat #1(2,6,0,0) Repeat #2(2,4,1,1)");
    // The end continuation is not a measure index and must not be shifted.
    EXPECT_EQ(Chain(7, kActiveChain), "Final Ending(6,16001,0,0)");
}

TEST_F(Repeats, MeasureSequenceAndOccurrences) {
    Add(4);
    Start(1);
    End(2);
    CMeasureSequence sequence;
    sequence.Build(conductor, kActiveChain);
    std::vector<int> measures;
    for (const SMeasureSequenceElement& e : sequence.GetElements()) measures.push_back(e.measure);
    EXPECT_EQ(measures, (std::vector<int>{0, 1, 2, 1, 2, 3}));
    // Element 3 is the second visit of measure 1, and visits count from 0. Its segment goes on to
    // 3, while the segment of the first visit, element 1, goes back to 1.
    EXPECT_EQ(sequence.GetAt(3).number, 1);
    EXPECT_EQ(sequence.GetAt(3).segmentLast, 2);
    EXPECT_EQ(sequence.GetAt(3).continuation, 3);
    EXPECT_EQ(sequence.GetAt(1).continuation, 1);
    EXPECT_EQ(sequence.FindOccurrence(2, 1), &sequence.GetAt(4));
    // A visit number beyond the last one gives the last visit of that measure, and a measure that
    // is not played at all gives the first element.
    EXPECT_EQ(sequence.FindOccurrence(2, 5), &sequence.GetAt(4));
    EXPECT_EQ(sequence.FindOccurrence(9, 0), &sequence.GetAt(0));
}

TEST_F(Repeats, PlayedTimeAcrossARepeat) {
    Add(4);
    Start(1);
    End(2);
    // Played: 0, 1, 2, 1, 2, 3 (1920 ticks each).
    CLocation loc;
    int pass = -1;
    conductor->GetLocationOfPlayedTick(0, loc, pass);
    EXPECT_EQ(loc, L(0, 0));
    // Three played measures, 0, 1 and 2, lie before this tick, so it falls 100 ticks into the
    // second pass of measure 1.
    conductor->GetLocationOfPlayedTick(3 * 1920 + 100, loc, pass);
    EXPECT_EQ(loc, L(1, 100));
    EXPECT_EQ(pass, 1);
    conductor->GetLocationOfPlayedTick(1920 + 5, loc, pass);
    EXPECT_EQ(loc, L(1, 5));
    EXPECT_EQ(pass, 0);
    conductor->GetLocationOfPlayedTick(5 * 1920 + 7, loc, pass);
    EXPECT_EQ(loc, L(3, 7));

    LONG tick = 0;
    conductor->GetPlayedTickOfLocation(tick, L(2, 10), 0);
    EXPECT_EQ(tick, 2 * 1920 + 10);
    // Measure 2 stands at places 2 and 4 of the played order, so pass 1 starts after four
    // measures. Pass 7 below does not exist and is answered with the last one.
    conductor->GetPlayedTickOfLocation(tick, L(2, 10), 1);
    EXPECT_EQ(tick, 4 * 1920 + 10);
    conductor->GetPlayedTickOfLocation(tick, L(2, 10), 7);
    EXPECT_EQ(tick, 4 * 1920 + 10);
    LONG length = 0;
    conductor->GetPlayedLength(length);
    // Four written measures become six played ones.
    EXPECT_EQ(length, 6 * 1920);
}

TEST_F(Repeats, PlayedTimeCountsBothPassesOfAOneMeasureRepeat) {
    Add(3);
    Start(1);
    End(1);
    // Played: 0, 1, 1, 2.
    const struct {
        LONG played;
        CLocation location;
        int pass;
    } cases[] = {
        {1920 + 10, L(1, 10), 0},
        {2 * 1920 + 10, L(1, 10), 1},
        {3 * 1920 + 10, L(2, 10), 0},
    };
    for (const auto& c : cases) {
        CLocation loc;
        int pass = -1;
        conductor->GetLocationOfPlayedTick(c.played, loc, pass);
        EXPECT_EQ(loc, c.location) << c.played;
        EXPECT_EQ(pass, c.pass) << c.played;
    }
    LONG tick = 0;
    // The way back has to count the first pass as well: two measures lie before the second pass of
    // measure 1, and three before measure 2.
    conductor->GetPlayedTickOfLocation(tick, L(1, 10), 1);
    EXPECT_EQ(tick, 2 * 1920 + 10);
    conductor->GetPlayedTickOfLocation(tick, L(2, 10), 0);
    EXPECT_EQ(tick, 3 * 1920 + 10);
}

}  // namespace repeat_test
