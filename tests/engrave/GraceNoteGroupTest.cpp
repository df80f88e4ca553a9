// Grace-note groups: the group record with its older forms, beam levels and
// barline crossings, the tools' checks (a third of the note, a 16th at
// most), switching the kind, and new notes that stop where grace notes begin.
#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "tests/SongBytes.h"

using namespace KE;
using namespace KE::test;

namespace {}  // namespace

class GraceNoteGroupTest : public EngraveFixture {
protected:
    FileBytes Bytes() {
        FileBytes out;
        song.SaveToMemory(out);
        return out;
    }
    CEngraveGraceNoteGroup* Group(const CLocation& start, const CLocation& end, int kind, CUndoManager* u = nullptr) {
        CTrackMeasureSlice* owner = track->GetSliceAtLocation(kind == kGraceOnBeat ? start : end, u,
                                                              SliceCreation::MeasureAndSlice);
        return new CEngraveGraceNoteGroup(u, owner, start, end, kind, kGraceStemAuto, 1);
    }
    CEngraveNote* NoteAt(const CLocation& at, int pitch) {
        CTrackMeasureSlice* s = track->GetSliceAtLocation(at, nullptr, SliceCreation::None);
        return s ? static_cast<CEngraveNote*>(s->FindNote(pitch, 0)) : nullptr;
    }
};

TEST_F(GraceNoteGroupTest, BeamLevelFollowsTheNumberOfGraceNoteSlices) {
    CEngraveGraceNoteGroup* group = Group(L(0, 300), L(0, 480), kGraceBeforeBeat);
    for (auto [count, level] : {std::pair{1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}}) {
        group->SetBeamLevel(nullptr, count);
        EXPECT_EQ(group->GetBeamLevel(), level) << count;
    }
    Note(0, 300, 62, L(0, 360));
    Note(0, 360, 64, L(0, 420));
    Note(0, 420, 65, L(0, 480));
    Note(0, 480, 67, L(0, 960));
    group->SetBeamLevel(nullptr, 0);
    EXPECT_EQ(group->CountGraceNoteSlices(), 3);
    EXPECT_EQ(group->GetBeamLevel(), 2);
    EXPECT_EQ(group->GetOrnamentType(), 12);
    EXPECT_EQ(group->GetChordRole(L(0, 480)), kGraceRoleMainNote);
    EXPECT_EQ(group->GetChordRole(L(0, 360)), kGraceRoleBeforeBeat);
    bool atStart = false, last = false;
    EXPECT_FALSE(group->GetPositionInGroup(L(0, 420), atStart, last));
    EXPECT_TRUE(last);
    EXPECT_FALSE(atStart);
    EXPECT_FALSE(group->GetPositionInGroup(L(0, 300), atStart, last));
    EXPECT_TRUE(atStart);
    EXPECT_FALSE(last);
}

TEST_F(GraceNoteGroupTest, OnlyAGroupBeforeTheBeatMayEndOnTheNextBarline) {
    CEngraveGraceNoteGroup* before = Group(L(0, 1800), L(1, 0), kGraceBeforeBeat);
    EXPECT_FALSE(before->DeleteIfCrossesBarline(nullptr));
    EXPECT_TRUE(S(1, 0)->FindGraceNoteGroup());
    CEngraveGraceNoteGroup* onBeat = Group(L(2, 1800), L(3, 60), kGraceOnBeat);
    EXPECT_TRUE(onBeat->DeleteIfCrossesBarline(nullptr));
    EXPECT_FALSE(S(2, 1800)->FindGraceNoteGroup());
}

TEST_F(GraceNoteGroupTest, GroupsBeforeTheBeatDoNotStartOnABeat) {
    EXPECT_FALSE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(0, 480), L(0, 600), kGraceBeforeBeat,
                                                     kGraceStemAuto, 1));
    EXPECT_FALSE(S(0, 600)->FindGraceNoteGroup());
    ASSERT_TRUE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(0, 400), L(0, 480), kGraceBeforeBeat,
                                                    kGraceStemAuto, 1));
    auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(S(0, 480)->FindGraceNoteGroup());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetStartOffset(), -80);
    EXPECT_EQ(group->GetStartLocation(), L(0, 400));
    EXPECT_EQ(CTrackGraceNotes::FindGroupAt(*track, L(0, 440)), group);
    EXPECT_EQ(CTrackGraceNotes::FindGroupAt(*track, L(0, 480)), group) << "the end belongs to the group";
}

