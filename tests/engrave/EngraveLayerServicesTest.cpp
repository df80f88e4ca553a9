// The engraved layer's answers to the drawn symbols: objects found or made at
// a track position (undoably), slice-voice flags, new notes, the ornament a
// chord asks for to draw its tremolo strokes, text cells, marks, sound
// changes, free and page texts, end barlines, and lookups that find nothing.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include "PagedScore.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/engrave/EngraveArticulation.h"
#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/engrave/EngraveLayerServices.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/EngravePageText.h"
#include "scrivel/engrave/EngraveTie.h"
#include "scrivel/engrave/EngraveTremelo.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/EngraveBarlineLink.h"
#include "scrivel/symbols/EngraveDynamicLink.h"
#include "scrivel/symbols/EngraveFreeTextLink.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/EngravePageTextLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/EngraveSoundChangeLink.h"
#include "scrivel/symbols/EngraveStyleMarkLink.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE::test {
namespace {

class EngraveLayerServices : public EngraveFixture {
protected:
    // Asks for the registered implementation on each call, so the tests go through the abstract
    // interface, as the drawn symbols do, and not through the concrete class.
    CEngraveServices& services() { return CEngraveServices::Require(); }
};

// Nothing in the test registers the layer, so the registered pointer has to be the singleton
// already by the time the body runs.
TEST_F(EngraveLayerServices, TheEngravedLayerRegistersItself) {
    EXPECT_EQ(CEngraveServices::Get(), &CEngraveLayerServices::Instance());
}

// The last argument of FindArticulation decides between looking (false) and making what is missing
// (true). The test calls it both ways to show that a look leaves nothing behind and that a second
// make returns the same object.
TEST_F(EngraveLayerServices, AnArticulationIsMadeOnceFoundAgainAndGoesWithUndo) {
    Note(0, 0, 60, L(0, 480));
    EXPECT_EQ(services().FindArticulation(track, L(0, 0), 0, undo(), false), nullptr);
    Begin("Add Articulation");
    CEngraveArticulationLink* made = services().FindArticulation(track, L(0, 0), 0, undo(), true);
    ASSERT_NE(made, nullptr);
    // The kind is set in the same transaction that makes the articulation, so one Undo removes
    // both and one Redo has to bring back the object together with its kind.
    made->SetFirstKind(undo(), 3);
    EXPECT_EQ(services().FindArticulation(track, L(0, 0), 0, undo(), true), made) << "found, not made twice";
    EXPECT_EQ(services().FindArticulation(track, L(0, 0), 1, undo(), false), nullptr) << "the upper voice has none";
    End();
    EXPECT_EQ(services().FindArticulation(track, L(0, 0), 0, nullptr, false)->GetFirstKind(), 3);

    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(services().FindArticulation(track, L(0, 0), 0, nullptr, false), nullptr);
    ASSERT_TRUE(undo()->Redo());
    // Redo is checked through a fresh lookup and not against `made`, so the test holds whether
    // redo puts back the old object or builds another one.
    CEngraveArticulationLink* back = services().FindArticulation(track, L(0, 0), 0, nullptr, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFirstKind(), 3);
}

TEST_F(EngraveLayerServices, ACopiedArticulationKeepsItsMarksAtTheNewPlace) {
    Note(0, 0, 60, L(0, 480));
    Note(0, 480, 62, L(0, 960));
    Begin("Move Note");
    CEngraveArticulationLink* from = services().FindArticulation(track, L(0, 0), 0, undo(), true);
    from->SetFirstKind(undo(), 5);
    from->SetOffset(undo(), 7, -3);
    // No articulation was made at tick 480, so the copy has to make its own there. The two offsets
    // differ in size and sign, which would show up if x and y were swapped.
    services().CopyArticulation(undo(), from, track, L(0, 480), 0);
    End();
    CEngraveArticulationLink* copy = services().FindArticulation(track, L(0, 480), 0, nullptr, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, from);
    EXPECT_EQ(copy->GetFirstKind(), 5);
    EXPECT_EQ(copy->GetOffsetX(), 7);
    EXPECT_EQ(copy->GetOffsetY(), -3);
}

// GetRestHidden has three answers: -1 when the voice has no record at that position, 0 for shown
// and 1 for hidden. The values here run -1, 1, 0, and the two undo steps walk them back to 1 and
// then -1.
TEST_F(EngraveLayerServices, RestHiddenFlagsRoundTripAndUndo) {
    const CLocation at = L(0, 960);
    EXPECT_EQ(services().GetRestHidden(track, at, 2), -1) << "no slice voice yet";
    Begin("Hide Rest");
    services().SetRestHidden(undo(), track, at, 2, true);
    End();
    EXPECT_EQ(services().GetRestHidden(track, at, 2), 1);
    EXPECT_EQ(services().GetRestHidden(track, at, 1), -1) << "another voice keeps its own record";
    Begin("Unhide Rest");
    // Clearing the flag keeps the record and stores 0 in it. Only undoing the step that made the
    // record brings the answer back to -1.
    services().SetRestHidden(undo(), track, at, 2, false);
    End();
    EXPECT_EQ(services().GetRestHidden(track, at, 2), 0);

    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(services().GetRestHidden(track, at, 2), 1);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(services().GetRestHidden(track, at, 2), -1);
}

// Here 0 stands both for a length never stored and for one that was cleared, so expanding the ties
// ends in the same answer as the start. The length belongs to one slice and voice, and the setter
// takes it in ticks.
TEST_F(EngraveLayerServices, ACollapsedTieLengthIsKeptWithTheSliceVoice) {
    Note(0, 0, 60, L(0, 480));
    EXPECT_EQ(services().GetCollapsedLength(track, L(0, 0), 0), 0);
    Begin("Collapse Ties");
    services().SetCollapsedLength(undo(), track, L(0, 0), 0, 720);
    End();
    EXPECT_EQ(services().GetCollapsedLength(track, L(0, 0), 0), 720);
    Begin("Expand Ties");
    services().SetCollapsedLength(undo(), track, L(0, 0), 0, 0);
    End();
    EXPECT_EQ(services().GetCollapsedLength(track, L(0, 0), 0), 0);
    // The largest value in 16 unsigned bits is 65535. Cutting 70000 down to fit would silently
    // store 4464, so the setter has to throw instead.
    EXPECT_THROW(services().SetCollapsedLength(undo(), track, L(0, 0), 0, 70000), COndrelException)
        << "beyond the stored word";
}

TEST_F(EngraveLayerServices, ATieArcIsKeptByPitchAtTheTiedToNoteAndCleared) {
    Note(0, 0, 64, L(0, 480));
    Note(0, 480, 64, L(0, 960));
    // Folds the two-part answer into one number: 1 for up, 0 for down, and -1 when there is no tie
    // record or no direction is stored for the pitch. Since `up` starts at -1, a direction that
    // was never written cannot pass for a real one.
    auto direction = [&](int pitch) {
        CEngraveTie* tie = FindOrAddEngraveTie(S(0, 480), nullptr, 0);
        int up = -1;
        return tie && tie->GetDirection(pitch, up) ? up : -1;
    };
    // The arc is stored at tick 480, where the tie arrives, and not at tick 0, where it leaves.
    // The null undo argument makes this a direct edit outside any transaction.
    services().SetTieArc(nullptr, track, L(0, 480), 64, ETieArc::Up);
    EXPECT_EQ(direction(64), 1);
    EXPECT_EQ(direction(60), -1) << "other pitches keep the default";
    services().SetTieArc(nullptr, track, L(0, 480), 64, ETieArc::Down);
    EXPECT_EQ(direction(64), 0);
    // Setting Default brings the answer back to -1, the same as for a pitch that was never set, so
    // a caller needs no separate call to clear an arc.
    services().SetTieArc(nullptr, track, L(0, 480), 64, ETieArc::Default);
    EXPECT_EQ(direction(64), -1);
}

// The new note carries two sets of times. Location and length are the written ones, while attack
// and release are absolute ticks for playback: with 1920 ticks to a measure, L(1, 480) gives an
// attack of 2400.
TEST_F(EngraveLayerServices, ANewNoteIsWrittenAndPlayed) {
    CNewNoteValues values;
    values.location = L(1, 480);
    values.length = 480;
    values.pitch = 67;
    values.velocity = 90;
    values.attack = Tick(L(1, 480));
    // The played length is asked from the services, because a note of 480 written ticks need not
    // sound for all of them. Attack and release must be worked out together, or the note's
    // sounding length would be wrong.
    values.release = values.attack + services().GetPerformedLength(track, 480);
    CEngraveNoteLink* note = services().AddNote(undo(), track, values);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetPitch(), 67);
    EXPECT_EQ(note->GetVelocity(), 90);
    EXPECT_EQ(note->GetAttackTime(), values.attack);
    // One written note must give exactly one note-on in the track, which shows that AddNote made
    // both the engraved and the played side.
    EXPECT_EQ(CountNoteOns(), 1);
    CLocation where;
    ASSERT_TRUE(note->GetSliceLocation(where));
    EXPECT_EQ(where, L(1, 480));
    EXPECT_EQ(services().GetTupletNumberAt(track, L(1, 480), 0), 0);
}

