// The selected-object list: entries that re-resolve after a rebuild, highlight
// and notices, conversions between related kinds of objects, moves to
// neighbouring chords and notes, and the tuplet commands.
#include "ScoreFakes.h"

#include "scrivel/foundation/Engine.h"

namespace scoretest {
namespace {

// Exercises the list of selected objects owned by a score: how entries survive a rebuild, what is
// highlighted and announced, and how conversions, moves and tuplet commands change the list. The
// fixture keeps two structures over the same chords: the holder's tree with the objects
// themselves, and a layout of vertical measures, columns and cells that lookups by time go
// through. A test that needs such lookups must therefore place its chords in both. Notices arrive
// through an engine hook and collect in this global vector, which SetUp empties for each test.
std::vector<std::pair<int, COndrel*>> g_notices;
// The hook is a plain function pointer and can carry no fixture, hence the global vector. The code
// is 1 for selecting and 0 for deselecting.
int RecordNotice(int code, COndrel* object) {
    g_notices.emplace_back(code, object);
    return 0;
}

class Selection : public ServicesTest {
protected:
    void SetUp() override {
        m_page = new FakePage(&m_score, 0, 0, 10);
        m_score.AppendPage(m_page);
        m_holder = new FakeOndrel("holder", m_page, CRect(0, 0, 1000, 1000));
        // The layout has no parent, so deleting the page's tree does not reach it and TearDown
        // deletes it explicitly.
        m_layout = new FakeOndrel("layout", nullptr, CRect());
        // The vector outlives a test, so it is emptied before the hook can add to it.
        g_notices.clear();
        SetEngineSelectionHook(&RecordNotice);
    }
    void TearDown() override {
        // The hook belongs to the engine and not to the fixture, so it must be taken out or it
        // would go on recording after the test.
        SetEngineSelectionHook(nullptr);
        m_layout->DeleteHierarchy(false, true, 0, 0);
    }

    FakeChord* Chord(int key, CTrack* track, LONG measure, LONG ticks, LONG voice, int heads, LONG length = 480) {
        auto* c = new FakeChord("chord", m_holder, CRect(0, 0, 10, 10), CPoint(), key);
        Place(c, track, measure, ticks, voice, length);
        for (int i = 0; i < heads; ++i) {
            // Head keys derive from the chord's key: chord 21 with three heads gives 211, 212 and
            // 213. The pitches rise in whole tones, here 60, 62 and 64.
            auto* h = new FakeNote("note", c, CRect(0, 0, 5, 5), CPoint(), key * 10 + i + 1);
            h->m_chord = c;
            h->m_pitch = 60 + 2 * i;
            h->SetLocation(measure, ticks);
            // The head's end is computed once, here. A test that later changes the chord's
            // m_length leaves this end as it was, and some tests rely on the difference.
            h->m_end = m_services.OffsetLocation(&m_score, h->m_location, length);
            c->m_heads.push_back(h);
        }
        return c;
    }
    FakeRest* Rest(int key, CTrack* track, LONG measure, LONG ticks, LONG voice, LONG length = 480) {
        auto* r = new FakeRest("rest", m_holder, CRect(0, 0, 10, 10), CPoint(), key);
        Place(r, track, measure, ticks, voice, length);
        return r;
    }
    // Rests go through here too, since FakeRest is a kind of FakeChord.
    static void Place(FakeChord* c, CTrack* track, LONG measure, LONG ticks, LONG voice, LONG length) {
        c->m_track = track;
        c->SetLocation(measure, ticks);
        c->m_voice = voice;
        c->m_length = length;
    }
    static void Tie(FakeNote* from, FakeNote* to) {
        // The tie is a child of the head it starts from, so an operation on that head's
        // descendants reaches it, while the receiving head knows just its predecessor. A head with
        // m_prevTied set is what the tests call a tied continuation.
        auto* tie = new FakeTie("tie", from, CRect(), CPoint(), from->m_key * 100);
        tie->m_start = from;
        from->m_outgoing = tie;
        from->m_nextTied = to;
        to->m_prevTied = from;
    }
    // A vertical measure of the layout with time columns at the given ticks.
    FakeOndrel* VerticalMeasure(LONG measure, std::vector<LONG> ticks) {
        auto* vm = new FakeOndrel("vm", m_layout, CRect());
        for (LONG t : ticks) {
            auto* column = new FakeColumn("column", vm, CRect());
            column->m_measure = measure;
            column->m_slice = CSlice::FromTicks(t);
        }
        // Lookups by time find a measure through the services, so one that is not registered here
        // does not exist for them.
        m_services.m_verticalMeasures.push_back(vm);
        return vm;
    }
    // Puts chords of a track into the column at the index of a vertical measure.
    FakeCellObject* Cell(FakeOndrel* vm, size_t column, CTrack* track, FakeChord* single, FakeChord* upper = nullptr,
                         FakeChord* lower = nullptr) {
        // The cast holds because VerticalMeasure gives a measure no children but columns. The
        // index is the position in its list of ticks, not a tick: with {0, 480, 960}, tick 480 is
        // index 1.
        auto* col = static_cast<FakeColumn*>(vm->m_children[column]);
        auto* cell = new FakeCellObject("cell", col, CRect());
        cell->m_single = single;
        cell->m_upper = upper;
        cell->m_lower = lower;
        for (FakeChord* c : {single, upper, lower})
            if (c) c->m_cell = cell;
        // Chords point to their cell and the column finds the cell by track; both directions must
        // be set for the chord to be reachable either way.
        col->m_cells[track] = cell;
        return cell;
    }
    // Gives the selected entries that still resolve to an object, in list order. Comparing with it
    // therefore checks order as well as content, and it can be shorter than GetSelectedCount.
    std::vector<COndrel*> SelectedObjects() {
        std::vector<COndrel*> out;
        POSITION pos = nullptr;
        for (COndrel* o = Sel().GetFirstSelected(pos); o; o = Sel().GetNextSelected(pos)) out.push_back(o);
        return out;
    }
    CSelectedOndrelList& Sel() { return *m_score.GetSelection(); }