TEST_F(GraceNoteGroupTest, GraceNotesTakeAtMostAThirdOfTheirNote) {
    Note(0, 0, 60, L(0, 480));
    Note(0, 480, 64, L(0, 960));
    EXPECT_TRUE(CTrackGraceNotes::CheckGraceNoteRange(nullptr, *track, kGraceBeforeBeat, L(0, 320), L(0, 480)));
    EXPECT_FALSE(CTrackGraceNotes::CheckGraceNoteRange(nullptr, *track, kGraceBeforeBeat, L(0, 319), L(0, 480)));
    std::string message;
    EXPECT_EQ(GetLastEngineError(&message, nullptr), 13243);
    EXPECT_EQ(message, "Grace note is too far before anchor note.");
}

TEST_F(GraceNoteGroupTest, ANewGraceNoteIsASixteenthAtMost) {
    Note(0, 0, 60, L(0, 240));
    Note(0, 480, 64, L(0, 960));
    for (auto [at, accepted] : {std::pair{LONG(360), true}, {LONG(359), false}}) {
        LONG length = 60;
        bool newGroup = false;
        CLocation main;
        const bool ok = CTrackGraceNotes::PrepareNewGraceNoteOrAppoggiatura(nullptr, *track, L(0, at), length,
                                                                            kGraceBeforeBeat, newGroup, main);
        EXPECT_EQ(ok, accepted) << at;
        EXPECT_EQ(length, 480 - at);
        EXPECT_TRUE(newGroup);
        EXPECT_EQ(main, L(0, 480));
        if (!accepted) {
            std::string message;
            EXPECT_EQ(GetLastEngineError(&message, nullptr), 23121);
            EXPECT_EQ(message, "Grace note cannot be longer than a 16th note.");
        }
    }
}

TEST_F(GraceNoteGroupTest, ConvertingTheKindMovesTheNotesAndTheTimeTheyTake) {
    Note(0, 0, 60, L(0, 400));
    Note(0, 400, 62, L(0, 480));
    Note(0, 480, 64, L(0, 960));
    ASSERT_TRUE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(0, 400), L(0, 480), kGraceBeforeBeat,
                                                    kGraceStemAuto, 1));
    auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(S(0, 480)->FindGraceNoteGroup());
    ASSERT_TRUE(group);
    const FileBytes before = Bytes();
    Begin("Convert Grace Note Type");
    group->SetKind(undo(), kGraceOnBeat);
    End();
    EXPECT_EQ(group->GetGraceKind(), kGraceOnBeat);
    EXPECT_EQ(group->GetStartLocation(), L(0, 480));
    EXPECT_EQ(group->GetEndLocation(), L(0, 560));
    ASSERT_TRUE(NoteAt(L(0, 0), 60));
    EXPECT_EQ(NoteAt(L(0, 0), 60)->GetWrittenEnd(), L(0, 480)) << "the note before takes its time back";
    ASSERT_TRUE(NoteAt(L(0, 480), 62));
    EXPECT_EQ(NoteAt(L(0, 480), 62)->GetWrittenEnd(), L(0, 560));
    ASSERT_TRUE(NoteAt(L(0, 560), 64));
    EXPECT_EQ(NoteAt(L(0, 560), 64)->GetWrittenEnd(), L(0, 960)) << "the main note keeps its end";
    EXPECT_EQ(CountNoteOns(), 3);
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    EXPECT_TRUE(Bytes() == before);
}