// The two notes start together in different voices, so the test can tell a rest that clears its
// own voice from one that clears the whole slice.
TEST_F(EngraveLayerServices, ARestClearsItsVoiceAndATupletRestStaysInItsMeasure) {
    CEngraveNote* single = Note(0, 0, 60, L(0, 960));
    CEngraveNote* lower = Note(0, 0, 48, L(0, 960), 2);
    Begin("Add Rest");
    // The rest covers ticks 480 to 960, the second half of both notes. The voice 0 note is
    // shortened to end at 480 and not deleted, because its first half lies before the rest.
    services().AddRest(undo(), track, L(0, 480), L(0, 960), 0, 0);
    End();
    EXPECT_EQ(single->GetWrittenEnd(), L(0, 480)) << "the single voice's note stops where the rest begins";
    EXPECT_EQ(lower->GetWrittenEnd(), L(0, 960)) << "the lower voice keeps its note";
    EXPECT_TRUE(M(0)->IsDirty());

    // This span runs from tick 1680 to tick 240 of the next measure, 480 ticks in all, with the
    // barline at 1920 inside it. The 3 marks it as a tuplet member, which may not cross a barline.
    Begin("Add Rest");
    try {
        services().AddRest(undo(), track, L(0, 1680), L(1, 240), 3, 0);
        ADD_FAILURE() << "a tuplet member over the barline was added";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetMessage(), "The new tuplet member cannot cross a barline.");
    }
    // The exception leaves the transaction open, since End is never reached, so it has to be
    // rolled back by hand.
    undo()->RollBackTransaction();
}

