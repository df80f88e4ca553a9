/*
 * Checks how candidate divisions between two hands are ordered and built, then divides whole
 * tracks into a right-hand and a left-hand track. The node tests make nodes directly and compare
 * them through pointers. The split tests build a small song, transcribe its track and pass that
 * written form to the splitter, which needs it as input. They then read the pitches back from the
 * event streams of the new tracks, so what is checked is the notes themselves and not just the
 * notation.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TranscribeTestSupport.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/transcribe/HandSplitNode.h"
#include "scrivel/transcribe/HandSplitter.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::Note;

namespace {

// Cost and flag are set after construction, because the constructor takes the cost from a
// predecessor and gives zero without one.
CHandSplitNode node(int cost, int best) {
    CHandSplitNode n(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    n.cost = cost;
    n.best = best;
    return n;
}

// The comparison takes pointers to pointers, the form needed for ordering an array of node
// pointers, so each node first gets a local pointer whose address can be passed.
int compare(const CHandSplitNode& a, const CHandSplitNode& b) {
    const CHandSplitNode* pa = &a;
    const CHandSplitNode* pb = &b;
    return CompareHandSplitNodes(&pa, &pb);
}

// Pitches come in stream order with other events skipped, so the notes of a chord appear in
// whatever order the stream holds them.
std::vector<int> pitches(const CTrack& t) {
    std::vector<int> out;
    for (CMidiEvent* e = t.GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsNoteOn()) out.push_back(static_cast<CEventNoteOn*>(e)->GetPitch());
    return out;
}

// The written form and the split use the same options. An unexpected result code is recorded as a
// failure, but the result is still returned.
SHandSplitResult splitHands(tx::SongBuilder& b, CTrack* t, int expectedResult = 1) {
    CTranscriptionOptions options;
    auto written = TranscribeTrackToWritten(*t, options);
    SHandSplitResult r;
    EXPECT_EQ(CHandSplitter::SplitHands(*t, nullptr, options, *written, r), expectedResult);
    return r;
}

}  // namespace

TEST(HandSplitNode, OrderingPutsFlaggedDivisionsFirstThenCheaper) {
    struct Case {
        int costA, bestA, costB, bestB, expected;
    };
    // The flag outranks the cost: 900 flagged comes before 100 unflagged. Cost decides between two
    // flagged or two unflagged nodes, and may be negative. In the last case the flags are 7 and 1,
    // and the cheaper node still comes first.
    const Case cases[] = {
        {900, 1, 100, 0, -1}, {100, 0, 900, 1, 1}, {5, 1, 7, 1, -1}, {7, 0, 5, 0, 1},
        {-3, 0, 0, 0, -1},    {4, 1, 4, 1, 0},     {4, 0, 4, 0, 0},  {4, 7, 9, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare(node(c.costA, c.bestA), node(c.costB, c.bestB)), c.expected)
            << c.costA << "/" << c.bestA << " vs " << c.costB << "/" << c.bestB;
    // Sorting a batch: flagged ones by cost, then the rest by cost.
    std::vector<CHandSplitNode> batch = {node(50, 0), node(900, 1), node(10, 0), node(20, 1)};
    // The slots point into the batch, so the batch must not grow or move while they are in use.
    std::vector<const CHandSplitNode*> slots;
    for (const CHandSplitNode& n : batch) slots.push_back(&n);
    std::sort(slots.begin(), slots.end(),
              [](const CHandSplitNode* a, const CHandSplitNode* b) { return CompareHandSplitNodes(&a, &b) < 0; });
    std::vector<int> costs;
    for (const CHandSplitNode* n : slots) costs.push_back(n->cost);
    // 900 is the highest cost of the four, yet its flag puts it ahead of 10.
    EXPECT_EQ(costs, (std::vector<int>{20, 900, 10, 50}));
}

TEST(HandSplitNode, ConstructionCopiesThePredecessorsCostAndLinksNothing) {
    CHandSplitNode first(0, nullptr, 0, 0, 60, 48, 0, 2, 0, 2, nullptr);
    EXPECT_EQ(first.cost, 0);
    EXPECT_EQ(first.best, 0);
    first.cost = 700;
    CHandSplitNode second(500, nullptr, 72, 72, 0, 0, 1, 0, 1, 0, &first);
    EXPECT_EQ(second.cost, 700);
    EXPECT_EQ(first.successorCount, 0);
    // Changing the predecessor again shows that the cost was copied at construction and is not
    // read through the link.
    first.cost = 900;
    EXPECT_EQ(second.cost, 700);
    EXPECT_EQ(second.leftHigh, 0);
    EXPECT_EQ(second.leftCount, 0);
}

TEST(HandSplit, TwoHandPieceGoesToPianoRhAndPianoLh) {
    tx::SongBuilder b;
    b.Measures(2);
    // clang-format off
    CTrack* t = b.Track({{72, 0, 470},    {48, 0, 950},    {74, 480, 950},  {76, 960, 1430}, {43, 960, 1900},
                         {77, 1440, 1900}, {79, 1920, 2390}, {36, 1920, 3800}, {77, 2400, 2870}, {76, 2880, 3350},
    // clang-format on
                         {74, 3360, 3830}},
                        "Piano");
    SHandSplitResult r = splitHands(b, t);
    ASSERT_TRUE(r.rightHand && r.leftHand);
    EXPECT_EQ(r.rightHand->GetName(), "Piano RH");
    EXPECT_EQ(r.rightHand->GetShortName(), "RH");
    EXPECT_EQ(r.leftHand->GetName(), "Piano LH");
    EXPECT_EQ(pitches(*r.rightHand), (std::vector<int>{72, 74, 76, 77, 79, 77, 76, 74}));
    EXPECT_EQ(pitches(*r.leftHand), (std::vector<int>{48, 43, 36}));
    ASSERT_TRUE(r.rightWritten && r.leftWritten);
    EXPECT_EQ(r.rightWritten->GetMeasure(0)->clef, kClefTreble);
    EXPECT_EQ(r.leftWritten->GetMeasure(0)->clef, kClefBass);
    EXPECT_EQ(r.leftWritten->GetMeasure(1)->clef, kClefBass);
    // The source keeps its notes; the new tracks follow it in the list.
    EXPECT_EQ(pitches(*t).size(), 11u);
    // The resulting order is source, right hand, left hand.
    EXPECT_EQ(b.Song().GetTrackList()->GetTrackAfter(t), r.rightHand);
    EXPECT_EQ(b.Song().GetTrackList()->GetTrackAfter(r.rightHand), r.leftHand);
}

TEST(HandSplit, WideChordsAreDividedAndHugeChordsStayBounded) {
    tx::SongBuilder b;
    b.Measures(2);
    std::vector<Note> notes = {{48, 0, 1900}, {52, 0, 1900}, {55, 0, 1900}, {72, 0, 1900}, {76, 0, 1900},
                               {79, 0, 1900}};
    for (int p = 40; p < 80; p += 2) notes.push_back({p, 1920, 3800});  // twenty notes at once
    CTrack* t = b.Track(notes);
    SHandSplitResult r = splitHands(b, t);
    const std::vector<int> right = pitches(*r.rightHand), left = pitches(*r.leftHand);
    // The opening chord comes first in time, so the first three pitches of each hand belong to it.
    // They are sorted because the order of notes struck together does not matter here.
    std::vector<int> firstRight(right.begin(), right.begin() + 3), firstLeft(left.begin(), left.begin() + 3);
    std::sort(firstRight.begin(), firstRight.end());
    std::sort(firstLeft.begin(), firstLeft.end());
    EXPECT_EQ(firstRight, (std::vector<int>{72, 76, 79}));
    EXPECT_EQ(firstLeft, (std::vector<int>{48, 52, 55}));
    // Six notes and then twenty make 26, so a note dropped or doubled changes the sum. More than
    // three in each hand means that the twenty-note chord was shared between them.
    EXPECT_EQ(right.size() + left.size(), notes.size());
    EXPECT_GT(right.size(), 3u);
    EXPECT_GT(left.size(), 3u);
}

TEST(HandSplit, TrackWithoutNotesGivesTwoEmptyTracks) {
    tx::SongBuilder b;
    b.Measures(1);
    CTrack* t = b.Track({}, "Organ");
    SHandSplitResult r = splitHands(b, t);
    ASSERT_TRUE(r.rightHand && r.leftHand);
    EXPECT_EQ(r.rightHand->GetName(), "Organ RH");
    EXPECT_EQ(r.leftHand->GetName(), "Organ LH");
    EXPECT_TRUE(pitches(*r.rightHand).empty());
    EXPECT_TRUE(pitches(*r.leftHand).empty());
    // With nothing to write the split still reports success and names both tracks, but gives no
    // written form for the right hand.
    EXPECT_FALSE(r.rightWritten);
}