TEST_F(GraceNoteGroupTest, AMoveThatFailsTakesTheWholeEditBack) {
    Note(0, 0, 60, L(0, 380));
    Note(0, 380, 62, L(0, 480));
    Note(0, 480, 64, L(0, 560));
    ASSERT_TRUE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(0, 380), L(0, 480), kGraceBeforeBeat,
                                                    kGraceStemAuto, 1));
    auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(S(0, 480)->FindGraceNoteGroup());
    const FileBytes before = Bytes();
    Begin("Convert Grace Note Type");
    // The main note (80 ticks) cannot move 100 ticks later and keep its end.
    try {
        group->SetKind(undo(), kGraceOnBeat);
        ADD_FAILURE() << "the failed move was reported as success";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 19110);
    }
    song.RollbackTransaction(0);
    EXPECT_TRUE(Bytes() == before);
    EXPECT_EQ(CountNoteOns(), 3);
    EXPECT_TRUE(NoteAt(L(0, 480), 64));
}

TEST_F(GraceNoteGroupTest, ANewNoteStopsWhereTheGraceNotesBegin) {
    Note(0, 400, 62, L(0, 480));
    Note(0, 480, 64, L(0, 960));
    ASSERT_TRUE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(0, 400), L(0, 480), kGraceBeforeBeat,
                                                    kGraceStemAuto, 1));
    EXPECT_EQ(CTrackNoteEditing::GetGraceNoteLengthAdjustment(*track, L(0, 0), 480), -80);
    SNewNote n;
    n.start = L(0, 0), n.length = 480, n.pitch = 55;
    CEngraveNote* note = CTrackNoteEditing::AddNoteToTrack(*track, n, false);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetWrittenEnd(), L(0, 400));
    EXPECT_EQ(note->GetReleaseTime(), 400);
}

TEST_F(GraceNoteGroupTest, RecordsOfOlderFiles) {
    // A group of no slice: its record alone, cut off before the stem word.
    CEngraveGraceNoteGroup group(nullptr, nullptr, L(0, 400), L(0, 480), kGraceBeforeBeat, kGraceStemDown, 0);
    const FileBytes full = Save(&group);
    ASSERT_GE(full.size(), 3u);
    EXPECT_EQ(full[full.size() - 3], kGraceStemDown);
    EXPECT_EQ(full.back(), 0);
    {
        // Before 482 the record ends after the two old locations.
        FileBytes bytes(full.begin(), full.end() - 3);
        bytes = KE::test::Bytes().raw(bytes).w(0).w(0).w(1920).w(1).w(0).w(1920).Take();
        Loaded loaded(bytes, 481);
        auto* read = loaded.Read<CEngraveGraceNoteGroup>();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetStemDirectionValue(), kGraceStemAuto);
        EXPECT_EQ(read->GetSlashValue(), 1);
        EXPECT_EQ(loaded.BytesLeft(), 0u);
    }
    {
        // 519 holds the two old locations between the beam level and the stem word.
        FileBytes bytes(full.begin(), full.end() - 3);
        bytes = KE::test::Bytes().raw(bytes).w(0).w(0).w(1920).w(1).w(0).w(1920).w(1).b(1).Take();
        Loaded loaded(bytes, 519);
        auto* read = loaded.Read<CEngraveGraceNoteGroup>();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetStemDirectionValue(), 1);
        EXPECT_EQ(loaded.BytesLeft(), 0u);
    }
}

TEST_F(GraceNoteGroupTest, GroupsRoundTripThroughTheSongFile) {
    Note(0, 400, 62, L(0, 480));
    Note(0, 480, 64, L(0, 960));
    CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(0, 400), L(0, 480), kGraceBeforeBeat, kGraceStemUp, 0);
    CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(1, 0), L(1, 60), kGraceOnBeat, kGraceStemAuto, 1);
    const FileBytes first = Bytes();
    std::unique_ptr<CSong> loaded;
    CEngineResult result = CSong::LoadFromMemory(first.data(), first.size(), CSongLoadOptions{}, loaded);
    ASSERT_TRUE(loaded) << result.Text();
    FileBytes second;
    loaded->SaveToMemory(second);
    EXPECT_TRUE(second == first);
    POSITION pos = nullptr;
    CTrack* t = loaded->GetFirstTrack(pos, 1);
    auto* group = CTrackGraceNotes::FindGroupAt(*t, L(0, 450));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetStemDirectionValue(), kGraceStemUp);
    EXPECT_EQ(group->GetSlashValue(), 0);
    EXPECT_EQ(group->GetReservedWord(), 3);
    auto* onBeat = CTrackGraceNotes::FindGroupAt(*t, L(1, 0));
    ASSERT_TRUE(onBeat);
    EXPECT_EQ(onBeat->GetGraceKind(), kGraceOnBeat);
    EXPECT_EQ(onBeat->GetEndLocation(), L(1, 60));
}