TEST_F(EngraveLayerServices, AnOrnamentIsFoundAcrossItsRangeButAGraceGroupIsNot) {
    // Writes eight notes of 60 ticks that alternate between pitches 72 and 74. (t / 60) % 2 * 2
    // gives 0, 2, 0, 2 and so on, filling the 480 ticks the trill will cover.
    for (LONG t = 0; t < 480; t += 60) Note(0, t, 72 + (t / 60) % 2 * 2, L(0, t + 60));
    // The constructor hooks the trill onto its slice, and that is how the lookup below finds it
    // although nothing else is done with the pointer first.
    auto* trill = new CEngraveTrill(nullptr, S(0, 0), L(0, 0), L(0, 480));
    // A tie deleted inside the figure splits the trill found there.
    EXPECT_EQ(services().FindOrnament(track, L(0, 240)), static_cast<CEngraveOrnamentLink*>(trill));
    // The range is half open: tick 240 is inside the trill, while its end at 480 already belongs
    // to whatever follows. A closed range would give the next note the trill as well.
    EXPECT_EQ(services().FindOrnament(track, L(0, 480)), nullptr);
    // A grace note's pitch edit goes to its own note, not to the group.
    Note(0, 840, 67, L(0, 960));
    Note(0, 960, 65, L(0, 1440));
    // The group hangs on the slice of its main note at 960 but covers 840 to 960. The lookup at
    // 840 is therefore inside its range, and a plain range test would match; the null answer has
    // to come from the kind of object.
    new CEngraveGraceNoteGroup(nullptr, track->GetSliceAtLocation(L(0, 960), nullptr, SliceCreation::MeasureAndSlice),
                               L(0, 840), L(0, 960), kGraceBeforeBeat, kGraceStemAuto, 1);
    EXPECT_EQ(services().FindOrnament(track, L(0, 840)), nullptr);
}

// All five kinds are put on the same slice, so the kind alone has to keep them apart. In each
// round the cell is first looked for, then made, then asked for again.
TEST_F(EngraveLayerServices, EachTextKindIsFoundOrMadeAsItsOwnCell) {
    Note(0, 0, 60, L(0, 480));
    const ETextCellKind kinds[] = {ETextCellKind::Lyric, ETextCellKind::Tempo, ETextCellKind::Marker,
                                   ETextCellKind::Spelling, ETextCellKind::ChordName};
    Begin("Add Texts");
    std::vector<CEngraveTextLink*> made;
    for (ETextCellKind kind : kinds) {
        EXPECT_EQ(services().FindTextCell(track, L(0, 0), kind, undo(), false), nullptr);
        CEngraveTextLink* text = services().FindTextCell(track, L(0, 0), kind, undo(), true);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetTextKind(), kind);
        EXPECT_EQ(services().FindTextCell(track, L(0, 0), kind, undo(), true), text) << "found, not made twice";
        // Every new cell is compared with all the earlier ones. A lookup that ignored the kind
        // would hand back the lyric cell for each later kind and fail here.
        for (CEngraveTextLink* other : made) EXPECT_NE(other, text) << "one cell per kind";
        made.push_back(text);
    }
    End();
    CLocation where;
    ASSERT_TRUE(made[0]->GetSliceLocation(where));
    EXPECT_EQ(where, L(0, 0));
    EXPECT_EQ(made[0]->GetLinkTrack(), track);
    // The kind is refused even though the create flag is set, so asking for a cell that nothing
    // draws is an error and not merely an empty answer.
    EXPECT_THROW(services().FindTextCell(track, L(0, 0), ETextCellKind::Generic, undo(), true), COndrelException)
        << "a plain text cell is drawn by nothing";

    // The five cells were made in one transaction, so a single Undo has to remove all of them.
    ASSERT_TRUE(undo()->Undo());
    for (ETextCellKind kind : kinds) EXPECT_EQ(services().FindTextCell(track, L(0, 0), kind, nullptr, false), nullptr);
}

