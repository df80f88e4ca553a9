// Persistent handles: equality by key, re-resolving after the drawn tree is
// rebuilt, resolving to nothing when the object is gone, caches per score,
// and the covering list of run-time classes.
#include <gtest/gtest.h>

#include "SymbolScene.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/OndrelPtrList.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/BiabStyle.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/FreeText.h"
#include "scrivel/symbols/InstrumentSoundChange.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/Marker.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/OndrelRuntimeClassList.h"
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/Spelling.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "scrivel/symbols/Tempo.h"
#include "scrivel/symbols/Tie.h"

namespace symboltest {
namespace {

class Handles : public ::testing::Test {
protected:
    SymbolScene scene{1, 3};
    void SetUp() override { scene.Engrave(0, 3); }

    // Throws the measure's symbols away, as an engraving pass does, and makes
    // the song's handles of the score look their objects up again.
    CMeasure* Rebuild(LONG measure) {
        // The measure is replaced first and the caches are cleared after it. In the other order a
        // handle resolved in between could remember an object of the old measure again. Pointers
        // into the old measure must not be used once this returns; callers fetch the new symbols
        // by measure number.
        CMeasure* m = scene.Measure(measure, 0);
        CMeasure* fresh = m->GetStaff()->ReplaceMeasure(m);
        scene.m_song.ClearHandleCaches(&scene.Score());
        return fresh;
    }
    CChord* Engrave(LONG measure) {
        CChord* chord = scene.AddChord(measure, 0, 480, 0, {{67, 5}, {72, 3}}, 0);
        new CTie(scene.AddChord(measure, 0, 0, 0, {{67, 5}}, 0)->GetFirstNoteHead(), chord->GetLastNoteHead());
        scene.m_articulations.push_back(std::make_unique<FakeArticulation>());
        scene.m_articulations.back()->m_first = 0;
        new CArticulation(chord, scene.m_articulations.back().get());
        return chord;
    }
};

TEST_F(Handles, ReResolveAfterAnEngravingPassAndVanishWithTheirObjects) {
    CChord* chord = Engrave(0);
    std::vector<std::unique_ptr<COndrelPtr>> handles;
    handles.emplace_back(chord->CreatePtr());
    handles.emplace_back(chord->GetFirstNoteHead()->CreatePtr());
    handles.emplace_back(chord->GetLastNoteHead()->GetTieIn()->CreatePtr());
    handles.emplace_back(chord->GetArticulation()->CreatePtr());
    // Each handle is resolved once before the rebuild, so the results further down come from
    // looking up again and not from a first lookup.
    for (auto& h : handles) ASSERT_NE(h->Resolve(true), nullptr);
    // Two handles of one object are equal, and stay equal across the rebuild.
    std::unique_ptr<COndrelPtr> second(chord->CreatePtr());
    EXPECT_TRUE(second->IsEqual(*handles[0]));
    EXPECT_FALSE(handles[1]->IsEqual(*handles[0]));

    // Only the symbols of measure 0 change here; the handles themselves are kept. Equality is
    // compared before the handles are resolved again, and `second` is never resolved at all, so it
    // can't rest on both having found the same object.
    Rebuild(0);
    CChord* again = Engrave(0);
    EXPECT_TRUE(second->IsEqual(*handles[0]));
    EXPECT_EQ(handles[0]->Resolve(true), again);
    EXPECT_EQ(handles[1]->Resolve(true), again->GetFirstNoteHead());
    EXPECT_EQ(handles[2]->Resolve(true), again->GetLastNoteHead()->GetTieIn());
    EXPECT_EQ(handles[3]->Resolve(true), again->GetArticulation());

    // This time nothing is engraved after the rebuild, so the keys are intact but no object
    // answers to them, and the result is null instead of the old pointer.
    Rebuild(0);
    for (auto& h : handles) EXPECT_EQ(h->Resolve(true), nullptr);
    // Handles are counted in the song's list while they live and leave it when destroyed. Clearing
    // the vector destroys four; `second` is still alive and stays in the count, hence `live - 4`.
    const int live = scene.m_song.GetOndrelPtrList().GetCount();
    handles.clear();
    EXPECT_EQ(scene.m_song.GetOndrelPtrList().GetCount(), live - 4);
}

TEST_F(Handles, ClonesAreNotSelectedAndCachesBelongToOneScore) {
    CChord* chord = Engrave(1);
    std::unique_ptr<COndrelPtr> handle(chord->CreatePtr());
    handle->m_selected = 1;
    std::unique_ptr<COndrelPtr> clone(handle->Clone());
    EXPECT_EQ(clone->m_selected, 0);
    EXPECT_TRUE(clone->IsEqual(*handle));
    EXPECT_EQ(clone->Resolve(true), chord);
    // A handle into another score of the song keeps its cache when this score's are cleared.
    CScore other(&scene.m_song, nullptr);
    // Track, measure, slice and the last argument are those of the chord engraved above; only the
    // score differs. Null shows that the score is part of the key. `elsewhere` is declared after
    // `other` and so is destroyed before it.
    CChordPtr elsewhere(&other, scene.m_tracks[0], 1, CSlice(480, 1920), 0);
    EXPECT_EQ(elsewhere.Resolve(false), nullptr);
    scene.m_song.ClearHandleCaches(&scene.Score());
    // The chord still stands, so a lookup would find it. Null here means that the cache was
    // emptied and that reading it starts no lookup.
    EXPECT_EQ(handle->GetCachedObject(), nullptr);
}

TEST_F(Handles, CellHandlesResolveByTheirKeys) {
    CMeasure* measure = scene.Measure(0, 0);
    auto* clef = new CClef(CLocation(0, CSlice(0, 1920)), measure, 1377);
    // A second clef in the same measure: the two handles differ in slice, 0 against 960, and each
    // must come back to its own clef. It is also created before the key signature and the meter,
    // so the row order expected below can't be the order of creation.
    auto* change = new CClef(CLocation(0, CSlice(960, 1920)), measure, 354);
    auto* key = new CKeySig(measure, CKeySigDef(2, 1));
    auto* meter = new CMeter(measure, CMeterDef(3, 4));
    for (COndrel* o : std::initializer_list<COndrel*>{clef, change, key, meter}) {
        std::unique_ptr<COndrelPtr> h(o->CreatePtr());
        EXPECT_EQ(h->Resolve(false), o) << o->GetTypeName();
    }
    // The measure lists them in order: clef, key signature, meter, then the cells of the notes.
    scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    // The row is held by reference, so the chord added later at 960 shows up in it without
    // fetching it again. Five cells are due by now: clef, key signature, meter, the chord cell at
    // 0 and the clef change.
    const auto& row = measure->GetCellsOfKind(kStaffRowKind);
    ASSERT_GE(row.size(), 5u);
    EXPECT_EQ(row[0], clef);
    EXPECT_EQ(row[1], key);
    EXPECT_EQ(row[2], meter);
    // A clef change stands before a chord at its slice.
    scene.AddChord(0, 0, 960, 0, {{55, 11}}, 0);
    auto it = std::find(row.begin(), row.end(), change);
    ASSERT_NE(it, row.end());
    ASSERT_NE(it + 1, row.end());
    EXPECT_TRUE((*(it + 1))->IsKindOf(RUNTIME_CLASS(CChordCell)));
}

TEST_F(Handles, TextAndMarkCellsGiveTheirOwnHandles) {
    CScore& score = scene.Score();
    CTrack* track = scene.m_tracks[0];
    const CSlice beat(480, 1920);
    auto* lyric = new CLyric(nullptr, &score, track, 0, beat, nullptr);
    auto* tempo = new CTempo(nullptr, &score, scene.Conductor(), 0, beat, nullptr);
    auto* marker = new CMarker(nullptr, &score, scene.Conductor(), 1, beat, nullptr);
    auto* spelling = new CSpelling(nullptr, &score, track, 0, beat, nullptr);
    CRehearsalMark* rehearsal = CRehearsalMark::AddRehearsalMark(score, track, CLocation(1, CSlice(0, 1920)));
    auto* style = new CBiabStyle(nullptr, &score, track, 2, CSlice(0, 1920), nullptr, nullptr, nullptr);
    CInstrumentSoundChange* sound = CInstrumentSoundChange::AddInstrumentSoundChange(score, track, CLocation(2, beat));
    FakeFreeText glyph;
    auto* symbol = new CSymbol(scene.Measure(0, 0), &glyph);
    // Tells the class of a handle by dynamic_cast. A handle of none of these classes gives
    // "other", which matches no name in the table and so fails the comparison.
    const auto named = [](COndrelPtr* h) -> std::string {
        if (dynamic_cast<CLyricPtr*>(h)) return "lyric";
        if (dynamic_cast<CTempoPtr*>(h)) return "tempo";
        if (dynamic_cast<CMarkerPtr*>(h)) return "marker";
        if (dynamic_cast<CSpellingPtr*>(h)) return "spelling";
        if (dynamic_cast<CRehearsalMarkPtr*>(h)) return "rehearsal";
        if (dynamic_cast<CBiabStylePtr*>(h)) return "style";
        if (dynamic_cast<CInstrumentSoundChangePtr*>(h)) return "sound";
        if (dynamic_cast<CSymbolPtr*>(h)) return "symbol";
        return "other";
    };
    const std::pair<COndrel*, const char*> cells[] = {
        {lyric, "lyric"},         {tempo, "tempo"}, {marker, "marker"}, {spelling, "spelling"},
        {rehearsal, "rehearsal"}, {style, "style"}, {sound, "sound"},   {symbol, "symbol"},
    };
    for (const auto& [cell, name] : cells) {
        // Some cells come from Add functions, which return a pointer of their own; a null one ends
        // the test here, before CreatePtr is called on it.
        ASSERT_NE(cell, nullptr) << name;
        std::unique_ptr<COndrelPtr> h(cell->CreatePtr());
        EXPECT_EQ(named(h.get()), name);
        EXPECT_EQ(h->Resolve(false), cell) << name;
        std::unique_ptr<COndrelPtr> copy(h->Clone());
        EXPECT_EQ(named(copy.get()), name);
        EXPECT_TRUE(copy->IsEqual(*h)) << name;
    }
    EXPECT_EQ(FindLyricAt(score, track, 0, beat), lyric);
    // The lyric and the spelling share track, measure 0 and slice 480, so position alone can't
    // choose between them; the run-time class does.
    EXPECT_EQ(FindTextCellAt(score, track, 0, beat, 1, RUNTIME_CLASS(CSpelling)), spelling);
    EXPECT_EQ(FindFreeText(score, track, 0, &glyph), symbol);
    // A lyric and a spelling at one slice are different objects.
    std::unique_ptr<COndrelPtr> a(lyric->CreatePtr()), b(spelling->CreatePtr());
    EXPECT_FALSE(a->IsEqual(*b));
    // The symbol points at `glyph`, a local that dies before the scene. It is taken off the
    // measure's list before it is deleted, so that the measure keeps no pointer to it.
    scene.Measure(0, 0)->RemoveFreeText(symbol);
    delete symbol;
}

// An engraved object as the engraved layer's kinds are: stored in the song
// and, at the same time, the link its drawn twins hold.
class EngravedText : public CEngrave, public FakeText {
public:
    EngravedText() : FakeText(ETextCellKind::Tempo) {}
    // There is room for one pointer only, so after two twins are drawn this names the later one.
    void SetLinkedOndrel(COndrel* drawn) override { m_twin = drawn; }
    COndrel* GetLinkedOndrel() const override { return m_twin; }
};

TEST_F(Handles, TheSymbolsLayerNamesItsClassesAndLetsGoOfDeletedEngravedObjects) {
    RegisterSymbolsLayer();
    for (const CRuntimeClass* cls : {RUNTIME_CLASS(CNoteHead), RUNTIME_CLASS(CSymbol), RUNTIME_CLASS(CTempo),
                                     RUNTIME_CLASS(CInstrumentSoundChange), RUNTIME_CLASS(CPageText)})
        EXPECT_EQ(CRuntimeClass::FromName(cls->m_lpszClassName), cls);
    // An ASSERT, because the pointer is called below and a null one would crash. It is a static
    // member, so the hook stays installed after this test.
    ASSERT_EQ(CEngrave::s_pfnUnlinkDrawnTwins, &UnlinkDrawnTwins);

    // Two scores' twins of one engraved tempo, the newer at the head.
    EngravedText engraved;
    auto* older = new CTempo(nullptr, &scene.Score(), scene.Conductor(), 0, CSlice(0, 1920), &engraved);
    auto* newer = new CTempo(nullptr, &scene.Score(), scene.Conductor(), 1, CSlice(0, 1920), &engraved);
    ASSERT_EQ(engraved.GetLinkedOndrel(), newer);
    // Called through the hook, so the installed pointer itself is used. Passing the newest twin
    // must free the older one too. `engraved` is a local, so neither tempo may still point at it
    // when the scene is torn down.
    CEngrave::s_pfnUnlinkDrawnTwins(&engraved, engraved.GetLinkedOndrel());
    EXPECT_EQ(engraved.GetLinkedOndrel(), nullptr);
    EXPECT_EQ(older->GetEngrave(), nullptr);
    EXPECT_EQ(newer->GetEngrave(), nullptr);
    // A head that holds no link any more leaves nothing behind either.
    engraved.m_twin = older;
    // `older` lost its link in the call above, and the head was put back by hand. The head must
    // still be cleared although the drawn object no longer points back.
    UnlinkDrawnTwins(&engraved, older);
    EXPECT_EQ(engraved.GetLinkedOndrel(), nullptr);
}

TEST_F(Handles, CoveringClassLists) {
    COndrelRuntimeClassList list;
    list.AddClass(RUNTIME_CLASS(CNoteHead));
    list.AddClass(RUNTIME_CLASS(CTie));
    list.AddClass(RUNTIME_CLASS(CChord));
    // The chord covers note heads; ties stay.
    ASSERT_EQ(list.GetClasses().size(), 2u);
    EXPECT_EQ(list.GetClasses()[0], RUNTIME_CLASS(CTie));
    // The list held the tie and the chord: one entry is dropped as covered and the measure is
    // added, so the size stays 2 - 1 + 1 = 2.
    list.AddClass(RUNTIME_CLASS(CMeasure));
    EXPECT_EQ(list.GetClasses().size(), 2u);  // the measure covers ties
    EXPECT_TRUE(COndrelRuntimeClassList::Covers(RUNTIME_CLASS(CTextCell), RUNTIME_CLASS(CLyric)));
    EXPECT_FALSE(COndrelRuntimeClassList::Covers(RUNTIME_CLASS(CLyric), RUNTIME_CLASS(CTextCell)));
    // A class that the covering rules don't take, here the score, raises an exception instead of
    // answering false.
    EXPECT_THROW(COndrelRuntimeClassList::Covers(RUNTIME_CLASS(CScore), RUNTIME_CLASS(CChord)), COndrelException);
    // Removing a class does not bring back what it had covered: 2 - 1 leaves one entry, and the
    // tie does not return.
    list.RemoveClass(RUNTIME_CLASS(CMeasure));
    EXPECT_EQ(list.GetClasses().size(), 1u);
}

}  // namespace
}  // namespace symboltest