TEST_F(GraceNoteGroupTest, TranscriptionFindsGraceNotesJustBeforeTheBeat) {
    struct Case {
        std::vector<LONG> attacks;  // of one measure, each note to the next attack (the last to the barline)
        LONG late;                  // ticks each note was played after its written place
        LONG graceAt;               // where a group before the beat starts, -1 none
    };
    const Case cases[] = {
        // 30 before the anchor, 480 to the next, 240 from the note before: a grace note.
        {{210, 450, 480, 960}, 3, 450},
        // The same played exactly as written: a 64th as it stands.
        {{210, 450, 480, 960}, 0, -1},
        // 100 before: 480 / 7 = 68 < 100, no grace note.
        {{140, 380, 480, 960}, 3, -1},
        // A 32nd before the beat is written as one.
        {{0, 420, 480, 1920}, 3, -1},
        // An anchor off the 240-tick grid never gets grace notes.
        {{0, 330, 360, 840}, 3, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        for (size_t i = 0; i < c.attacks.size(); ++i) {
            const CLocation end = L(0, i + 1 < c.attacks.size() ? c.attacks[i + 1] : 1920);
            CEngraveNote::CreateNote(nullptr, S(0, c.attacks[i]), end, 0, 60 + int(i), c.attacks[i] + c.late, 100,
                                     Tick(end), 64);
        }
        CTrackGraceNotes::ConvertToAppoggiatura(nullptr, *track, L(0, 0), L(0, 1919));
        std::vector<LONG> starts;
        for (CTrackMeasureSlice* s = M(0)->GetFirstSlice(); s; s = s->GetNext())
            if (auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(s->FindGraceNoteGroup());
                group && group->GetGraceKind() == kGraceBeforeBeat)
                starts.push_back(group->GetStartLocation().m_slice.ToTicks());
        EXPECT_EQ(starts, c.graceAt < 0 ? std::vector<LONG>{} : std::vector<LONG>{c.graceAt})
            << c.attacks[1] << " played " << c.late << " late";
    }
}

TEST_F(GraceNoteGroupTest, TranscriptionWritesGraceNotesOnTheBeatBeforeIt) {
    // A 40-tick note on the beat with the main note after it: written
    // there, the main note would be counted from the beat while it starts
    // after it. The grace note goes before the beat, taking its time from
    // the note before, and the main note onto the beat, still sounding where
    // it was played. At the song's start there is no time before the beat:
    // the grace note stays on it and the main note is counted from it.
    struct Case {
        const char* what;
        int measure;  // of the grace note; a note before it fills the measures before
        LONG late;    // ticks each note was played after its written place
        bool grace;
    };
    const Case cases[] = {
        {"played", 1, 5, true},
        {"played exactly as written", 1, 0, false},
        {"at the song's start, with no room before it", 0, 5, false},
    };
    for (const Case& c : cases) {
        SetUp();
        const int m = c.measure;
        auto played = [&](int measure, LONG at, int pitch, const CLocation& end) {
            return CEngraveNote::CreateNote(nullptr, S(measure, at), end, 0, pitch, Tick(L(measure, at)) + c.late, 100,
                                            Tick(end), 64);
        };
        if (m > 0) played(0, 0, 64, L(1, 0));
        played(m, 0, 62, L(m, 40));
        played(m, 40, 60, L(m, 960));
        played(m, 960, 64, L(m + 1, 0));
        CTrackGraceNotes::ConvertToAppoggiatura(nullptr, *track, L(0, 0), L(m, 1919));
        if (!c.grace) {
            auto* onBeat = CTrackGraceNotes::FindGroupAt(*track, L(m, 0));
            if (c.late != 0 && m == 0) {
                ASSERT_TRUE(onBeat) << c.what;
                EXPECT_EQ(onBeat->GetGraceKind(), kGraceOnBeat) << c.what;
                EXPECT_EQ(onBeat->GetStartLocation(), L(0, 0)) << c.what;
                EXPECT_EQ(onBeat->GetEndLocation(), L(0, 40)) << c.what;
            } else {
                EXPECT_FALSE(onBeat) << c.what;
            }
            ASSERT_TRUE(NoteAt(L(m, 40), 60)) << c.what;
            EXPECT_EQ(NoteAt(L(m, 0), 62)->GetWrittenEnd(), L(m, 40)) << c.what;
            continue;
        }
        auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(S(m, 0)->FindGraceNoteGroup());
        ASSERT_TRUE(group) << c.what;
        EXPECT_EQ(group->GetGraceKind(), kGraceBeforeBeat);
        EXPECT_EQ(group->GetStartLocation(), L(0, 1880));
        EXPECT_EQ(group->GetEndLocation(), L(1, 0));
        EXPECT_EQ(NoteAt(L(0, 0), 64)->GetWrittenEnd(), L(0, 1880));
        ASSERT_TRUE(NoteAt(L(0, 1880), 62));
        EXPECT_EQ(NoteAt(L(0, 1880), 62)->GetWrittenEnd(), L(1, 0));
        CEngraveNote* main = NoteAt(L(1, 0), 60);
        ASSERT_TRUE(main);
        EXPECT_EQ(main->GetWrittenEnd(), L(1, 960));
        EXPECT_EQ(main->GetAttackTime(), 1920 + 40 + 5);
        EXPECT_FALSE(NoteAt(L(1, 40), 60)) << "the main note is written in one piece";
    }
}

TEST_F(GraceNoteGroupTest, WhenItsGraceNotesAreGoneTheTimeGoesBack) {
    // Before the beat: the note before runs to the main note again.
    Note(0, 0, 60, L(0, 400));
    CEngraveNote* grace = Note(0, 400, 62, L(0, 480));
    Note(0, 480, 64, L(0, 960));
    CEngraveGraceNoteGroup* before = Group(L(0, 400), L(0, 480), kGraceBeforeBeat);
    grace->DeleteNote(nullptr);
    EXPECT_TRUE(before->RemoveIfEmpty(nullptr, false));
    EXPECT_FALSE(S(0, 480)->FindGraceNoteGroup());
    EXPECT_EQ(NoteAt(L(0, 0), 60)->GetWrittenEnd(), L(0, 480));

    // On the beat: the main note starts on the beat again, played there too.
    CEngraveNote* onBeat = Note(1, 0, 67, L(1, 60));
    Note(1, 60, 65, L(1, 960));
    CEngraveGraceNoteGroup* group = Group(L(1, 0), L(1, 60), kGraceOnBeat);
    Begin();
    onBeat->DeleteNote(undo());
    EXPECT_TRUE(group->RemoveIfEmpty(undo(), false));
    End();
    CEngraveNote* main = NoteAt(L(1, 0), 65);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->GetWrittenEnd(), L(1, 960));
    EXPECT_EQ(main->GetAttackTime(), 1920);
    EXPECT_FALSE(CTrackGraceNotes::FindGroupAt(*track, L(1, 0)));

    // With grace notes left the group stays.
    CEngraveGraceNoteGroup* kept = Group(L(2, 400), L(2, 480), kGraceBeforeBeat);
    Note(2, 400, 62, L(2, 480));
    Note(2, 480, 64, L(2, 960));
    EXPECT_FALSE(kept->RemoveIfEmpty(nullptr, false));
    EXPECT_TRUE(S(2, 480)->FindGraceNoteGroup());
}