TEST_F(EngraveLayerServices, ATextEditedThroughItsLinkIsRecordedAndReEngraved) {
    Note(0, 0, 60, L(0, 480));
    Begin("Add Lyric");
    CEngraveTextLink* lyric = services().FindTextCell(track, L(0, 0), ETextCellKind::Lyric, undo(), true);
    lyric->SetText(undo(), "la");
    End();
    // Writing the note and the lyric may have marked the measure dirty already. The flag is
    // cleared so that the later check can only be met by the edits made through the link.
    M(0)->SetDirtyFlag(false);
    Begin("Edit Lyric");
    // Verses are numbered from 0 and stored in one string with a newline between them. Writing
    // verse 2 over \"la\" has to add an empty verse 1 first, which gives \"la\", an empty line and
    // \"lo\".
    lyric->SetVerse(undo(), 2, "lo");
    lyric->SetFontIndex(undo(), 3);
    lyric->SetHiddenFlag(undo(), 1);
    End();
    EXPECT_EQ(lyric->GetText(), "la\n\nlo") << "missing verses come in empty";
    EXPECT_EQ(lyric->GetFontIndex(), 3);
    EXPECT_EQ(lyric->GetHiddenFlag(), 1);
    EXPECT_TRUE(M(0)->IsDirty());
    // One step takes back all three edits but leaves the cell, because the lyric and its first
    // text were made in an earlier transaction.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(lyric->GetText(), "la");
    EXPECT_EQ(lyric->GetFontIndex(), 0);
    EXPECT_EQ(lyric->GetHiddenFlag(), 0);
}

TEST_F(EngraveLayerServices, ADynamicIsMadeAsMfBelowTheStaffAndEditedUndoably) {
    Note(0, 0, 60, L(0, 480));
    // Looking first with the create flag off shows that the slice starts without a mark, so the
    // defaults read further down come from the mark made here.
    EXPECT_EQ(services().FindDynamic(track, L(0, 0), undo(), false), nullptr);
    Begin("Add Dynamic");
    CEngraveDynamicLink* mark = services().FindDynamic(track, L(0, 0), undo(), true);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(services().FindDynamic(track, L(0, 0), undo(), true), mark);
    End();
    EXPECT_EQ(mark->GetType(), kDynamicMf);
    EXPECT_EQ(mark->GetPlacement(), kDynamicBelowStaff);

    Begin("Dynamic Properties");
    // The offset is set before the placement changes, so there is something to reset. It also
    // outlives the SetType call after it: a new type keeps the offset, while a new placement
    // clears it.
    mark->SetOffset(undo(), 12, -4);
    mark->SetType(undo(), 8);
    End();
    EXPECT_EQ(mark->GetOffsetX(), 12);
    Begin("Dynamic Position");
    mark->SetPlacement(undo(), 1);
    End();
    EXPECT_EQ(mark->GetOffsetX(), 0) << "a new placement starts at its placed position";
    EXPECT_EQ(mark->GetOffsetY(), 0);
    // The reset offset is part of the placement step. Undoing that step has to bring back -4 along
    // with the old placement, or the mark would return to its side of the staff but lose its fine
    // position.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(mark->GetPlacement(), kDynamicBelowStaff);
    EXPECT_EQ(mark->GetOffsetY(), -4);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(mark->GetType(), kDynamicMf);
}

TEST_F(EngraveLayerServices, ACopiedDynamicReplacesTheOneAtItsNewPlace) {
    Note(0, 0, 60, L(0, 480));
    Note(0, 480, 62, L(0, 960));
    Begin("Move Note");
    CEngraveDynamicLink* from = services().FindDynamic(track, L(0, 0), undo(), true);
    from->SetType(undo(), 3);
    from->SetOffset(undo(), 5, 6);
    // Gives the target slice a dynamic of its own, type 9, so the copy meets an occupied place.
    // Reading type 3 there afterwards proves that the copied mark is the one that counts.
    services().FindDynamic(track, L(0, 480), undo(), true)->SetType(undo(), 9);
    services().CopyDynamic(undo(), from, track, L(0, 480));
    End();
    CEngraveDynamicLink* copy = services().FindDynamic(track, L(0, 480), nullptr, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, from);
    EXPECT_EQ(copy->GetType(), 3);
    EXPECT_EQ(copy->GetOffsetX(), 5);
    EXPECT_EQ(copy->GetOffsetY(), 6);
    // FindDynamic returns a single mark, so a second one left on the slice would go unseen.
    // Walking all attached objects is what shows that the old mark is really gone.
    int marks = 0;
    for (CTrackMeasureSliceEngrave* o : S(0, 480)->GetAttachedObjects())
        if (dynamic_cast<CEngraveDynamicMark*>(o)) ++marks;
    EXPECT_EQ(marks, 1) << "the slice keeps one mark";
}