    FakeSong m_song;
    CScore m_score{&m_song, nullptr};
    FakePage* m_page = nullptr;
    FakeOndrel* m_holder = nullptr;
    FakeOndrel* m_layout = nullptr;
};

TEST_F(Selection, EntriesResolveToTheRebuiltObjectAfterAPass) {
    FakeChord* chord = Chord(21, Track(1), 0, 0, 0, 1);
    Sel().SelectObject(chord, 0, false);
    EXPECT_EQ(m_song.m_ptrs.GetCount(), 1);  // the entry's handle is registered with the song

    // An engraving pass rebuilds the chord: the entry now finds the new one.
    chord->DeleteHierarchy(true, true, 0, 0);
    // The new chord has the old one's key, which is how the entry finds it again.
    FakeChord* rebuilt = Chord(21, Track(1), 0, 0, 0, 1);
    // The entry still remembers the deleted chord. Forgetting it comes before any walk over the
    // list, or the walk would hand out a dangling pointer.
    Sel().ForgetResolvedObjects();
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{rebuilt});
    // Resolving an entry does not touch flags; the rebuilt chord stays without highlight until
    // ReapplyHighlights runs.
    EXPECT_FALSE(rebuilt->HasFlags(kOndrelSelected));
    Sel().ReapplyHighlights(false);
    EXPECT_TRUE(rebuilt->HasFlags(kOndrelSelected));
    EXPECT_TRUE(rebuilt->m_heads[0]->HasFlags(kOndrelSelected));

