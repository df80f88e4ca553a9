// The score's operations on hairpins, octave lines, pedal marks and line
// shapes over laid-out pages: each add is one named undo step that undo
// takes back to the byte, and pedal marks turn into sustain-pedal events and
// back without change.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PagedScore.h"
#include "scrivel/engrave/EngraveCrescendo.h"
#include "scrivel/engrave/EngraveOctave.h"
#include "scrivel/engrave/EngravePedal.h"
#include "scrivel/engrave/EngraveShape.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Crescendo.h"
#include "scrivel/symbols/Octave.h"
#include "scrivel/symbols/Pedal.h"
#include "scrivel/symbols/Shape.h"
#include "scrivel/symbols/SpanningEdits.h"

namespace KE::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One sustain-pedal event: tick and value.
struct Sustain {
    // Counted from the start of the song at 1920 ticks a measure, so 6720 is 3 * 1920 + 960, the
    // location 3:960.
    LONG tick;
    int value;
    bool operator==(const Sustain& o) const { return tick == o.tick && value == o.value; }
};
// Prints as value@tick, for example 127@480, so that a failed comparison of two event lists can be
// read.
std::ostream& operator<<(std::ostream& out, const Sustain& s) { return out << s.value << "@" << s.tick; }

// A pedal mark as stored: start and end.
struct Mark {
    // The end is a location of its own, and a mark that runs to the end of measure 0 has the end
    // 1:0, not a tick 1920 in measure 0.
    CLocation start, end;
    bool operator==(const Mark& o) const { return start == o.start && end == o.end; }
};
// Prints measure:tick for both ends, for example 0:480-1:0.
std::ostream& operator<<(std::ostream& out, const Mark& m) {
    return out << m.start.m_measure << ":" << m.start.m_slice.ToTicks() << "-" << m.end.m_measure << ":"
               << m.end.m_slice.ToTicks();
}

class SpanningEdits : public PagedScoreFixture {
public:
    // The base class sets up first and the notes are added after it. Each one ends where the next
    // measure begins, so the note of measure 2 runs from 2:0 to 3:0.
    void SetUp() override {
        PagedScoreFixture::SetUp();
        // Whole notes in every measure.
        for (int m = 0; m < 8; ++m) Note(m, 0, 67, L(m + 1, 0));
    }

    // FAIL returns from this helper alone and the calling test goes on. The method has to return
    // void for FAIL to compile.
    void LayOut() {
        if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    }
    // The whole song as bytes is how these tests decide whether something changed: equal bytes
    // before and after mean an undo or a refusal left nothing behind.
    Bytes SaveSong() {
        Bytes out;
        song.SaveToMemory(out);
        return out;
    }
    // A negative result from GetUndoName gives an empty string here, so a test that expects a name
    // fails on the comparison.
    std::string UndoName() {
        char name[128] = {};
        return undo()->GetUndoName(name, sizeof name) < 0 ? std::string() : std::string(name);
    }
    // The selection takes in just objects of the accepted classes. This has to run before an add
    // or a select, or the object would not end up selected.
    void Accept(const CRuntimeClass* cls) { score->GetSelection()->SetAcceptedClasses({cls}); }
    // No undo manager is passed, so these events form no step: the round-trip test undoes
    // everything it can and still expects them in the song.
    void AddSustain(LONG tick, int value) {
        InsertContinuousEvent(nullptr, RUNTIME_CLASS(CEventControlChange), kSustainController, track,
                              std::int32_t(tick), value, false);
    }
    // Keeps the order of the track's events. That matters where two share a tick, as a release and
    // a press do at a pedal change.
    std::vector<Sustain> SustainEvents() {
        std::vector<Sustain> out;
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e))
            if (auto* c = dynamic_cast<CEventControlChange*>(e); c && c->GetController() == kSustainController)
                out.push_back({c->GetTick(), c->GetValue()});
        return out;
    }
    // Asks each of the eight measures for the objects that start there, so a mark over several
    // measures is listed once, and the marks come out ordered by starting measure.
    std::vector<Mark> PedalMarks() {
        std::vector<Mark> out;
        for (int m = 0; m < 8; ++m)
            for (CEngraveSpanningLink* s : CEngraveSpanningObject::LinksStartingIn(track, m))
                if (s->GetSpanKind() == ESpanKind::Pedal) out.push_back({s->GetStartLocation(), s->GetEndLocation()});
        return out;
    }
    CEngravePedal* EngravedPedal(CPedal* pedal) { return dynamic_cast<CEngravePedal*>(&pedal->Pedal()); }
    // Copies the selection into a vector, so a caller can delete the marks while going through the
    // result without disturbing the selection's own walk.
    std::vector<CPedal*> SelectedPedals() {
        std::vector<CPedal*> out;
        POSITION pos = nullptr;
        for (COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos))
            if (auto* p = dynamic_cast<CPedal*>(o)) out.push_back(p);
        return out;
    }
};