// No note is written at L(1, 0), so neither mark depends on one: a lookup with the create flag has
// to provide the place as well as the record.
TEST_F(EngraveLayerServices, RehearsalAndStyleMarksKeepTheirTextsUndoably) {
    Begin("Add Marks");
    CEngraveTextLink* rehearsal = services().FindRehearsalMark(track, L(1, 0), undo(), true);
    CEngraveStyleMarkLink* style = services().FindStyleMark(track, L(1, 0), undo(), true);
    ASSERT_NE(rehearsal, nullptr);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(rehearsal->GetTextKind(), ETextCellKind::RehearsalMark);
    EXPECT_EQ(services().FindRehearsalMark(track, L(1, 0), undo(), true), rehearsal);
    // A rehearsal mark can be reached in two ways, by its own call and as a text cell of its kind.
    // Both must give the same object, or an edit made through one would be missed by the other.
    EXPECT_EQ(services().FindTextCell(track, L(1, 0), ETextCellKind::RehearsalMark, undo(), false), rehearsal);
    EXPECT_EQ(services().FindStyleMark(track, L(1, 0), undo(), true), style);
    EXPECT_EQ(style->GetSecondText(), "A") << "a new style starts at variation A";
    End();

    Begin("Edit Marks");
    rehearsal->SetText(undo(), "B");
    rehearsal->SetFontIndex(undo(), 2);
    style->SetStyleFile(undo(), "styles/JAZZSWG.STY");
    // The second text of a style mark is its variation letter. It is changed from the starting A
    // to B so that the undo below has a default to restore that is not an empty string.
    style->SetSecondText(undo(), "B");
    style->SetFontIndex(undo(), 4);
    End();
    EXPECT_EQ(rehearsal->GetText(), "B");
    EXPECT_EQ(rehearsal->GetFontIndex(), 2);
    EXPECT_EQ(style->GetStyleFile(), "styles/JAZZSWG.STY");
    EXPECT_EQ(style->GetFontIndex(), 4);
    // The shared text link has a setter for the hidden flag, which the lyric cell accepts. The
    // rehearsal mark has nowhere to store it and throws, so code that handles text links in
    // general must not assume that the setter works on each kind.
    EXPECT_THROW(rehearsal->SetHiddenFlag(undo(), 1), COndrelException) << "the mark keeps no hidden flag";

    // The first Undo takes back the five edits and leaves both marks at their starting values. The
    // second removes the marks themselves.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(rehearsal->GetText(), "");
    EXPECT_EQ(style->GetStyleFile(), "");
    EXPECT_EQ(style->GetSecondText(), "A");
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(services().FindRehearsalMark(track, L(1, 0), nullptr, false), nullptr);
    EXPECT_EQ(services().FindStyleMark(track, L(1, 0), nullptr, false), nullptr);
}

TEST_F(EngraveLayerServices, ASoundChangeIsMadeWithItsEventAndEditsThePlayedChange) {
    // Collects the sound changes from the track's own event list, independent of the engraved
    // side. A null argument asks for the first event, and a null answer ends the walk.
    auto changes = [&] {
        std::vector<CEventInstrumentSoundChange*> found;
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e))
            if (auto* c = dynamic_cast<CEventInstrumentSoundChange*>(e)) found.push_back(c);
        return found;
    };
    EXPECT_EQ(services().FindSoundChange(track, L(1, 0), undo(), false), nullptr);
    Begin("Add Sound Change");
    CEngraveSoundChangeLink* change = services().FindSoundChange(track, L(1, 0), undo(), true);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(services().FindSoundChange(track, L(1, 0), undo(), true), change);
    // The sound change also answers as a text cell of its kind, and there again it must be the
    // same object.
    EXPECT_EQ(services().FindTextCell(track, L(1, 0), ETextCellKind::SoundChange, undo(), false),
              static_cast<CEngraveTextLink*>(change));
    End();
    // The lookup was called twice with the create flag on, yet there is one event in the track:
    // the second call neither made another cell nor added a second played change.
    ASSERT_EQ(changes().size(), 1u);
    CEventInstrumentSoundChange* event = changes()[0];
    EXPECT_EQ(change->GetChangeEvent(), event);
    EXPECT_EQ(event->GetTick(), Tick(L(1, 0)));
    // The cell reaches its event through GetChangeEvent and the event reaches its cell through
    // GetEngraved. Both links have to be set, because an edit can start from either side.
    EXPECT_EQ(event->GetEngraved(), dynamic_cast<CEventEngraving*>(change)) << "bound both ways";
    // Both start at -1, so a call that left them unwritten could not pass for the expected bank 0
    // and program 0.
    LONG bank = -1, program = -1;
    change->GetBankProgram(bank, program);
    EXPECT_EQ(bank, 0);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(change->GetTextKind(), ETextCellKind::SoundChange);

    Begin("Sound Change Properties");
    // `event` was fetched before this edit and is read again after it, which shows that the
    // existing event is changed in place and not exchanged for a new one.
    change->SetBankProgram(undo(), 2, 41);
    change->SetText(undo(), "viola");
    End();
    change->GetBankProgram(bank, program);
    EXPECT_EQ(bank, 2);
    EXPECT_EQ(program, 41);
    EXPECT_EQ(event->GetProgram(), 41) << "the played event changes";
    EXPECT_EQ(change->GetText(), "viola");
    Begin("Key Switch");
    // Setting the key switch note also switches the mode, and SetChannel below does the same for
    // its own mode. There is no separate call for the mode, so undoing a step has to restore mode
    // and value together.
    change->SetKeySwitchNote(undo(), 36);
    End();
    EXPECT_EQ(change->GetMode(), CEventInstrumentSoundChange::kKeySwitch);
    EXPECT_EQ(change->GetKeySwitchNote(), 36);
    Begin("Channel Switch");
    change->SetChannel(undo(), 9);
    End();
    EXPECT_EQ(change->GetMode(), CEventInstrumentSoundChange::kChannelSwitch);
    EXPECT_EQ(change->GetChannel(), 9);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(change->GetMode(), CEventInstrumentSoundChange::kKeySwitch);

    Begin("Delete Sound Change");
    // Deleting the cell removes the played event in the same step. If the event stayed behind, the
    // track would still change its sound with nothing on the page to show for it.
    change->DeleteFromSong(undo(), true);
    End();
    EXPECT_EQ(services().FindSoundChange(track, L(1, 0), nullptr, false), nullptr);
    EXPECT_TRUE(changes().empty()) << "the played change goes with its cell";
    ASSERT_TRUE(undo()->Undo());
    // The undo brings back the very same cell, so the old pointer is usable again. The event is
    // compared with what the track now holds, which checks that the two were bound together again.
    EXPECT_EQ(services().FindSoundChange(track, L(1, 0), nullptr, false), change);
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_EQ(change->GetChangeEvent(), changes()[0]);
}