    // A pass that removes it: the entry is passed over, then dropped.
    rebuilt->DeleteHierarchy(true, true, 0, 0);
    Sel().ForgetResolvedObjects();
    EXPECT_TRUE(SelectedObjects().empty());
    // The count goes by entries marked as selected, not by objects found, so it is still 1 while
    // the walk yields nothing.
    EXPECT_EQ(Sel().GetSelectedCount(), 1);
    Sel().ReapplyHighlights(true);
    EXPECT_EQ(Sel().GetCount(), 0);
    // Dropping the entry also takes its handle out of the song's list, where selecting had put it.
    EXPECT_EQ(m_song.m_ptrs.GetCount(), 0);
}

TEST_F(Selection, SelectingTwiceKeepsOneEntryAndDeselectingKeepsIt) {
    FakeChord* chord = Chord(21, Track(1), 0, 0, 0, 1);
    // The counter is compared with its value at this point, so changes made before do not matter.
    LONG counter = Sel().GetChangeCounter();
    Sel().SelectObject(chord, 2, false);
    Sel().SelectObject(chord, 5, false);
    EXPECT_EQ(Sel().GetCount(), 1);
    POSITION pos = nullptr;
    LONG part = 0;
    EXPECT_EQ(Sel().GetFirstSelected(pos, &part), chord);
    EXPECT_EQ(part, 5);
    // Selecting the same object again counts as a change even though it adds no entry; here it
    // replaces part 2 with part 5.
    EXPECT_EQ(Sel().GetChangeCounter(), counter + 2);

    Sel().DeselectObject(chord);
    // Deselecting only marks the entry, so the list's length and the number of selected objects
    // differ from here on.
    EXPECT_EQ(Sel().GetCount(), 1);
    EXPECT_EQ(Sel().GetSelectedCount(), 0);
    EXPECT_FALSE(Sel().IsSelected(chord));
    EXPECT_FALSE(chord->HasFlags(kOndrelSelected));
    Sel().SelectObject(chord, 0, false);
    EXPECT_EQ(Sel().GetCount(), 1);
    EXPECT_TRUE(Sel().IsSelected(chord));
    // The second, repeated selection is announced too, which gives two notices with code 1 before
    // the deselection.
    EXPECT_EQ(g_notices, (std::vector<std::pair<int, COndrel*>>{{1, chord}, {1, chord}, {0, chord}, {1, chord}}));

    // Objects without a handle class are not kept, only announced.
    auto* plain = new FakeOndrel("plain", m_holder, CRect());
    Sel().SelectObject(plain, 0, false);
    EXPECT_EQ(Sel().GetCount(), 1);
    EXPECT_EQ(g_notices.back(), std::make_pair(1, static_cast<COndrel*>(plain)));

    // Removing drops entries without highlight or notice.
    g_notices.clear();
    Sel().RemoveObject(chord);
    EXPECT_EQ(Sel().GetCount(), 0);
    // The highlight set by the last selection stays on the chord: a caller that wants it gone has
    // to deselect before removing.
    EXPECT_TRUE(chord->HasFlags(kOndrelSelected));
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(Selection, HighlightFollowsTiesWhileTieAware) {
    FakeChord* a = Chord(21, Track(1), 0, 0, 0, 1);
    FakeChord* b = Chord(22, Track(1), 0, 480, 0, 1);
    FakeChord* c = Chord(23, Track(1), 0, 960, 0, 1);
    Tie(a->m_heads[0], b->m_heads[0]);
    Tie(b->m_heads[0], c->m_heads[0]);
    // The middle head is chosen so that the highlight has to spread both ways, back to a and on to
    // c.
    Sel().SelectObject(b->m_heads[0], 0, false);
    for (FakeChord* x : {a, b, c}) EXPECT_TRUE(x->m_heads[0]->HasFlags(kOndrelSelected));
    // While tie-aware, the highlight stays on the heads of the chain: neither the chord around a
    // head nor the tie object gets it.
    EXPECT_FALSE(b->HasFlags(kOndrelSelected));
    EXPECT_FALSE(a->m_heads[0]->m_outgoing->HasFlags(kOndrelSelected));
    Sel().DeselectObject(b->m_heads[0]);
    for (FakeChord* x : {a, b, c}) EXPECT_FALSE(x->m_heads[0]->HasFlags(kOndrelSelected));

    // Otherwise the object and its descendants (here the outgoing tie).
    Sel().SetTieAware(false);
    Sel().SelectObject(a->m_heads[0], 0, false);
    EXPECT_TRUE(a->m_heads[0]->HasFlags(kOndrelSelected));
    EXPECT_TRUE(a->m_heads[0]->m_outgoing->HasFlags(kOndrelSelected));
    // The chain is no longer followed: the tie is lit as a child of a's head, but the head it
    // leads to is not.
    EXPECT_FALSE(b->m_heads[0]->HasFlags(kOndrelSelected));
}

TEST_F(Selection, ChordsAndNoteHeadsSwap) {
    FakeChord* chord = Chord(21, Track(1), 0, 0, 0, 3);
    Sel().SelectObject(chord, 0, false);
    // The argument gives the direction: false turns chords into their heads, true turns heads into
    // chords.
    EXPECT_TRUE(Sel().SwapChordsAndNoteHeads(false));
    EXPECT_EQ(SelectedObjects(), (std::vector<COndrel*>{chord->m_heads[0], chord->m_heads[1], chord->m_heads[2]}));
    EXPECT_FALSE(Sel().IsSelected(chord));
    EXPECT_TRUE(Sel().SwapChordsAndNoteHeads(true));
    // Three selected heads of one chord come back as a single entry.
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{chord});
}

TEST_F(Selection, NoteHeadsAndTiesSwapOnlyWhenThereAreTies) {
    FakeChord* a = Chord(21, Track(1), 0, 0, 0, 1);
    FakeChord* b = Chord(22, Track(1), 0, 480, 0, 1);
    Sel().SelectObject(b->m_heads[0], 0, false);
    // With no tie to go to, the call returns false and leaves the selection alone, so nothing is
    // lost by trying.
    EXPECT_FALSE(Sel().SwapNoteHeadsAndTies(true));
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{b->m_heads[0]});

    Tie(a->m_heads[0], b->m_heads[0]);
    Sel().RemoveAll(false);
    // The whole chord is selected this time, which shows that the ties are found through its heads
    // as well.
    Sel().SelectObject(a, 0, false);
    EXPECT_TRUE(Sel().SwapNoteHeadsAndTies(true));
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{a->m_heads[0]->m_outgoing});
    EXPECT_TRUE(Sel().SwapNoteHeadsAndTies(false));
    // The way back ends at the head where the tie starts, not at the chord that was selected at
    // first.
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{a->m_heads[0]});
}