TEST_F(SpanningEdits, EachAddIsOneNamedStepThatUndoTakesBackToTheByte) {
    LayOut();
    // One kind of object per case: the expected step name, the class to accept, the call that adds
    // it and the checks on the result. The calls are stored as functions because they must run
    // inside the loop, after the state before them has been saved.
    struct Case {
        const char* step;
        const CRuntimeClass* cls;
        std::function<CSpanningObject*()> add;
        std::function<void(CSpanningObject&)> check;
    };
    const std::vector<Case> cases = {
        {"Add Hairpin", RUNTIME_CLASS(CCrescendo), [&] { return AddHairpin(*score, track, L(1, 480), 330, 16); },
         [&](CSpanningObject& o) {
             auto& hairpin = dynamic_cast<CCrescendo&>(o);
             auto& engraved = dynamic_cast<CEngraveCrescendo&>(hairpin.Hairpin());
             EXPECT_EQ(engraved.GetLength(), 0) << "the end is the start";
             // The add takes the vertical position before the horizontal one: 330 becomes both y
             // values and 16 the start x. The octave line and the shape take theirs in the same
             // order.
             EXPECT_EQ(engraved.GetStartY(), 330);
             EXPECT_EQ(engraved.GetEndY(), 330);
             EXPECT_EQ(engraved.GetStartX(), 16);
             EXPECT_EQ(engraved.GetEndX(), -64);
             EXPECT_FALSE(engraved.IsDiminuendo());
             EXPECT_EQ(engraved.GetOpening(), 128);
             // The lookup allows some distance: height 340 still finds the hairpin stored at 330.
             // The next line uses the exact height but tick 0, ahead of the start at 480, and
             // finds nothing.
             EXPECT_EQ(FindHairpinAt(*score, track, 1, T(480), 340), &hairpin);
             EXPECT_EQ(FindHairpinAt(*score, track, 1, T(0), 330), nullptr);
         }},
        {"Add 8va", RUNTIME_CLASS(COctave), [&] { return AddOctaveLine(*score, track, L(2, 960), -200, 8, 2); },
         [&](CSpanningObject& o) {
             auto& octave = dynamic_cast<COctave&>(o);
             EXPECT_EQ(octave.GetOctaveKind(), 2);
             EXPECT_EQ(octave.GetStartXOffset(), 8);
             EXPECT_EQ(octave.GetStartYOffset(), -200);
             EXPECT_EQ(octave.GetEndLocation(), L(3, 0)) << "to the end of its measure";
             EXPECT_EQ(FindOctaveLineAt(*score, track, 2, T(960), -200), &octave);
         }},
        {"Add Pedal", RUNTIME_CLASS(CPedal), [&] { return AddPedal(*score, track, L(3, 0), 24); },
         [&](CSpanningObject& o) {
             auto& pedal = dynamic_cast<CPedal&>(o);
             EXPECT_EQ(pedal.GetStartXOffset(), 24);
             EXPECT_EQ(pedal.GetEndLocation(), L(4, 0));
             // Unlike the other lookups, this one takes no height; track, measure and slice are
             // enough to find a pedal mark.
             EXPECT_EQ(FindPedalAt(*score, track, 3, T(0)), &pedal);
         }},
        {"Add Line", RUNTIME_CLASS(CShape), [&] { return AddShape(*score, track, L(4, 480), 96, -8, 5, 2); },
         [&](CSpanningObject& o) {
             auto& shape = dynamic_cast<CShape&>(o);
             EXPECT_EQ(shape.Shape().GetShapeStyle(), 5);
             EXPECT_EQ(shape.Shape().GetShapeAnchor(), 2);
             EXPECT_EQ(shape.Span().GetStartYOffset(), 96);
             EXPECT_EQ(shape.GetStartXOffset(), -8);
             EXPECT_EQ(FindShapeAt(*score, track, 4, T(480), shape.GetStartYOffset()), &shape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Accept(c.cls);
        // Bytes and step count are taken right before the add, so the checks below measure this
        // one call.
        const Bytes before = SaveSong();
        const int steps = undo()->GetCount();
        CSpanningObject* added = c.add();
        ASSERT_NE(added, nullptr);
        EXPECT_TRUE(added->IsKindOf(c.cls));
        EXPECT_EQ(added->GetStartTrack(), track);
        c.check(*added);
        EXPECT_EQ(score->GetSelectionCount(), 1) << "offered to the selection";
        EXPECT_EQ(undo()->GetCount(), steps + 1);
        EXPECT_EQ(UndoName(), c.step);
        // Shows that the add reached the stored song. Without it, an add that did nothing would
        // also pass the comparison after the undo.
        EXPECT_NE(SaveSong(), before);
        // The selection lets go of the new piece before the undo takes that piece out of the song.
        score->ClearSelection(false);
        ASSERT_TRUE(undo()->Undo());
        EXPECT_EQ(SaveSong(), before) << "undo leaves the song as it was";
        // The pages drop the undone piece before the history lets it go.
        LayOut();
        // Empties the history so that the next case starts without the undone step.
        undo()->ClearAll();
    }
}

TEST_F(SpanningEdits, AddsInsideAnOpenEditJoinItAndRefusalsChangeNothing) {
    LayOut();
    // Inside the tool's edit the add is part of that one step.
    score->BeginEdit("Add Line", 0, false);
    CShape* line = AddShape(*score, track, L(0, 0), 64, 0, 0, 0);
    ASSERT_NE(line, nullptr);
    // The active undo manager records this change in the edit that is still open, so moving the
    // end does not become a second step.
    line->Span().SetEndLocation(song.GetActiveUndoManager(), L(1, 960));
    score->EndEdit(0, true);
    EXPECT_EQ(undo()->GetCount(), 1);
    EXPECT_EQ(UndoName(), "Add Line");

    // A second pedal mark where one starts is refused without a step.
    ASSERT_NE(AddPedal(*score, track, L(5, 480), 0), nullptr);
    const Bytes before = SaveSong();
    EXPECT_EQ(AddPedal(*score, track, L(5, 480), 0), nullptr);
    // One step for the line and one for the first pedal mark; the refused mark added none.
    EXPECT_EQ(undo()->GetCount(), 2);
    // So is a mark on a measure that is not laid out, or without a track.
    score->DeletePagesFrom(0, false, false);
    // With the pages deleted no measure is laid out, so the add finds no place for the hairpin and
    // returns null.
    EXPECT_EQ(AddHairpin(*score, track, L(1, 0), 330, 0), nullptr);
    EXPECT_EQ(AddOctaveLine(*score, nullptr, L(1, 0), 0, 0, 0), nullptr);
    EXPECT_EQ(undo()->GetCount(), 2);
    EXPECT_EQ(SaveSong(), before);
}

TEST_F(SpanningEdits, SelectedPedalMarksBecomeSustainEvents) {
    LayOut();
    Accept(RUNTIME_CLASS(CPedal));
    // Two marks that meet at 1920 (a pedal change) and one on its own.
    CPedal* first = AddPedal(*score, track, L(0, 480), 0);
    // The first mark runs to the end of its measure, 1:0, which is where this one starts. The two
    // therefore share tick 1920.
    CPedal* second = AddPedal(*score, track, L(1, 0), 0);
    CPedal* third = AddPedal(*score, track, L(3, 960), 0);
    ASSERT_TRUE(first && second && third);
    EngravedPedal(second)->SetEndLocation(nullptr, L(2, 0));
    // Moves the end to 4:480, which is 4 * 1920 + 480 = 8160, the last release expected below.
    // Passing no undo manager keeps this out of the history.
    EngravedPedal(third)->SetEndLocation(nullptr, L(4, 480));
    // An older event at a mark's start gives way.
    AddSustain(480, 0);
    // Earlier marks stay selected as later ones are added, so all three are there for the
    // conversion.
    ASSERT_EQ(SelectedPedals().size(), 3u);

    const Bytes before = SaveSong();
    EXPECT_EQ(PedalsToControllers(*score), 3);
    EXPECT_EQ(UndoName(), "Create Perdal Performance");
    // A mark becomes a 127 at its start and a 0 at its end. The older 0 at tick 480 has been
    // replaced by the press. At 1920 the order matters: a release after the new press would lift
    // the pedal again at once.
    const std::vector<Sustain> expected = {{480, 127}, {1920, 0}, {1920, 127}, {3840, 0}, {6720, 127}, {8160, 0}};
    EXPECT_EQ(SustainEvents(), expected) << "at a pedal change the release comes first";
    // Done again, the events are replaced, not doubled.
    EXPECT_EQ(PedalsToControllers(*score), 3);
    EXPECT_EQ(SustainEvents(), expected);
    // Both conversions made a step, though the second left the events the same, so it takes two
    // undos to bring the older event at 480 back.
    ASSERT_TRUE(undo()->Undo());
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(SaveSong(), before);

    // Nothing selected: no step.
    score->ClearSelection(false);
    const int steps = undo()->GetCount();
    EXPECT_EQ(PedalsToControllers(*score), 0);
    EXPECT_EQ(undo()->GetCount(), steps);
}

TEST_F(SpanningEdits, PedalMarksAndSustainEventsRoundTrip) {
    // Events to marks and back to the same events.
    const std::vector<Sustain> events = {{480, 127}, {1920, 0}, {1920, 127}, {3840, 0}, {6720, 127}, {8160, 0}};
    for (const Sustain& s : events) AddSustain(s.tick, s.value);
    const Bytes before = SaveSong();
    EXPECT_EQ(ControllersToPedals(*score, track, L(0, 0), L(8, 0)), 3);
    EXPECT_EQ(UndoName(), "Convert Pedal Performance to Marks");
    // The same six events written as locations: 1920 is 1:0, 6720 is 3:960 and 8160 is 4:480. The
    // first two marks meet at 1:0.
    const std::vector<Mark> marks = {{L(0, 480), L(1, 0)}, {L(1, 0), L(2, 0)}, {L(3, 960), L(4, 480)}};
    EXPECT_EQ(PedalMarks(), marks);

    // The conversion made stored marks. The pages have to be laid out again before there are drawn
    // pedals to select.
    LayOut();
    Accept(RUNTIME_CLASS(CPedal));
    for (const Mark& m : marks) {
        // The handle names a pedal by track and start location, so the test needs no pointer to
        // the drawn object.
        CPedalPtr handle(score.get(), track, m.start);
        score->SelectPtrIfAllowed(&handle);
    }
    ASSERT_EQ(SelectedPedals().size(), 3u);
    EXPECT_EQ(PedalsToControllers(*score), 3);
    EXPECT_EQ(SustainEvents(), events);

    // The marks taken away and made again from the events come back alike.
    Begin("Delete");
    // Goes through the copy made by SelectedPedals, and deletes inside the open edit so that the
    // undo loop at the end can bring the marks back.
    for (CPedal* p : SelectedPedals()) p->Pedal().DeleteFromSong(song.GetActiveUndoManager(), true);
    End();
    score->ClearSelection(false);
    EXPECT_TRUE(PedalMarks().empty());
    EXPECT_EQ(ControllersToPedals(*score, track, L(0, 0), L(8, 0)), 3);
    EXPECT_EQ(PedalMarks(), marks);
    // Converting again changes nothing: the marks are there already.
    const Bytes converted = SaveSong();
    // The return value counts marks that were already there as well, so it is 3 again although the
    // song's bytes stay the same.
    EXPECT_EQ(ControllersToPedals(*score, track, L(0, 0), L(8, 0)), 3);
    EXPECT_EQ(SaveSong(), converted);
    EXPECT_EQ(PedalMarks(), marks);

    // Undo returns false once the history is empty. What then remains is the song with its
    // inserted events, as saved at the start.
    while (undo()->Undo()) {
    }
    EXPECT_EQ(SaveSong(), before);
}

TEST_F(SpanningEdits, SustainEventsMakeMarksOnlyForPressesHeldLongEnough) {
    struct Case {
        const char* name;
        std::vector<Sustain> events;
        // The range is half open: a press before its start is ignored, and so is a release that
        // falls on its end.
        CLocation from, to;
        std::vector<Mark> marks;
    };
    // A mark needs a press held for more than 120 ticks, so 121 is the shortest that counts.
    // Values from 63 up press and lower ones release. A second press takes the place of the first:
    // presses at 0 and 480 with a release at 960 give 0:480 to 0:960. A release at 3840 lies on
    // the end of a range up to 2:0 and closes nothing.
    const std::vector<Case> cases = {
        {"held 120 ticks", {{0, 127}, {120, 0}}, L(0, 0), L(8, 0), {}},
        {"held 121 ticks", {{0, 127}, {121, 0}}, L(0, 0), L(8, 0), {{L(0, 0), L(0, 121)}}},
        {"two presses, one release", {{0, 127}, {480, 100}, {960, 0}}, L(0, 0), L(8, 0), {{L(0, 480), L(0, 960)}}},
        {"a value of 63 presses, 62 releases", {{0, 63}, {960, 62}}, L(0, 0), L(8, 0), {{L(0, 0), L(0, 960)}}},
        {"pressed before the range", {{0, 127}, {1920, 0}}, L(0, 480), L(8, 0), {}},
        {"released at the range's end", {{0, 127}, {3840, 0}}, L(0, 0), L(2, 0), {}},
        {"a release without a press", {{480, 0}, {960, 127}, {1440, 0}}, L(0, 0), L(8, 0), {{L(0, 960), L(0, 1440)}}},
        {"the walk stops at the range's end",
         {{0, 127}, {480, 0}, {3840, 127}, {4800, 0}},
         L(0, 0),
         L(2, 0),
         {{L(0, 0), L(0, 480)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Raw events straight into the stream, as a recording leaves them.
        for (const Sustain& s : c.events)
            new CEventControlChange(nullptr, track->GetEventStream(), std::int32_t(s.tick), kSustainController, s.value,
                                    true);
        const int steps = undo()->GetCount();
        EXPECT_EQ(ControllersToPedals(*score, track, c.from, c.to), int(c.marks.size()));
        EXPECT_EQ(PedalMarks(), c.marks);
        // A conversion that finds no marks must leave no empty step in the history.
        EXPECT_EQ(undo()->GetCount(), steps + (c.marks.empty() ? 0 : 1));
        while (undo()->Undo()) {
        }
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e;) {
            // The next event is fetched first, because the current one may be deleted in the line
            // that follows.
            CMidiEvent* next = track->GetNextEvent(e);
            if (dynamic_cast<CEventControlChange*>(e)) e->Delete(nullptr);
            e = next;
        }
        undo()->ClearAll();
    }
}

}  // namespace
}  // namespace KE::test