// The last argument of AddFreeText chooses between a text and a symbol. Both objects go into
// measure 2, so the order of the measure's chain and a move out of its middle can be checked as
// well.
TEST_F(EngraveLayerServices, FreeTextsAndSymbolsAreMadeInTheirMeasureAndMoveUndoably) {
    Begin("Add Free Text");
    CEngraveFreeTextLink* text = services().AddFreeText(undo(), track, L(2, 480), false);
    CEngraveFreeTextLink* symbol = services().AddFreeText(undo(), track, L(2, 960), true);
    End();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(symbol, nullptr);
    EXPECT_FALSE(text->IsSymbol());
    EXPECT_TRUE(symbol->IsSymbol()) << "drawn as a symbol before its code is chosen";
    // A margin of -1 is the starting value, distinct from any real margin such as the 8 set below.
    EXPECT_EQ(text->GetBoxMargin(), -1);
    EXPECT_EQ(M(2)->GetFirstFreeText(), dynamic_cast<CTrackMeasureFreeText*>(symbol)) << "the newest heads the chain";
    CLocation where;
    ASSERT_TRUE(text->GetSliceLocation(where));
    EXPECT_EQ(where, L(2, 480));

    Begin("Edit Free Text");
    text->SetText(undo(), "dolce");
    text->SetOffset(undo(), 30, -40);
    text->SetBoxMargin(undo(), 8);
    // The anchor moves the text inside its measure, from tick 480 to 240. The move to measure 4
    // keeps this tick, so the text lands on L(4, 240).
    text->SetAnchorSlice(undo(), T(240));
    symbol->SetSymbol(undo(), 12);
    End();
    EXPECT_EQ(text->GetText(), "dolce");
    EXPECT_EQ(text->GetOffsetY(), -40);
    EXPECT_EQ(text->GetBoxMargin(), 8);
    // A symbol's code is kept in its text as a backslash and three decimal digits, padded with
    // zeros: 12 becomes 012. Written in octal it would have been 014.
    EXPECT_EQ(symbol->GetText(), "\\012");

    // Cleared so that the check after the move shows the measure the text left being marked too.
    // Without that mark it would not be engraved again and would still show the text.
    M(2)->SetDirtyFlag(false);
    Begin("Move Free Text");
    text->MoveToMeasure(undo(), track, 4);
    End();
    ASSERT_NE(M(4), nullptr) << "the target measure is made";
    ASSERT_TRUE(text->GetSliceLocation(where));
    EXPECT_EQ(where, L(4, 240));
    EXPECT_EQ(M(4)->GetFirstFreeText(), dynamic_cast<CTrackMeasureFreeText*>(text));
    EXPECT_EQ(M(2)->GetFirstFreeText(), dynamic_cast<CTrackMeasureFreeText*>(symbol));
    EXPECT_TRUE(M(2)->IsDirty());

    // The first Undo reverses the move alone, so the text is back in measure 2 at tick 240 and not
    // at 480. The anchor edit belongs to the step before, and the creation to the one before that.
    ASSERT_TRUE(undo()->Undo());
    ASSERT_TRUE(text->GetSliceLocation(where));
    EXPECT_EQ(where, L(2, 240));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(text->GetText(), "");
    EXPECT_EQ(text->GetBoxMargin(), -1);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(M(2)->GetFirstFreeText(), nullptr);
}