TEST_F(Selection, BeamsArticulationsAndTheWayBackToNoteHeads) {
    FakeChord* a = Chord(21, Track(1), 0, 0, 0, 1, 240);
    FakeChord* b = Chord(22, Track(1), 0, 240, 0, 2, 240);
    auto* beam = new FakeBeam("beam", m_holder, CRect(), CPoint(), 30);
    // Beam and chords refer to each other, and both sides are set by hand because the fakes are
    // linked directly.
    beam->m_chords = {a, b};
    a->m_beam = b->m_beam = beam;
    auto* accent = new FakeArticulation("accent", a, CRect(), CPoint(), 31);
    accent->m_chord = a;
    a->m_articulation = accent;

    Sel().SelectObject(a->m_heads[0], 0, false);
    EXPECT_TRUE(Sel().SwapChordsAndBeams(true));
    EXPECT_TRUE(Sel().AreBeamsExpanded());
    // Beams are added beside the head, unlike articulations below, which replace it. Swapping back
    // therefore only has to take the beam out.
    EXPECT_EQ(SelectedObjects(), (std::vector<COndrel*>{a->m_heads[0], beam}));
    EXPECT_TRUE(Sel().SwapChordsAndBeams(false));
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{a->m_heads[0]});

    EXPECT_TRUE(Sel().SwapChordsAndArticulations(true));
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{accent});
    // The accent leads back to its chord, whose heads take its place in the selection.
    EXPECT_TRUE(Sel().ReduceToNoteHeads());
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{a->m_heads[0]});

    // A rest is dropped on the way to articulations.
    FakeRest* rest = Rest(40, Track(1), 0, 480, 0);
    Sel().SelectObject(rest, 0, false);
    Sel().SwapChordsAndArticulations(true);
    EXPECT_FALSE(Sel().IsSelected(rest));

    Sel().RemoveAll(false);
    Sel().SelectObject(a->m_heads[0], 0, false);
    EXPECT_TRUE(Sel().SelectArticulationsOfChords(true));
    EXPECT_TRUE(Sel().IsSelected(accent));
    EXPECT_TRUE(Sel().SelectArticulationsOfChords(false));
    EXPECT_FALSE(Sel().IsSelected(accent));
}

TEST_F(Selection, TheScoreFindsTheBeamOfAVoicesChord) {
    FakeOndrel* vm = VerticalMeasure(0, {0, 240});
    // Both chords share tick 0, and only the lower one gets a beam, so the voice argument alone
    // decides the result.
    FakeChord* upper = Chord(21, Track(1), 0, 0, 1, 1, 240);
    FakeChord* lower = Chord(22, Track(1), 0, 0, 2, 1, 240);
    Cell(vm, 0, Track(1), nullptr, upper, lower);
    auto* beam = new FakeBeam("beam", m_holder, CRect(), CPoint(), 30);
    lower->m_beam = beam;
    const CLocation at(0, CSlice::FromTicks(0));
    EXPECT_EQ(m_score.FindBeam(Track(1), at, 2), beam);
    EXPECT_EQ(m_score.FindBeam(Track(1), at, 1), nullptr);
    EXPECT_EQ(m_score.FindBeam(Track(1), at, 3), nullptr) << "any voice takes the upper chord here";
    // The three lookups from here fail at different steps: a column without cells, a cell missing
    // for the track, and a measure that is not in the layout.
    EXPECT_EQ(m_score.FindBeam(Track(1), CLocation(0, CSlice::FromTicks(240)), 2), nullptr);
    EXPECT_EQ(m_score.FindBeam(Track(2), at, 2), nullptr);
    EXPECT_EQ(m_score.FindBeam(Track(1), CLocation(3, CSlice::FromTicks(0)), 2), nullptr);

    // Something else where the chord's beam should be is a broken invariant.
    struct NotBeams : FakeServices {
        // Returning the chord itself gives the score a real object of the wrong class, which is a
        // different case from having no beam.
        COndrel* GetBeam(COndrel* chord) override { return chord; }
    } wrong;
    // The replacement needs the same layout; without it the lookup would return null before it
    // ever asked for a beam.
    wrong.m_verticalMeasures = m_services.m_verticalMeasures;
    CScoreServices::Register(&wrong);
    EXPECT_THROW(m_score.FindBeam(Track(1), at, 2), COndrelException);
    // The replacement is a local object, so the fixture's services must be registered again before
    // it goes out of scope.
    CScoreServices::Register(&m_services);
}

TEST_F(Selection, KeepingGraceAndShortNotesAndRemovingAllButSomeClasses) {
    FakeChord* grace = Chord(21, Track(1), 0, 0, 0, 1, 240);
    grace->m_kind = 3;
    // The limit for a short note is 80 ticks inclusive: 80 is kept and 81 is dropped. The grace
    // note is 240 ticks long, so its kind alone keeps it.
    FakeChord* shortOne = Chord(22, Track(1), 0, 0, 0, 1, 80);
    FakeChord* longer = Chord(23, Track(1), 0, 0, 0, 1, 81);
    for (FakeChord* c : {grace, shortOne, longer}) Sel().SelectObject(c->m_heads[0], 0, false);
    Sel().SelectObject(grace, 0, false);
    Sel().KeepGraceAndShortNotes();
    // The grace chord was selected as a chord too, but that entry is dropped: the filter keeps
    // note heads, not the chords around them.
    EXPECT_EQ(SelectedObjects(), (std::vector<COndrel*>{grace->m_heads[0], shortOne->m_heads[0]}));
    EXPECT_FALSE(longer->m_heads[0]->HasFlags(kOndrelSelected));

    Sel().SelectObject(grace, 0, false);
    Sel().RemoveAllExceptClasses(false, {RUNTIME_CLASS(FakeChord)});
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{grace});

    CSelectedOndrelList copy(&m_score);
    copy.SelectObject(shortOne, 0, false);
    // Selecting and then deselecting leaves an entry that is present but unselected, the case
    // CopyFrom is tested with.
    copy.DeselectObject(shortOne);
    Sel().CopyFrom(copy);  // unselected entries are copied as selected
    // The grace chord is gone, so copying replaces the former content instead of adding to it.
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{shortOne});
}

