// Selection regions: built from selected notes, rests and chords, and turned
// back into a selection of one class.
#include "ScoreFakes.h"

#include "scrivel/score/SelectionRegionList.h"

namespace scoretest {
namespace {

// Turns selected objects into time spans per track, checks when spans merge, and uses spans to
// select the objects of one class. Note builds a chord with a single head and returns the head,
// Select puts an object into the score's own selection, Build fills m_list from that selection and
// Spans reads the result back. A Build replaces what the list held before, so one test can try
// several flag settings on the same selection.
CLocation At(LONG measure, LONG ticks) { return CLocation(measure, CSlice::FromTicks(ticks)); }

class Regions : public ServicesTest {
protected:
    void SetUp() override {
        m_page = new FakePage(&m_score, 0, 0, 10);
        m_score.AppendPage(m_page);
        m_holder = new FakeOndrel("holder", m_page, CRect(0, 0, 1000, 1000));
        // The conductor's track gets a number that no note here uses; the class selection test
        // depends on telling it apart from the region's track.
        m_song.m_conductor = Track(7);
    }
    FakeNote* Note(LONG measure, LONG ticks, LONG length, LONG voice = 0, CTrack* track = Track(1)) {
        auto* c = new FakeChord("chord", m_holder, CRect(), CPoint(), ++m_key);
        c->m_track = track;
        c->SetLocation(measure, ticks);
        c->m_voice = voice;
        c->m_length = length;
        // Chord and head take separate keys. The played length sits on the chord as m_length and
        // the written end on the head as m_end, so a test can make the two differ.
        auto* h = new FakeNote("note", c, CRect(), CPoint(), ++m_key);
        h->m_chord = c;
        h->SetLocation(measure, ticks);
        h->m_end = m_services.OffsetLocation(&m_score, h->m_location, length);
        c->m_heads.push_back(h);
        return h;
    }
    void Select(COndrel* o) { m_score.GetSelection()->SelectObject(o, 0, false); }
    void Build(bool touching, bool skipRests, bool separateVoices, bool played = false) {
        m_list.BuildFromSelection(*m_score.GetSelection(), touching, skipRests, separateVoices, played);
    }
    std::vector<std::pair<CLocation, CLocation>> Spans() const {
        std::vector<std::pair<CLocation, CLocation>> out;
        for (CSelectionRegion* r : m_list) out.emplace_back(r->m_start, r->m_end);
        return out;
    }
    using Spans_t = std::vector<std::pair<CLocation, CLocation>>;