TEST_F(GraceNoteGroupTest, TranscriptionWritesAShortNoteStruckWithAChordBeforeIt) {
    // D played 40 ticks with a long E-G, all written from the beat: D becomes
    // a grace note of 60 ticks before the beat, E and G stay on it.
    Note(0, 0, 72, L(1, 0));
    auto chord = [&](int measure, std::int32_t shortPlayed, std::int32_t roll) {
        const LONG at = Tick(L(measure, 0));
        CTrackMeasureSlice* s = S(measure, 0);
        CEngraveNote::CreateNote(nullptr, s, L(measure, 480), 0, 62, at, 100, at + shortPlayed, 64);
        CEngraveNote::CreateNote(nullptr, s, L(measure, 480), 0, 64, at + roll, 100, at + 480, 64);
        CEngraveNote::CreateNote(nullptr, s, L(measure, 480), 0, 67, at + 2 * roll, 100, at + 480, 64);
        Note(measure, 480, 72, L(measure + 1, 0));
    };
    chord(1, 40, 4);
    chord(2, 60, 4);  // a 32nd is not short: stays a chord
    chord(3, 40, 0);  // struck exactly as written: stays a chord
    Begin();
    CTrackGraceNotes::ConvertToAppoggiatura(undo(), *track, L(0, 0), L(3, 1919));
    End();
    auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(S(1, 0)->FindGraceNoteGroup());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetGraceKind(), kGraceBeforeBeat);
    EXPECT_EQ(group->GetStartLocation(), L(0, 1860));
    EXPECT_EQ(group->GetEndLocation(), L(1, 0));
    EXPECT_EQ(NoteAt(L(0, 0), 72)->GetWrittenEnd(), L(0, 1860));
    CEngraveNote* grace = NoteAt(L(0, 1860), 62);
    ASSERT_TRUE(grace);
    EXPECT_EQ(grace->GetWrittenEnd(), L(1, 0));
    EXPECT_FALSE(NoteAt(L(1, 0), 62));
    for (int pitch : {64, 67}) {
        CEngraveNote* main = NoteAt(L(1, 0), pitch);
        ASSERT_TRUE(main) << pitch;
        EXPECT_EQ(main->GetWrittenEnd(), L(1, 480));
        EXPECT_EQ(main->GetAttackTime(), 1920 + (pitch == 64 ? 4 : 8)) << "still sounds where it was played";
        EXPECT_EQ(main->GetReleaseTime(), 1920 + 480);
        EXPECT_FALSE(NoteAt(L(1, 60), pitch)) << "written in one piece";
    }
    EXPECT_EQ(CountNoteOns(), 13);
    for (int m : {2, 3}) {
        EXPECT_FALSE(CTrackGraceNotes::FindGroupAt(*track, L(m, 0))) << m;
        EXPECT_TRUE(NoteAt(L(m, 0), 62)) << m;
    }

    // One undo step takes it all back.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_FALSE(CTrackGraceNotes::FindGroupAt(*track, L(1, 0)));
    ASSERT_TRUE(NoteAt(L(1, 0), 64));
    EXPECT_EQ(NoteAt(L(1, 0), 62)->GetWrittenEnd(), L(1, 480));
    EXPECT_EQ(NoteAt(L(0, 0), 72)->GetWrittenEnd(), L(1, 0));
}