TEST_F(Selection, QueriesOverTheSelectedNotes) {
    FakeChord* a = Chord(21, Track(1), 2, 0, 0, 2);
    FakeChord* b = Chord(22, Track(1), 2, 960, 0, 1);
    FakeChord* c = Chord(23, Track(2), 4, 0, 0, 1);
    c->m_heads[0]->m_pitch = 40;
    FakeRest* rest = Rest(24, Track(1), 1, 480, 0);
    auto group = std::make_unique<FakeZone>();
    a->m_kind = 4;
    a->m_graceGroup = group.get();
    EXPECT_FALSE(Sel().HasNotes());

    Sel().SelectObject(a->m_heads[0], 0, false);
    Sel().SelectObject(a->m_heads[1], 0, false);
    EXPECT_TRUE(Sel().HasNotes());
    EXPECT_FALSE(Sel().HasSeveralPlaces());
    // Both heads belong to chord a, so two entries are one place.
    EXPECT_EQ(Sel().CountDistinctPlaces(), 1);
    Sel().SelectObject(b, 0, false);
    Sel().SelectObject(c->m_heads[0], 0, false);
    Sel().SelectObject(rest, 0, false);
    EXPECT_TRUE(Sel().HasSeveralPlaces());
    EXPECT_EQ(Sel().CountDistinctPlaces(), 3);
    EXPECT_EQ(Sel().GetFirstTrack(), Track(1));
    EXPECT_TRUE(Sel().HasSelectedOfClass(RUNTIME_CLASS(FakeRest)));
    EXPECT_FALSE(Sel().HasSelectedOfClass(RUNTIME_CLASS(FakeTie)));

    std::vector<CObject*> groups;
    EXPECT_TRUE(Sel().CollectGraceNoteGroups(groups));
    // Both selected heads lead to the same group, which is reported once.
    EXPECT_EQ(groups, std::vector<CObject*>{group.get()});

    std::vector<CSelectedTrackRange> ranges;
    Sel().GetTrackRanges(ranges, false);
    // One range is built per track, in the order the tracks are first met. It takes the earliest
    // start and the latest end among that track's entries: here the rest gives the start and chord
    // b the end, 960 + 480 = 1440.
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].track, Track(1));
    EXPECT_EQ(ranges[0].start, CLocation(1, CSlice::FromTicks(480)));  // the rest
    EXPECT_EQ(ranges[0].end, CLocation(2, CSlice::FromTicks(1440)));   // chord b's end
    EXPECT_EQ(ranges[0].lowestPitch, 60);
    // The highest pitch comes from the second head of a, at 62; the rest widens the time range but
    // not the pitch range.
    EXPECT_EQ(ranges[0].highestPitch, 62);
    EXPECT_EQ(ranges[1].track, Track(2));
    EXPECT_EQ(ranges[1].end, CLocation(4, CSlice::FromTicks(480)));
    EXPECT_EQ(ranges[1].lowestPitch, 40);

    // With tuplet awareness a grace chord's note ends at its chord's end.
    a->m_length = 60;
    ranges.clear();
    // Without the rest and b, chord a alone determines the range of track 1.
    Sel().RemoveObject(rest);
    Sel().RemoveObject(b);
    Sel().GetTrackRanges(ranges, true);
    // The head's own end is still tick 480 from when it was built, so 60 can only come from the
    // chord's changed length.
    EXPECT_EQ(ranges[0].end, CLocation(2, CSlice::FromTicks(60)));

    CTrack* track = nullptr;
    CLocation start, end;
    Sel().SelectObject(b, 0, false);
    // The end is where the last matching object starts, not where it stops. Chord b at tick 960
    // does not count, being a chord and not a note head, so start and end coincide.
    EXPECT_TRUE(Sel().GetSelectedSpanOfClass(RUNTIME_CLASS(FakeNote), track, start, end));
    EXPECT_EQ(track, Track(1));
    EXPECT_EQ(start, CLocation(2, CSlice::FromTicks(0)));
    EXPECT_EQ(end, CLocation(2, CSlice::FromTicks(0)));  // track 2's note is passed over
}