TEST_F(EngraveLayerServices, PageTextsAreMadeFromAPageAndListedInTheirOrder) {
    EXPECT_TRUE(services().GetPageTexts(&song).empty());
    Begin("Add Page Text");
    // The two flags say which page edges the offsets count from, first top and then left. The
    // title counts from the top but not from the left, so a mix-up of the flags would show in the
    // checks below.
    CEngravePageTextLink* title = services().AddPageText(undo(), &song, true, false, 120, 250);
    CEngravePageTextLink* footer = services().AddPageText(undo(), &song, false, true, 0, 300);
    End();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(services().GetPageTexts(&song), (std::vector<CEngravePageTextLink*>{title, footer}));
    EXPECT_TRUE(title->IsFromTop());
    EXPECT_FALSE(title->IsFromLeft());
    EXPECT_EQ(title->GetOffsetX(), 120);
    EXPECT_EQ(title->GetOffsetY(), 250);
    EXPECT_EQ(title->GetAlignment(), kPageTextFree);
    EXPECT_EQ(title->GetPageOptions(), (std::array<LONG, 3>{1, 1, 1}));
    // The further options are not reachable through the link, so the test casts to the stored
    // class to read them.
    auto* stored = dynamic_cast<CEngravePageText*>(title);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetExtraOption(0), 1) << "the further options of a text made from a page";
    EXPECT_EQ(stored->GetExtraOption(1), 0);
    EXPECT_EQ(stored->GetExtraOption(2), 0);

    Begin("Page Text Properties");
    title->SetText(undo(), "Page <page>");
    title->SetPageOptions(undo(), {1, 0, 0});
    title->SetAlignment(undo(), kPageTextCentred);
    title->SetPosition(undo(), false, true, 5, 6);
    End();
    EXPECT_EQ(title->GetText(), "Page <page>");
    EXPECT_EQ(title->GetPageOptions(), (std::array<LONG, 3>{1, 0, 0}));
    EXPECT_FALSE(title->IsFromTop());
    // Page texts belong to the song and not to a measure, so an edit is signalled by a flag on the
    // song where other objects mark their measure dirty.
    EXPECT_TRUE(song.GetPageTextsChanged());

    Begin("Delete Page Text");
    title->DeleteFromSong(undo(), true);
    End();
    EXPECT_EQ(services().GetPageTexts(&song), (std::vector<CEngravePageTextLink*>{footer}));
    ASSERT_TRUE(undo()->Undo());
    // The title was first in the list when it was deleted. Simply adding it again at the end would
    // give footer, title, so the undo has to remember its position.
    EXPECT_EQ(services().GetPageTexts(&song), (std::vector<CEngravePageTextLink*>{title, footer}))
        << "back at its old place";
    // This step takes back the property edits, and the next one removes both texts, since they
    // were added in one transaction.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(title->GetText(), "");
    EXPECT_EQ(title->GetAlignment(), kPageTextFree);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_TRUE(services().GetPageTexts(&song).empty());
}

TEST_F(EngraveLayerServices, AnEndBarlineIsMadeForItsConductorMeasureAndStyledUndoably) {
    // The end barline of a measure is kept in the song's conductor and not in a track, so it is
    // shared by the staves. The measure must exist before a record can be attached to it.
    CConductorMeasure* measure = song.GetConductor()->GetMeasureAt(1);
    ASSERT_NE(measure, nullptr);
    Begin("Dotted Barline");
    CEngraveBarlineLink* barline = services().FindEndBarline(&song, 1, undo(), true);
    ASSERT_NE(barline, nullptr);
    EXPECT_EQ(barline->GetStyle(), kBarlineSingle) << "a new record is a single barline";
    barline->SetStyle(undo(), kBarlineDotted);
    EXPECT_EQ(services().FindEndBarline(&song, 1, undo(), true), barline) << "found, not made twice";
    End();
    // Reads the record straight from the conductor measure to show that the link edits the stored
    // object. CreateMissing::No keeps the check from making the very record it looks for.
    ASSERT_NE(measure->GetOrAddEngraveBarline(nullptr, CreateMissing::No), nullptr);
    EXPECT_EQ(measure->GetOrAddEngraveBarline(nullptr, CreateMissing::No)->GetStyle(), kBarlineDotted);
    EXPECT_EQ(services().FindEndBarline(&song, 1, nullptr, false), barline);
    EXPECT_EQ(services().FindEndBarline(&song, 0, nullptr, false), nullptr) << "its neighbour has none";
    // An unknown style is refused with an exception, so the record keeps the dotted style that the
    // steps below rely on.
    EXPECT_THROW(barline->SetStyle(undo(), 8), COndrelException) << "no such barline";

    Begin("Delete Barline");
    barline->DeleteFromSong(undo(), true);
    End();
    EXPECT_EQ(services().FindEndBarline(&song, 1, nullptr, false), nullptr);
    ASSERT_TRUE(undo()->Undo());
    // The barline is looked up again after the undo, and its dotted style has to come back with
    // it. The next Undo goes past its creation, after which the measure has no record again.
    CEngraveBarlineLink* back = services().FindEndBarline(&song, 1, nullptr, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStyle(), kBarlineDotted);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(services().FindEndBarline(&song, 1, nullptr, false), nullptr);
}

// Every call is backed now; what the page layout asks on each pass answers
// "none" where nothing is stored, so the drawn symbols keep their defaults.
TEST_F(EngraveLayerServices, LookupsWithoutAStoredRecordAnswerNone) {
    // Each entry is true when its lookup finds nothing, and it carries a name because all of them
    // fail at the same line. A measure number past the end and a null song count as \"none\" as
    // well and must not throw.
    const std::vector<std::pair<std::string, std::function<bool()>>> lookups = {
        {"end barline without a record", [&] { return !services().FindEndBarline(&song, 0, nullptr, false); }},
        {"end barline past the last measure", [&] { return !services().FindEndBarline(&song, 500, nullptr, false); }},
        {"end barline without a song", [&] { return !services().FindEndBarline(nullptr, 0, nullptr, false); }},
        {"page texts of a song without any", [&] { return services().GetPageTexts(&song).empty(); }},
        {"dynamic mark", [&] { return !services().FindDynamic(track, L(0, 0), nullptr, false); }},
        {"sound change", [&] { return !services().FindSoundChange(track, L(0, 0), nullptr, false); }},
    };
    for (const auto& [what, none] : lookups) EXPECT_TRUE(none()) << what;
}