TEST_F(GraceNoteGroupTest, VoicesSplitOnlyByGraceNotesBecomeOneVoice) {
    auto split = [&](int measure) {
        bool any = false;
        for (CTrackMeasureZone* z = M(measure)->GetFirstZone(); z; z = z->GetNext()) any = any || z->IsSplit();
        return any;
    };
    // Measure 0: one line of notes in the upper voice, a grace note before
    // its third; measure 1: the same with a lower-voice note entering under
    // the first.
    for (int m : {0, 1}) {
        CTrackNoteEditing::SetVoiceZonesInRange(nullptr, *track, L(m, 0), L(m + 1, 0), 72, kVoiceUpper, false);
        Note(m, 0, 72, L(m, 930), kVoiceUpper);
        Note(m, 930, 74, L(m, 960), kVoiceUpper);
        Note(m, 960, 76, L(m, 1920), kVoiceUpper);
        ASSERT_TRUE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(m, 930), L(m, 960), kGraceBeforeBeat,
                                                        kGraceStemAuto, 1));
    }
    Note(1, 480, 55, L(1, 1920), kVoiceLower);
    ASSERT_TRUE(split(0));
    ASSERT_TRUE(split(1));
    CTrackGraceNotes::SimplifySplitVoicesToSingleVoicesByDiscountingGraceNotes(nullptr, *track, L(0, 0), L(1, 1919));
    EXPECT_FALSE(split(0));
    EXPECT_TRUE(split(1)) << "the lower note is a voice of its own";
}