    FakeSong m_song;
    CScore m_score{&m_song, nullptr};
    FakePage* m_page = nullptr;
    FakeOndrel* m_holder = nullptr;
    CSelectionRegionList m_list;
    int m_key = 0;
};

TEST(SelectionRegion, VoiceTests) {
    CSelectionRegion r;
    EXPECT_FALSE(r.HoldsVoiceOtherThan(0));
    // Voice 1 is the upper and 2 the lower. With 3 either voice is accepted, so a region holding
    // just the upper one has nothing other than 3.
    r.SetVoice(1);
    EXPECT_TRUE(r.HoldsVoiceOtherThan(0));
    EXPECT_FALSE(r.HoldsVoiceOtherThan(1));
    EXPECT_TRUE(r.HoldsVoiceOtherThan(2));
    EXPECT_FALSE(r.HoldsVoiceOtherThan(3));
    CSelectionRegion s;
    EXPECT_FALSE(r.HasSameVoices(s));
    s.m_upper = 1;
    EXPECT_TRUE(r.HasSameVoices(s));
}

TEST_F(Regions, TouchingNotesMergeOnlyWhenAsked) {
    Select(Note(0, 0, 480));
    Select(Note(0, 480, 480));
    // The first note ends at tick 480, exactly where the second begins, so the first flag alone
    // decides between one region and two.
    Build(true, false, false);
    EXPECT_EQ(Spans(), (Spans_t{{At(0, 0), At(0, 960)}}));
    EXPECT_EQ(m_list.GetHead()->m_raggedStart, 1);  // the second note starts later
    Build(false, false, false);
    // A new region goes to the front.
    EXPECT_EQ(Spans(), (Spans_t{{At(0, 480), At(0, 960)}, {At(0, 0), At(0, 480)}}));
}

TEST_F(Regions, VoicesStayApartOnlyWhenAsked) {
    Select(Note(0, 0, 480, 1));
    Select(Note(0, 0, 480, 2));
    Build(false, false, false);
    ASSERT_EQ(m_list.GetCount(), 1);
    EXPECT_EQ(m_list.GetHead()->m_upper, 1);
    EXPECT_EQ(m_list.GetHead()->m_lower, 0);  // a merge leaves the voice flags alone
    Build(false, false, true);
    EXPECT_EQ(m_list.GetCount(), 2);

    // Other tracks never merge.
    Select(Note(0, 0, 480, 1, Track(2)));
    // Three notes over the same ticks give two regions: the two voices of track 1 merge, and the
    // note of track 2 keeps its own.
    Build(true, false, false);
    EXPECT_EQ(m_list.GetCount(), 2);
}

TEST_F(Regions, AChordWithOneOfItsNotesGivesOneStraightRegion) {
    FakeNote* head = Note(1, 240, 480);
    Select(head->m_chord);
    Select(head);
    Build(false, false, false);
    ASSERT_EQ(m_list.GetCount(), 1);
    // Chord and head both start at tick 240, so merging them leaves the start straight, unlike
    // notes that start at different ticks.
    EXPECT_EQ(m_list.GetHead()->m_raggedStart, 0);
    EXPECT_EQ(Spans(), (Spans_t{{At(1, 240), At(1, 720)}}));
}

TEST_F(Regions, RestsCanBeLeftOutAndPlayedLengthsUsed) {
    auto* rest = new FakeRest("rest", m_holder, CRect(), CPoint(), 99);
    rest->m_track = Track(1);
    rest->SetLocation(2, 0);
    rest->m_length = 960;
    Select(rest);
    Build(false, true, false);
    EXPECT_TRUE(m_list.IsEmpty());
    Build(false, false, false);
    EXPECT_EQ(Spans(), (Spans_t{{At(2, 0), At(2, 960)}}));

    // A note written longer than it is played.
    m_score.ClearSelection(false);
    FakeNote* note = Note(3, 0, 240);
    // Only the written end moves; the chord's m_length stays 240. The last flag of Build then
    // picks tick 240 when set and 1920 when clear.
    note->m_end = At(3, 1920);
    Select(note);
    Build(false, false, false, true);
    EXPECT_EQ(Spans(), (Spans_t{{At(3, 0), At(3, 240)}}));
    Build(false, false, false, false);
    EXPECT_EQ(Spans(), (Spans_t{{At(3, 0), At(3, 1920)}}));
}

TEST_F(Regions, ABridgingNoteFoldsRegionsTogether) {
    Select(Note(0, 0, 480));
    Select(Note(0, 960, 480));
    // Ticks 400 to 1000 overlap the first note, which ends at 480, and the second, which starts at
    // 960. It is selected last, so two separate regions exist when it arrives and have to be
    // joined.
    Select(Note(0, 400, 600));
    Build(false, false, false);
    EXPECT_EQ(Spans(), (Spans_t{{At(0, 0), At(0, 1440)}}));
}

TEST_F(Regions, SelectingAClassInsideTheRegions) {
    auto dynamic = [this](LONG measure, CTrack* track) {
        auto* d = new FakeDynamic("p", m_holder, CRect(), CPoint(), ++m_key);
        d->m_track = track;
        d->SetLocation(measure, 0);
        return d;
    };
    FakeDynamic* inside = dynamic(3, Track(1));
    FakeDynamic* atEnd = dynamic(6, Track(1));
    FakeDynamic* otherTrack = dynamic(4, Track(2));
    FakeDynamic* conductor = dynamic(5, Track(7));
    Select(Note(0, 0, 480));
    // The span includes its start and excludes its end: the dynamic at measure 3 is taken and the
    // one at measure 6 is not.
    m_list.AddRegion(Track(1), At(3, 0), At(6, 0));
    ASSERT_EQ(m_list.GetCount(), 1);
    EXPECT_EQ(m_list.GetHead()->m_single, 0);

    m_list.SelectObjectsOfClassInRegions(*m_score.GetSelection(), RUNTIME_CLASS(FakeDynamic));
    CSelectedOndrelList& sel = *m_score.GetSelection();
    EXPECT_EQ(sel.GetSelectedCount(), 2);  // the note was dropped
    EXPECT_TRUE(sel.IsSelected(inside));
    // The region belongs to track 1, yet objects in the conductor's track within its time span are
    // selected too.
    EXPECT_TRUE(sel.IsSelected(conductor));
    EXPECT_FALSE(sel.IsSelected(atEnd));
    EXPECT_FALSE(sel.IsSelected(otherTrack));
    // Two objects were selected and one was dropped, but the song is told once for the whole
    // operation.
    EXPECT_EQ(m_song.m_selectionChanged, 1);

    // An object of the class without a time of its own ends the operation,
    // here before anything was selected.
    auto* loose = new FakeDynamic("loose", m_holder, CRect(), CPoint(), ++m_key);
    loose->m_track = Track(1);
    m_holder->RemoveChild(loose);
    // At the front of the children it is met before the dynamics that would qualify.
    m_holder->m_children.insert(m_holder->m_children.begin(), loose);
    m_list.SelectObjectsOfClassInRegions(sel, RUNTIME_CLASS(FakeDynamic));
    // The two dynamics selected by the former call are gone as well, so the old selection is
    // cleared before the walk meets the loose object.
    EXPECT_EQ(sel.GetSelectedCount(), 0);

    m_list.RemoveAllRegions();
    EXPECT_TRUE(m_list.IsEmpty());
}

}  // namespace
}  // namespace scoretest