// Adds a two-measure passage with a split column, a rest and a tie across the barline. Each chord
// is placed twice, by its own location and by its cell, and the two must agree.
class Neighbours : public Selection {
protected:
    // Measure 0: A (single) at 0; B (upper) and C (lower) at 480; a rest at 960.
    // Measure 1: D (only a tied continuation) at 0; E at 480.
    void SetUp() override {
        // Runs first, because Chord and Rest need the holder it creates.
        Selection::SetUp();
        m_a = Chord(21, Track(1), 0, 0, 0, 1);
        m_b = Chord(22, Track(1), 0, 480, 1, 2);
        m_c = Chord(23, Track(1), 0, 480, 2, 1);
        m_r = Rest(24, Track(1), 0, 960, 0);
        m_d = Chord(25, Track(1), 1, 0, 0, 1);
        m_e = Chord(26, Track(1), 1, 480, 0, 1);
        // The tie makes D's only head a continuation, so searches that skip continuations have to
        // pass over the whole chord.
        Tie(m_c->m_heads[0], m_d->m_heads[0]);
        FakeOndrel* vm0 = VerticalMeasure(0, {0, 480, 960});
        FakeOndrel* vm1 = VerticalMeasure(1, {0, 480});
        Cell(vm0, 0, Track(1), m_a);
        // The single slot stays empty in a column with two voices; a search that wants just the
        // single voice finds nothing here.
        Cell(vm0, 1, Track(1), nullptr, m_b, m_c);
        Cell(vm0, 2, Track(1), m_r);
        Cell(vm1, 0, Track(1), m_d);
        Cell(vm1, 1, Track(1), m_e);
    }
    FakeChord *m_a, *m_b, *m_c, *m_d, *m_e;
    FakeRest* m_r;
};

TEST_F(Neighbours, TheNeighbourChordOfANoteOrRest) {
    // Going forward, a column is read from upper to lower chord before the next column is entered,
    // and going backward in the reverse order. The search crosses the barline, and it gives null
    // when no column is left.
    struct Case {
        COndrel* from;
        bool forward;
        bool skipRests;
        COndrel* expected;
    } cases[] = {
        {m_a->m_heads[0], true, true, m_b},   // the upper chord of the next column
        {m_b->m_heads[0], true, true, m_c},   // the lower voice of the same column
        {m_c->m_heads[0], true, false, m_r},  // a rest
        {m_c->m_heads[0], true, true, m_e},   // past the rest and the tied continuation
        {m_c->m_heads[0], false, true, m_b},  // back to the upper voice of the same column
        {m_b->m_heads[0], false, true, m_a},
        {m_r, false, true, m_c},  // backward a column takes its lower chord first
        {m_e->m_heads[0], true, true, nullptr},
        {m_b, true, true, nullptr},  // a chord is neither a note head nor a rest
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_score.FindNeighbourChord(c.from, c.forward, c.skipRests), c.expected)
            << static_cast<FakeOndrel*>(c.from)->m_key << (c.forward ? " forward" : " backward");
}

TEST_F(Neighbours, TheAdjacentChordTakesTheFirstAcceptableVoice) {
    // The search starts beyond the given location: chord A stands at tick 0 itself and is not
    // returned.
    CLocation at(0, CSlice::FromTicks(0));
    // Voice 2 first, then 1: the lower chord C.
    EXPECT_EQ(m_score.FindAdjacentChord(at, Track(1), true, 2, true, true), m_c);
    // The preferred voice is tried first, so the same column now gives the upper chord.
    EXPECT_EQ(m_score.FindAdjacentChord(at, Track(1), true, 1, true, true), m_b);
    // Only the single voice: past the rest and the tied continuation.
    EXPECT_EQ(m_score.FindAdjacentChord(at, Track(1), true, 0, false, true), m_e);
    // The last argument decides whether the rest at tick 960 may be the answer.
    EXPECT_EQ(m_score.FindAdjacentChord(at, Track(1), true, 0, false, false), m_r);
    // When the lower chord is only a tied continuation, the upper one is taken
    // although the lower voice comes first.
    m_c->m_heads[0]->m_prevTied = m_a->m_heads[0];
    EXPECT_EQ(m_score.FindAdjacentChord(at, Track(1), true, 2, true, true), m_b);
    // Going back from measure 1, the rest is skipped and the column at 480 has no single voice,
    // which leaves A at tick 0.
    EXPECT_EQ(m_score.FindAdjacentChord(CLocation(1, CSlice::FromTicks(0)), Track(1), false, 0, false, true), m_a);
    EXPECT_EQ(m_score.FindAdjacentChord(CLocation(5, CSlice::FromTicks(0)), Track(1), true, 0, true, true), nullptr);
}