TEST_F(GraceNoteGroupTest, AClickNearANoteGivesTheLocationOfANewGraceNote) {
    RegisterSymbolsLayer();
    CScore score(&song, nullptr);
    SetLastEngineError(0, "", "");
    Note(0, 0, 60, L(0, 400));
    Note(0, 400, 62, L(0, 480));
    Note(0, 480, 64, L(0, 960));
    Note(0, 960, 65, L(0, 1920));
    SGraceNoteClick click;
    click.tickOffset = 30;
    click.minimumPixels = 4;
    bool onTheBeat = true;

    // No note starts after the click in its measure.
    Note(1, 0, 67, L(1, 960));
    CLocation at = L(1, 1200);
    EXPECT_FALSE(CTrackGraceNotes::FindGraceNoteLocation(score, nullptr, *track, at, click, onTheBeat));
    std::string message;
    EXPECT_EQ(GetLastEngineError(&message, nullptr), 13253);
    EXPECT_EQ(message, "The notes are too crowded to add this grace note.");

    // Without a group: before the next note, moved back by the tick offset
    // unless the grace note goes before it.
    at = L(0, 600);
    ASSERT_TRUE(CTrackGraceNotes::FindGraceNoteLocation(score, nullptr, *track, at, click, onTheBeat));
    EXPECT_EQ(at, L(0, 930));
    EXPECT_FALSE(onTheBeat);
    at = L(0, 600);
    click.before = true;
    ASSERT_TRUE(CTrackGraceNotes::FindGraceNoteLocation(score, nullptr, *track, at, click, onTheBeat));
    EXPECT_EQ(at, L(0, 960));

    // A group before the beat: in front of its first grace note.
    ASSERT_TRUE(CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(0, 400), L(0, 480), kGraceBeforeBeat,
                                                    kGraceStemAuto, 1));
    at = L(0, 200);
    click.before = false;
    ASSERT_TRUE(CTrackGraceNotes::FindGraceNoteLocation(score, nullptr, *track, at, click, onTheBeat));
    EXPECT_EQ(at, L(0, 370));

    // A group on the beat, clicked well between the note before and its
    // grace notes: on the beat.
    Note(2, 0, 60, L(2, 400));
    Note(2, 400, 62, L(2, 480));
    Note(2, 480, 64, L(2, 540));
    Note(2, 540, 65, L(2, 1920));
    ASSERT_TRUE(
        CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, L(2, 480), L(2, 540), kGraceOnBeat, kGraceStemAuto, 1));
    at = L(2, 450);
    ASSERT_TRUE(CTrackGraceNotes::FindGraceNoteLocation(score, nullptr, *track, at, click, onTheBeat));
    EXPECT_EQ(at, L(2, 480));
    EXPECT_TRUE(onTheBeat);
    // Right at the grace notes (and nothing drawn to tell them apart): at the
    // note, not on the beat.
    at = L(2, 470);
    ASSERT_TRUE(CTrackGraceNotes::FindGraceNoteLocation(score, nullptr, *track, at, click, onTheBeat));
    EXPECT_EQ(at, L(2, 480));
    EXPECT_FALSE(onTheBeat);
}