// ---- a tremolo drawn on a laid-out page ----

class EngraveLayerServicesOnPage : public PagedScoreFixture {
protected:
    // Handed to LayOutPages on each layout. As a member it outlives the LayOut call and is still
    // there when a test renders the page afterwards.
    CDrawnEngravingPass pass;

    // The registration is global, and the tremolo test sets it to null. Putting it back here and
    // not at the end of that test also covers an assertion that stops the test early; otherwise
    // later tests would find no services.
    void TearDown() override {
        CEngraveServices::Register(&CEngraveLayerServices::Instance());
        PagedScoreFixture::TearDown();
    }
    // FAIL can only be used in a function that returns void. It leaves this helper and marks the
    // test as failed, but the test body itself runs on.
    void LayOut() {
        if (auto failure = LayOutPages(song, *score, pass)) FAIL() << *failure;
    }
    // The tick counts from the start of the measure. Cells in the staff row that are not chords
    // are skipped, as are rests, and null is returned if no sounding chord starts at that tick.
    CChord* ChordAt(int measure, LONG tick) {
        for (CCell* cell : FindStaffMeasure(*score, track, measure)->GetCellsOfKind(kStaffRowKind))
            if (auto* c = dynamic_cast<CChordCell*>(cell))
                for (CChord* chord : c->GetChords())
                    if (chord->GetSlice().ToTicks() == tick && !chord->IsRest()) return chord;
        return nullptr;
    }
};

TEST_F(EngraveLayerServicesOnPage, ATremoloFindsItsOrnamentAndDrawsItsStrokes) {
    // A quarter G played as four sixteenths, marked as a single-note tremolo.
    for (LONG t = 0; t < 480; t += 120) Note(0, t, 79, L(0, t + 120));
    auto* tremolo = new CEngraveTremelo(nullptr, S(0, 0), L(0, 0), L(0, 480));
    // The type has to be set before LayOut, because the layout works out from the ornament how
    // many strokes the chord gets.
    tremolo->SetOrnamentType(nullptr, kOrnamentTremoloSingle);
    Note(0, 480, 72, L(0, 960));
    LayOut();

    CChord* chord = ChordAt(0, 0);
    ASSERT_NE(chord, nullptr);
    // Makes sure that the layout gave the chord strokes before any pictures are compared, so a
    // failure further down points to the drawing and not to the layout.
    ASSERT_GT(chord->m_tremoloStrokes, 0);
    CEngraveServices& services = CEngraveServices::Require();
    EXPECT_EQ(services.FindOrnament(track, L(0, 0)), static_cast<CEngraveOrnamentLink*>(tremolo));
    EXPECT_EQ(services.FindOrnament(track, L(0, 480)), nullptr) << "the next note is outside it";

    // The strokes are all that changes when the ornament cannot be found.
    const QImage with = RenderPage(*score, 0, 200);
    // The page is not laid out again between the two pictures. The chord keeps its stroke count,
    // and only the lookup made while drawing now fails.
    CEngraveServices::Register(nullptr);
    const QImage without = RenderPage(*score, 0, 200);
    // Images of different sizes count as unequal too, so the comparison below would pass for the
    // wrong reason without this check.
    ASSERT_EQ(with.size(), without.size());
    EXPECT_NE(with, without);
}

}  // namespace
}  // namespace KE::test

namespace KE::test {
namespace {

// The drawn symbols bind the engraved records themselves: a mark added
// through the score, and an end barline the layout draws from its record.
TEST_F(EngraveLayerServicesOnPage, DrawnMarksAndBarlinesBindTheEngravedRecords) {
    Note(0, 0, 60, L(0, 480));
    Begin("Double Barline");
    // The record is made and styled before the layout runs, because the layout is what draws a
    // barline from it and ties the two together.
    CEngraveBarlineLink* barline = CEngraveServices::Require().FindEndBarline(&song, 0, undo(), true);
    barline->SetStyle(undo(), kBarlineDouble);
    End();
    LayOut();
    auto* drawn = dynamic_cast<CBarline*>(barline->GetDrawnTwin());
    ASSERT_NE(drawn, nullptr) << "the layout drew the end barline from its record";
    EXPECT_EQ(drawn->GetStyle(), kBarlineDouble);

    Begin("Add Dynamic");
    // This goes the other way round: the mark is added through the drawn score after the layout.
    // The lookup that follows has its create flag off, so the engraved record must have been made
    // by this call.
    CDynamicMark* mark = CDynamicMark::AddDynamicMark(*score, track, L(0, 0));
    End();
    ASSERT_NE(mark, nullptr);
    CEngraveDynamicLink* engraved = CEngraveServices::Require().FindDynamic(track, L(0, 0), nullptr, false);
    ASSERT_NE(engraved, nullptr);
    // The link is checked from both ends, since the engraved record must lead to its drawn mark
    // and the mark back to the record for an edit on one side to reach the other.
    EXPECT_EQ(engraved->GetDrawnTwin(), static_cast<COndrel*>(mark));
    EXPECT_EQ(mark->GetEngrave(), static_cast<CEngraveLink*>(engraved));
}

}  // namespace
}  // namespace KE::test