TEST_F(Neighbours, MovingTheSelectionToTheNeighbourChordOrNote) {
    Sel().SelectObject(m_a->m_heads[0], 0, false);
    CLocation at;
    CTrack* track = nullptr;
    bool isChord = false;
    // On success the outputs describe the target, not the start: here tick 480, track 1, and a
    // chord.
    ASSERT_TRUE(Sel().MoveToNeighbourChord(true, true, at, track, isChord));
    EXPECT_TRUE(isChord);
    EXPECT_EQ(track, Track(1));
    EXPECT_EQ(at, CLocation(0, CSlice::FromTicks(480)));
    // The new chord is selected through its heads, so one selected head of A becomes two of B.
    EXPECT_EQ(SelectedObjects(), (std::vector<COndrel*>{m_b->m_heads[0], m_b->m_heads[1]}));

    // Within the cell: B's heads, then C's.
    Sel().RemoveAll(false);
    Sel().SelectObject(m_b->m_heads[1], 0, false);
    // False moves on through the order B's heads, then C's; true moves back. From B's last head
    // the next step leaves the chord but stays in the cell.
    ASSERT_TRUE(Sel().MoveToNeighbourNoteInChord(false, false));
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{m_c->m_heads[0]});
    ASSERT_TRUE(Sel().MoveToNeighbourNoteInChord(false, false));  // the last stays
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{m_c->m_heads[0]});
    ASSERT_TRUE(Sel().MoveToNeighbourNoteInChord(true, false));
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{m_b->m_heads[1]});

    // Leaving out tied continuations: D's only head is not among them.
    Sel().RemoveAll(false);
    Sel().SelectObject(m_d->m_heads[0], 0, false);
    // With continuations left out the starting head itself is not in the order, so there is no
    // neighbour and the selection stays.
    EXPECT_FALSE(Sel().MoveToNeighbourNoteInChord(true, true));
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{m_d->m_heads[0]});

    // To a rest.
    Sel().RemoveAll(false);
    Sel().SelectObject(m_c->m_heads[0], 0, false);
    ASSERT_TRUE(Sel().MoveToNeighbourChord(true, false, at, track, isChord));
    // A rest has no heads, so it is selected itself and the flag tells the caller which kind was
    // reached.
    EXPECT_FALSE(isChord);
    EXPECT_EQ(SelectedObjects(), std::vector<COndrel*>{m_r});
}

class Tuplets : public Selection {
protected:
    void SetUp() override {
        Selection::SetUp();
        // The last error is engine state that outlasts a test; clearing it keeps an old code from
        // satisfying a check here.
        ClearEngineWarning();
    }
    // Runs the conversion, expects it to fail with the code, and the selection unchanged.
    void ExpectFailure(LONG code) {
        // The state before the call is saved to show that a refusal changes nothing. The check at
        // the end expects no tuplets at all, so a test that has made one must clear the list
        // before calling this.
        std::vector<COndrel*> before = SelectedObjects();
        EXPECT_FALSE(Sel().ConvertToTuplet(nullptr, 3, false));
        std::string message, detail;
        EXPECT_EQ(GetLastEngineError(&message, &detail), code) << message;
        EXPECT_TRUE(detail.empty());
        EXPECT_EQ(SelectedObjects(), before);
        EXPECT_TRUE(m_services.m_tuplets.empty());
    }
};

TEST_F(Tuplets, MixedTracksMeasuresVoicesAndZonesAreRefused) {
    struct Case {
        bool restFirst;  // the later object decides the code: note 13x0, rest 13x0 + 10
        CTrack* track;
        LONG measure;
        LONG voice;
        // Each row differs from the base place (track 1, measure 0, voice 0) in a single property,
        // so each code can be traced to one cause.
        LONG code;
    } cases[] = {
        {false, Track(2), 0, 0, 1310}, {true, Track(2), 0, 0, 1300},  {false, Track(1), 1, 0, 1311},
        {true, Track(1), 1, 0, 1301},  {false, Track(1), 0, 1, 1312}, {true, Track(1), 0, 1, 1302},
    };
    int key = 100;
    for (const Case& c : cases) {
        Sel().RemoveAll(false);
        // Objects of earlier rows stay under the holder, so each row takes fresh keys: 101 and 102
        // in the first, 103 and 104 in the second.
        FakeChord* note = Chord(++key, Track(1), 0, 0, 0, 1, 240);
        FakeRest* rest = Rest(++key, c.track, c.measure, 240, c.voice, 240);
        if (c.restFirst) {
            // The roles are exchanged: the rest takes the base place and the note the differing
            // one, because the later object must be the one that deviates.
            rest->m_track = Track(1), rest->SetLocation(0, 240), rest->m_voice = 0;
            note->m_track = c.track, note->SetLocation(c.measure, 0), note->m_voice = c.voice;
            // The head has a location of its own, so moving the chord alone would leave the
            // selected object in the old measure.
            note->m_heads[0]->SetLocation(c.measure, 0);
            Sel().SelectObject(rest, 0, false);
            Sel().SelectObject(note->m_heads[0], 0, false);
        } else {
            Sel().SelectObject(note->m_heads[0], 0, false);
            Sel().SelectObject(rest, 0, false);
        }
        ExpectFailure(c.code);
    }
    // Both outputs may be null when just the code is wanted. Reading does not clear it: the code
    // of the last row was already read once.
    EXPECT_EQ(GetLastEngineError(nullptr, nullptr), 1302);

    // Two rests in different tuplet zones.
    Sel().RemoveAll(false);
    auto* zone = new FakeZone;
    zone->m_track = Track(1);
    // The zone covers ticks 480 to 960, so of the two rests below the one at 0 lies outside and
    // the one at 480 inside. Track, measure and voice agree, which leaves the zone as the reason
    // for refusal.
    zone->m_start = CSlice::FromTicks(480);
    zone->m_end = CSlice::FromTicks(960);
    zone->m_tuplet = 3;
    m_services.m_zones.push_back(zone);
    Sel().SelectObject(Rest(200, Track(1), 0, 0, 0, 240), 0, false);
    Sel().SelectObject(Rest(201, Track(1), 0, 480, 0, 160), 0, false);
    ExpectFailure(1313);
    delete zone;
    // The services hold bare pointers, so the list must not keep the one just deleted.
    m_services.m_zones.clear();
}

