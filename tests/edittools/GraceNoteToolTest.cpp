// The grace-note tool on a real score view: selected short notes become
// grace notes borrowing time from the left or right (with a slur in the same
// undo step when asked), a note on a beat borrowing from the left makes no
// group, and stem and slash commands change the selected grace notes.
#include <gtest/gtest.h>

#include "app/tools/GraceNoteTool.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/SlurEdits.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// C D e F | g A B C | C  (e and g last 60 ticks; g stands on the beat)
class GraceNoteToolTest : public signtest::SignToolFixture {
protected:
    QString SongPath() override {
        return signtest::WriteNotes(QStringLiteral("grace-tool"), {{60, 0, 480},
                                                                   {62, 480, 420},
                                                                   {64, 900, 60},
                                                                   {65, 960, 960},
                                                                   {67, 1920, 60},
                                                                   {69, 1980, 420},
                                                                   {71, 2400, 960},
                                                                   {72, 3360, 480},
                                                                   {60, 3840, 480}});
    }
    CGraceNoteTool& Tool() { return ToolOf<CGraceNoteTool>(CToolMgr::kGraceNote); }
    void SelectForGrace(std::initializer_list<KE::CNoteHead*> heads) {
        m_tools->SetFilterMode(CToolMgr::kFilterGrace);
        Score().ClearSelection(false);
        for (KE::CNoteHead* h : heads) {
            ASSERT_NE(h, nullptr);
            Score().SelectObject(h, 1);
        }
        m_tools->NotifySelectionChanged();
    }
};

TEST_F(GraceNoteToolTest, SlurFromTheNoteAtLeftComesInTheSameStep) {
    Use(CToolMgr::kGraceNote, false);
    SelectForGrace({Head(0, 900, 64)});
    ASSERT_EQ(m_tools->GetActiveTool(), &Tool());
    const Bytes before = SongBytes();
    const int steps = Steps();
    Command(CGraceNoteTool::kSlurLeft);
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Convert Notes to Grace Notes");
    KE::CChord* grace = nullptr;
    for (long t = 480; t < 1920 && !grace; t += 20)
        if (KE::CChord* c = ChordAt(0, t); c && c->IsSmall()) grace = c;
    ASSERT_NE(grace, nullptr) << "the E is a grace note";
    EXPECT_EQ(grace->GetFirstNoteHead()->GetPitch(), 64);
    EXPECT_NE(KE::FindSlurAt(Score(), Track(), 0, KE::CSlice::FromTicks(480), 0), nullptr)
        << "a slur from the D, the note at left";
    ExpectUndoRedoExact(before);

    // Every edit, undo and redo draws the chords anew: the grace note is found again each time.
    auto findGrace = [&] {
        KE::CChord* found = nullptr;
        for (long t = 480; t < 1920 && !found; t += 20)
            if (KE::CChord* c = ChordAt(0, t); c && c->IsSmall()) found = c;
        return found;
    };
    grace = findGrace();
    ASSERT_NE(grace, nullptr);

    // Stem and slash of the selected grace note.
    SelectForGrace({grace->GetFirstNoteHead()});
    Type("gsu");
    EXPECT_EQ(UndoName(), "Set Grace Note Stem Direction");
    grace = findGrace();
    ASSERT_NE(grace, nullptr);
    EXPECT_EQ(grace->GetGraceStemDirection(), KE::kStemUp);

    // The slur command on a grace note without a slur adds one to its note, then takes it away.
    SelectForGrace({grace->GetFirstNoteHead()});
    EXPECT_EQ(Tool().SlurState(), 0);
    const Bytes unslurred = SongBytes();
    Type("sl");
    EXPECT_EQ(UndoName(), "Add Slur to Grace Note");
    grace = findGrace();
    ASSERT_NE(grace, nullptr);
    SelectForGrace({grace->GetFirstNoteHead()});
    EXPECT_EQ(Tool().SlurState(), 1);
    ExpectUndoRedoExact(unslurred);
    grace = findGrace();
    ASSERT_NE(grace, nullptr);
    SelectForGrace({grace->GetFirstNoteHead()});
    Type("sl");
    EXPECT_EQ(UndoName(), "Remove Slur from Grace Note");
}

TEST_F(GraceNoteToolTest, ANoteOnABeatBorrowingFromTheLeftMakesNoGroup) {
    Use(CToolMgr::kGraceNote, false);
    SelectForGrace({Head(1, 0, 67)});
    const Bytes before = SongBytes();
    const int steps = Steps();
    Type("gl");
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(GraceNoteToolTest, EntrySettingsFollowTheTypedValues) {
    Use(CToolMgr::kGraceNote, true);
    Type("16");
    EXPECT_EQ(Tool().duration, 120);
    Type("33");
    EXPECT_EQ(Tool().tuplet, 3);
    EXPECT_EQ(Tool().EntryDuration(), 80);
    Type("gr");
    EXPECT_EQ(Tool().entryConversion, CGraceNoteTool::kBorrowRight);
}

// Two staves (channels 1 and 2) each with a 40-tick note just before a beat.
class GraceTranscribeTest : public signtest::SignToolFixture {
protected:
    QString SongPath() override {
        QByteArray track;
        track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
        // Both channels together: the upper an octave above the lower.
        auto event = [&](quint32 delta, char status, char pitch) {
            for (char channel : {char(0), char(1)}) {
                test::AppendVarLen(track, channel == 0 ? delta : 0);
                track.append(char(status | channel)).append(char(pitch - 12 * channel)).append('\x50');
            }
        };
        event(0, char(0x90), 72);
        event(920, char(0x80), 72);
        event(0, char(0x90), 74);
        event(40, char(0x80), 74);
        event(0, char(0x90), 72);
        event(960, char(0x80), 72);
        track.append("\x00\xFF\x2F\x00", 4);
        return test::WriteFormat0File(QCoreApplication::applicationDirPath() + "/grace-transcribe.mid", track);
    }
    KE::CTrack* SecondTrack() {
        KE::CTrackList* list = Song().GetTrackList();
        int n = 0;
        for (KE::POSITION pos = list->GetHeadPosition(); pos;) {
            KE::CTrack* track = list->GetNext(pos);
            if (!track->IsConductor() && n++ == 1) return track;
        }
        return nullptr;
    }
};

TEST_F(GraceTranscribeTest, TranscribeGraceNotesSkipsHiddenStaves) {
    KE::CTrack* upper = Track();
    KE::CTrack* lower = SecondTrack();
    ASSERT_NE(lower, nullptr) << "two staves";
    // Where each staff has grace-note groups over the beat's approach.
    auto groups = [](KE::CTrack* track) {
        std::vector<bool> at;
        for (long t = 900; t <= 960; t += 20)
            at.push_back(KE::CTrackGraceNotes::FindGroupAt(*track, KE::CLocation(0, KE::CSlice::FromTicks(t))));
        return at;
    };
    // The staves themselves are walked: the lower one hidden for now.
    KE::CStaffArrangement* part = Song().GetCurrentPart();
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, true); s;
         s = part->GetNextStaffDescription(pos, false))
        if (s->GetTrack() == lower) s->SetHiddenState(nullptr, KE::kStaffHiddenForNow);
    // The reading made the short notes grace notes already: they become plain notes first.
    ASSERT_EQ(m_view->EditLink()->Cycle().BeginEdit("Setup", 0, false), 1);
    for (KE::CTrack* track : {upper, lower})
        KE::RemoveEngraveOrnamentsInRange(&Undo(), *track, KE::CLocation(), KE::CLocation(1, KE::CSlice()), {});
    m_view->EditLink()->Cycle().EndEdit(-1, true);
    m_view->EngraveAndLayout(0, true);
    Settle();
    const std::vector<bool> upperBefore = groups(upper), lowerBefore = groups(lower);
    ASSERT_EQ(upperBefore, std::vector<bool>(4, false));
    CSignToolDialogs::Current().transcribeGraceNotes = [&](KE::CSong&, STranscribeGraceRange& range) {
        range.firstTrack = upper;
        range.lastTrack = lower;
        range.start = KE::CLocation();
        range.end.InitAtMeasureStart(2);
        return true;
    };
    Use(CToolMgr::kGraceNote, true);
    Type("tgn");
    EXPECT_EQ(UndoName(), "Transcribe Grace Notes");
    EXPECT_NE(groups(upper), upperBefore) << "the shown staff has its grace note";
    EXPECT_EQ(groups(lower), lowerBefore) << "the hidden staff is left alone";
}

}  // namespace
}  // namespace CX