TEST_F(Tuplets, NotesMustEndInsideTheirMeasureOrAtItsBarline) {
    FakeChord* a = Chord(21, Track(1), 0, 1440, 0, 1, 240);
    FakeChord* b = Chord(22, Track(1), 0, 1680, 0, 1, 240);  // ends exactly at the barline
    Sel().SelectObject(a->m_heads[0], 0, false);
    Sel().SelectObject(b->m_heads[0], 0, false);
    EXPECT_TRUE(Sel().ConvertToTuplet(nullptr, 3, false));
    ASSERT_EQ(m_services.m_tuplets.size(), 1u);
    EXPECT_EQ(m_services.m_tuplets[0].start, CLocation(0, CSlice::FromTicks(1440)));
    // The end is given as tick 1920 of measure 0, not as tick 0 of measure 1, so the group stays
    // within its measure.
    EXPECT_EQ(m_services.m_tuplets[0].end, CLocation(0, CSlice::FromTicks(1920)));
    EXPECT_EQ(m_services.m_tuplets[0].number, 3);
    EXPECT_TRUE(m_services.m_tuplets[0].cleanUp);  // several places
    // A successful conversion empties the selection, so the second half has to select both heads
    // again.
    EXPECT_EQ(Sel().GetCount(), 0);

    m_services.m_tuplets.clear();
    // Just the head's end is moved and the chord's length stays 240, so the check goes by the end
    // stored on the head.
    b->m_heads[0]->m_end = CLocation(1, CSlice::FromTicks(1));  // one tick later
    Sel().SelectObject(a->m_heads[0], 0, false);
    Sel().SelectObject(b->m_heads[0], 0, false);
    ExpectFailure(1304);
}

TEST_F(Tuplets, ASingleNoteIsWidenedOverARestOfItsVoice) {
    FakeChord* note = Chord(21, Track(1), 0, 0, 0, 1, 240);
    // The rest begins where the note ends and has the same voice, so the group can grow from 240
    // to 480 ticks.
    FakeRest* rest = Rest(22, Track(1), 0, 240, 0, 240);
    FakeOndrel* vm = VerticalMeasure(0, {0, 240, 480});
    Cell(vm, 0, Track(1), note);
    Cell(vm, 1, Track(1), rest);
    auto zone = std::make_unique<FakeZone>();
    zone->m_track = Track(1);
    m_services.m_zones.push_back(zone.get());

    Sel().SelectObject(note->m_heads[0], 0, false);
    EXPECT_TRUE(Sel().ConvertToTuplet(nullptr, 3, true));
    ASSERT_EQ(m_services.m_tuplets.size(), 1u);
    EXPECT_EQ(m_services.m_tuplets[0].end, CLocation(0, CSlice::FromTicks(480)));
    // One selected note is a single place, in contrast to the two notes of the test before, where
    // this flag is set.
    EXPECT_FALSE(m_services.m_tuplets[0].cleanUp);
    EXPECT_EQ(zone->m_extended, 1);  // one place: notes extended to their played ends

    // Nothing to widen over: no grouping.
    m_services.m_tuplets.clear();
    // The rest still exists under the holder but is gone from the layout, and that is enough to
    // stop the widening.
    static_cast<FakeColumn*>(vm->m_children[1])->m_cells.clear();
    Sel().SelectObject(note->m_heads[0], 0, false);
    ExpectFailure(1306);
    // The zone is freed at the end of this test, so the services must let go of its pointer first.
    m_services.m_zones.clear();
}

TEST_F(Tuplets, ConvertingToNonTupletMakesTheTupletZonesPlain) {
    FakeChord* a = Chord(21, Track(1), 0, 0, 0, 1, 160);
    FakeChord* b = Chord(22, Track(1), 0, 960, 0, 1, 160);
    auto zone = std::make_unique<FakeZone>();
    zone->m_track = Track(1);
    // The zone ends at tick 480: note a lies inside and b, at 960, outside. A note that is in no
    // tuplet does not make the command fail.
    zone->m_end = CSlice::FromTicks(480);
    zone->m_tuplet = 3;
    m_services.m_zones.push_back(zone.get());
    Sel().SelectObject(a->m_heads[0], 0, false);
    Sel().SelectObject(b->m_heads[0], 0, false);
    EXPECT_TRUE(Sel().ConvertToNonTuplet(nullptr, false));
    // The zone is changed exactly once.
    EXPECT_EQ(zone->m_madePlain, 1);
    EXPECT_EQ(Sel().GetCount(), 0);
    m_services.m_zones.clear();
}

}  // namespace
}  // namespace scoretest
