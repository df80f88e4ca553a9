#include "scrivel/song/SongFile.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Archive.h"
#include "platform/core/AtomicFile.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventOneToManyEngrave.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/events/NamedSysEx.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/foundation/SongFont.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/EngraveManyToOneEvent.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/Layout.h"
#include "scrivel/song/LayoutItem.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackPosition.h"
#include "undo/UndoAtom.h"
#include "undo/UndoManager.h"
#include "undo/UndoableObList.h"

namespace KE {

CEngravedSongFileHooks CSongFile::s_engravedHooks;

const char* const CSongFile::kDamagedFileMessage =
    "The song file%s is damaged: its end is missing or unreadable. The part of the song that could be read has "
    "been opened. Check it, and save it under a new name to keep it.";

namespace {

// The passes this program writes, the base pass first; the key-mode pass
// follows only when a song needs it.
constexpr WORD kPasses[] = {600, 602, 603, 604, 606, 607, 609, 610, 611, 613, 614, 615, 616, 617};

// What writing needs to know of the events before it starts, in one walk
// of millions of them: how many there are, and whether a key signature has a
// mode other than the default one.
struct SEventSurvey {
    size_t events = 0;
    size_t measures = 0;  // of every track, the conductor's included
    bool keyModes = false;
};
SEventSurvey SurveyEvents(CTrackList* list) {
    SEventSurvey survey;
    const CRuntimeClass* keySig = RUNTIME_CLASS(CEventKeySig);
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
        CTrack* track = list->GetNext(pos);
        survey.measures += size_t(track->GetMeasureCount());
        CEventStream* stream = track->GetEventStream();
        for (CMidiEvent* e = stream ? stream->GetHead() : nullptr; e; e = e->GetNext()) {
            ++survey.events;
            if (!survey.keyModes && e->IsKindOf(keySig))
                survey.keyModes = static_cast<CEventKeySig*>(e)->GetMode() != CEventKeySig::kMajor;
        }
    }
    return survey;
}

// What the checks after loading ask of an object, answered once per class:
// every loaded object was made by its class's CreateObject, so objects of one
// run-time class have one C++ type, and a chain of dynamic casts (slow across
// the model's multiple bases) need not run for each of thousands of them.
enum class ELoadedKind { other, track, strayKind, staff, font, sysEx };
struct SLoadedClass {
    ELoadedKind kind = ELoadedKind::other;
    bool piece = false;  // a written piece, or an event that may have some
};
class CLoadedClasses {
public:
    const SLoadedClass& Of(CObject* o) {
        auto [it, fresh] = m_classes.try_emplace(o->GetRuntimeClass());
        if (fresh) it->second = classify(o);
        return it->second;
    }

private:
    static SLoadedClass classify(CObject* o) {
        SLoadedClass c;
        c.piece = dynamic_cast<CEngraveManyToOneEvent*>(o) || dynamic_cast<CEventOneToManyEngrave*>(o);
        if (dynamic_cast<CTrack*>(o))
            c.kind = ELoadedKind::track;
        else if (dynamic_cast<CSong*>(o) || dynamic_cast<CTrackList*>(o) || dynamic_cast<CListStaffArrangement*>(o) ||
                 dynamic_cast<CHideTypesOfObjects*>(o) || dynamic_cast<CNamedSysExList*>(o) ||
                 dynamic_cast<CSongFontManager*>(o))
            c.kind = ELoadedKind::strayKind;
        else if (dynamic_cast<CStaffDescription*>(o))
            c.kind = ELoadedKind::staff;
        else if (dynamic_cast<CSongFont*>(o))
            c.kind = ELoadedKind::font;
        else if (dynamic_cast<CNamedSysEx*>(o))
            c.kind = ELoadedKind::sysEx;
        return c;
    }
    std::unordered_map<const CRuntimeClass*, SLoadedClass> m_classes;
};

// The song file's context is the archive's while the song's Serialize runs. A song record inside a song is refused: the
// song is the file's first object and only ever referred to after that.
class CSongContextScope {
public:
    CSongContextScope(CSongFileContext& context, CArchive& ar) : m_ar(ar) {
        if (ar.GetContextAs<CSongFileContext>()) ar.Fail(CArchiveException::badFormat, "a song inside the song");
        ar.PushContext(&context);
        m_context = &context;
    }
    ~CSongContextScope() { m_ar.PopContext(m_context); }
    CSongContextScope(const CSongContextScope&) = delete;
    CSongContextScope& operator=(const CSongContextScope&) = delete;

private:
    CArchive& m_ar;
    CSongFileContext* m_context = nullptr;
};

[[noreturn]] void Damaged(CArchive& ar, const std::string& what) {
    ar.Fail(CArchiveException::badFormat, "damaged song: " + what);
}

// ---- field helpers ----

// Bytes and signed words are the shared archive helpers; unsigned words
// read back zero-extended.
void Byte(CArchive& ar, int& field) { SerializeIntAsByte(ar, field); }
void Short(CArchive& ar, int& field) { SerializeIntAsWord(ar, field); }
void Word(CArchive& ar, int& field) {
    if (ar.IsStoring())
        StoreEnumWord(ar, field);
    else
        LoadEnumWord(ar, field);
}
void Text(CArchive& ar, std::string& field) {
    if (ar.IsStoring())
        ar.WriteString(field);
    else
        field = ar.ReadString();
}

template <class F>
void ForEachPart(CListStaffArrangement* list, F f) {
    if (!list) return;
    for (CStaffArrangement* part = list->GetHead(); part;) {
        CStaffArrangement* next = part->GetNext();  // f may delete the part
        f(part);
        part = next;
    }
}

template <class F>
void ForEachTrack(CTrackList* list, F f) {
    if (!list) return;
    for (POSITION pos = list->GetHeadPosition(); pos;) f(list->GetNext(pos));
}

bool IsPartOfList(const CListStaffArrangement* list, const CStaffArrangement* part) {
    if (!list || !part) return false;
    for (CStaffArrangement* p = list->GetHead(); p; p = p->GetNext())
        if (p == part) return true;
    return false;
}

// Every measure object of the track in index order (the array may hold gaps).
// Measures of nothing kept as their state are passed over: a read song holds
// none, and they have nothing past the base pass to write.
template <class F>
void ForEachMeasure(CTrack* track, F f) {
    CTrackMeasureArray* measures = track ? track->GetMeasureArray() : nullptr;
    if (!measures) return;
    for (int i = 0; i < measures->GetSize(); ++i)
        if (CTrackMeasure* m = measures->GetHeldMeasure(i)) f(i, m);
}

}  // namespace

// ---------------------------------------------------------------------------
// Archive associations

CSongFileContext* GetSongFileContext(CArchive& ar) { return ar.GetContextAs<CSongFileContext>(); }

int GetSongFileVersion(CArchive& ar) {
    if (ar.IsStoring()) return -1;
    CSongFileContext* context = GetSongFileContext(ar);
    return context ? context->fileVersion : -1;
}

CSong* GetSongOfArchive(CArchive& ar) {
    CSongFileContext* context = GetSongFileContext(ar);
    return context ? context->song : nullptr;
}

void DropObjectAfterReading(CArchive& ar, CObject* object) {
    CSongFileContext* context = GetSongFileContext(ar);
    // Outside a song there is no read to outlive: the caller's object is
    // listed among the archive's created objects and freed with them.
    if (!object || !context) return;
    auto& dropped = context->dropped;
    if (std::find(dropped.begin(), dropped.end(), object) == dropped.end()) dropped.push_back(object);
}

void DeferLoadFixUp(CArchive& ar, ELoadFixUp kind, std::function<void()> fixUp) {
    CSongFileContext* context = GetSongFileContext(ar);
    if (!context || ar.IsStoring()) return;
    (kind == ELoadFixUp::spanningEnds ? context->spanningEnds : context->ornamentLocations).push_back(std::move(fixUp));
}

// ---------------------------------------------------------------------------
// The frame

namespace {

// The old song-level page set-up of files before 462, given to the current part.
struct SOldPageBlock {
    int units = 1;
    int margins[6] = {750, 750, 500, 500, 500, 0};
    int oddPagesOnLeft = 1;
    bool present = false;
    int portrait = 1;
    bool portraitPresent = false;
    int paperSize = 1;
};

}  // namespace

class CSongFileFrame {
public:
    CSongFileFrame(CSong& song, CArchive& ar, int v) : s(song), ar(ar), v(v), storing(ar.IsStoring()) {}

    void BasePass();
    void LaterPasses();
    void LateFixUps(CSongFileContext& context);
    void FinishRead(CSongFileContext& context);

private:
    void readPageTexts();
    void settleCurrentPart();
    void checkStructure();
    void applyOldPageBlock(const SOldPageBlock& block);
    void earlyFixUps();
    void applyLegacySongLayout();
    void removeDanglingLayoutItems();
    void visitPass();
    void keyModePass();
    void wideValuesPass();

    CSong& s;
    CArchive& ar;
    const int v;
    const bool storing;
};

void CSongFileFrame::BasePass() {
    CIncrementalSection& passes = s.m_Passes;
    passes.SelectVersion(0);
    // 1: the last pass.
    if (storing || v >= 600) {
        passes.SerializeLastPass(ar);
        if (!storing) s.m_nFileFormat = passes.GetFileLastPass();
    } else {
        s.m_nFileFormat = 0;
    }
    // 2: option word 5.
    if (storing || v >= 514)
        Word(ar, s.m_nOptionWord5);
    else
        s.m_nOptionWord5 = 0;
    // 3: the track list.
    if (storing) {
        ar.WriteObject(s.m_pTrackList);
    } else {
        if (s.m_pTrackList) Damaged(ar, "song read twice");
        s.m_pTrackList = ar.ReadObjectAs<CTrackList>();
        if (!s.m_pTrackList) Damaged(ar, "the song has no track list");
    }
    // 4: the current part.
    if (storing)
        ar.WriteObject(s.m_pCurrentPart);
    else if (v >= 414)
        s.m_pCurrentPart = ar.ReadObjectAs<CStaffArrangement>();
    // 5: the part list.
    if (storing || v >= 460) s.m_pPartList->Serialize(ar);
    if (!storing) settleCurrentPart();
    // 6: page texts.
    if (storing)
        ar.WriteObject(s.m_pPageTexts);
    else
        readPageTexts();
    // 7: the font table.
    if (storing) {
        ar.WriteObject(s.m_pFontManager);
    } else {
        s.m_pFontManager = ar.ReadObjectAs<CSongFontManager>();
        if (!s.m_pFontManager) Damaged(ar, "the song has no font table");
        if (s.m_pFontManager->GetSong() != &s) Damaged(ar, "the font table belongs to another song");
    }
    // 8: the old page block.
    SOldPageBlock block;
    if (!storing && v < 462) {
        block.present = true;
        block.units = ar.ReadWord();
        for (int& m : block.margins) m = ar.ReadShort();
        block.oddPagesOnLeft = ar.ReadByte();
        if (v < 442 && block.units == 1) {
            block.margins[0] = 1500;
            block.margins[1] = 750;
        }
    }
    // 9 to 12: measure numbers.
    Byte(ar, s.m_nMeasureNumberMode);
    Short(ar, s.m_nMeasureNumberInterval);
    if (storing || v >= 465)
        Short(ar, s.m_nFirstMeasureNumber);
    else
        s.m_nFirstMeasureNumber = 1;
    if (storing || v >= 471)
        Byte(ar, s.m_bCollapseMultiMeasureRests);
    else
        s.m_bCollapseMultiMeasureRests = 0;
    if (!storing) {
        // 13: the song-level gaps of 468..483.
        if (v >= 468 && v < 484) {
            s.m_nStaffGap = ar.ReadWord();
            s.m_nSystemGap = ar.ReadWord();
        }
        // 14: show transposed pitches before 488.
        s.m_bShowTransposedPitches = v < 488 ? ar.ReadByte() : 0;
        // 15: eight bytes of 421..443.
        if (v >= 421 && v < 444) ar.Skip(8);
    }
    // 16: hide instrument names.
    if (storing || v >= 432)
        Byte(ar, s.m_bHideInstrumentNames);
    else
        s.m_bHideInstrumentNames = 0;
    // 17: one byte of 452..466.
    if (!storing && v >= 452 && v < 467) ar.Skip(1);
    // 18: the four instrument-name modes.
    if (storing || v >= 409) {
        for (int& mode : s.m_nInstrumentNameModes) Word(ar, mode);
    } else {
        for (int& mode : s.m_nInstrumentNameModes) mode = 0;
    }
    // 19 to 21.
    Byte(ar, s.m_bHideRestingStaves);
    if (storing || v >= 413)
        Short(ar, s.m_nPageTurnAnticipation);
    else
        s.m_nPageTurnAnticipation = 0;
    if (storing)
        ar << BYTE(s.m_nDefaultVelocity);
    else if (v >= 415)
        s.m_nDefaultVelocity = ar.ReadByte();
    // 22: the attack and release table of 415..432, read and dropped.
    if (!storing && v >= 415 && v <= 432) ar.Skip(208);
    // 23 to 25: note durations, chord-name display, pickup.
    if (storing || v >= 434) s.m_pNoteDurations->Serialize(ar);
    if (storing || v >= 417) {
        for (std::int16_t& value : s.m_ChordNameOptions.values) {
            if (storing)
                ar << value;
            else
                value = ar.ReadShort();
        }
    }
    if (storing || v >= 418) s.m_pPickupOptions->SerializeForVersion(ar, storing ? kSongFileVersion : v);
    // 26, 27: title, option byte 2.
    if (storing || v >= 419)
        Text(ar, s.m_strTitle);
    else
        s.m_strTitle = "-- Song Title --";
    if (storing || v >= 423)
        Byte(ar, s.m_nOptionByte2);
    else
        s.m_nOptionByte2 = 0;
    if (!storing) {
        // 28: horizontal spacing of 426..483.
        if (v >= 426 && v < 484)
            s.m_nHorizontalSpacing = ar.ReadWord();
        else
            s.m_nHorizontalSpacing = 100;
        // 29: orientation of 428..461.
        if (v >= 428 && v < 462) {
            block.portrait = ar.ReadByte();
            block.portraitPresent = true;
        }
    }
    // 30, 31: the song information texts.
    if (storing || v >= 430) Text(ar, s.m_strCopyright);
    if (storing || v >= 470) {
        Text(ar, s.m_strMusicAuthor);
        Text(ar, s.m_strArranger);
        Text(ar, s.m_strLyricist);
        Text(ar, s.m_strCopyist);
        Text(ar, s.m_strOtherInformation);
    }
    // 32: the tempo graph range.
    if (storing || v >= 437) {
        Word(ar, s.m_nTempoGraphLow);
        Word(ar, s.m_nTempoGraphHigh);
    }
    // 33: the paper size of 441..461.
    if (!storing && v < 462) block.paperSize = v >= 441 ? ar.ReadShort() : 1;

    if (!storing) {
        checkStructure();
        applyOldPageBlock(block);
        earlyFixUps();
    }

    // 34: the event filter.
    if (storing || v >= 505) s.m_EventFilter.SerializeForVersion(ar, storing ? kSongFileVersion : v);
    // 35: the named SysEx list.
    if (storing) {
        ar.WriteObject(s.m_pSysExList);
    } else {
        if (v >= 506) s.m_pSysExList = ar.ReadObjectAs<CNamedSysExList>();
        if (!s.m_pSysExList) s.m_pSysExList = new CNamedSysExList(nullptr);
        // The list deletes its batches: each must be there once.
        std::unordered_set<const CObject*> batches;
        for (POSITION pos = s.m_pSysExList->GetHeadPosition(); pos;) {
            const CObject* batch = s.m_pSysExList->GetNext(pos);
            if (!batch || !batches.insert(batch).second) Damaged(ar, "the named SysEx list");
        }
    }
    // 36: the option flag.
    if (storing || v >= 510)
        Byte(ar, s.m_bOptionFlag);
    else
        s.m_bOptionFlag = 1;
}

// The page-text list is the engraved layer's class; without that layer
// registered a file that holds page texts is refused rather than misread.
void CSongFileFrame::readPageTexts() {
    static const CRuntimeClass kNotKnown = {"CEngravePageTextList", 0xFFFFu, nullptr, nullptr};
    const CRuntimeClass* cls = CRuntimeClass::FromName("CEngravePageTextList");
    CObject* texts = ReadOwnedObject(ar, cls ? cls : &kNotKnown);
    if (!texts) return;
    auto* list = dynamic_cast<CUndoableObList*>(texts);
    if (!list) Damaged(ar, "the page texts");
    s.m_pPageTexts = list;
}

// The current part belongs to the part list. Files before 460 have no part
// list (the current part becomes its only member), files before 414 no
// current part either.
void CSongFileFrame::settleCurrentPart() {
    CListStaffArrangement* list = s.m_pPartList;
    CStaffArrangement* current = s.m_pCurrentPart;
    if (v < 460) {
        if (list->GetCount()) Damaged(ar, "parts in a file before 460");
        if (!current) current = new CStaffArrangement(nullptr, nullptr, Placement::After);
        if (current->GetList() || current->GetNext() || current->GetPrev()) Damaged(ar, "the current part");
        current->SetList(list);
        list->LinkPart(nullptr, current, Placement::Before);
        s.m_pCurrentPart = current;
        return;
    }
    if (current) {
        if (!IsPartOfList(list, current)) Damaged(ar, "the current part is not one of the song's parts");
        return;
    }
    // A file without a current part takes the first part; a song never has
    // a current part outside its list.
    if (!list->GetHead()) {
        current = new CStaffArrangement(nullptr, nullptr, Placement::After);
        current->SetList(list);
        list->LinkPart(nullptr, current, Placement::After);
    }
    s.m_pCurrentPart = list->GetHead();
}

// What the song owns must be owned once and sit where it belongs, before any
// later pass or fix-up walks it.
void CSongFileFrame::checkStructure() {
    std::unordered_set<const void*> owned;
    auto own = [&](const void* object, const char* what) {
        if (!owned.insert(object).second) Damaged(ar, what);
    };
    CTrackList* tracks = s.m_pTrackList;
    if (tracks->GetSong() != &s) Damaged(ar, "the track list belongs to another song");
    std::unordered_set<const CTrack*> listed;
    CConductor* conductor = nullptr;
    int index = 0;
    for (POSITION pos = tracks->GetHeadPosition(); pos; ++index) {
        CTrack* track = tracks->GetNext(pos);
        if (!track) Damaged(ar, "an empty place in the track list");
        own(track, "a track listed twice");
        listed.insert(track);
        if (index == 0) {
            if (!track->IsConductor()) Damaged(ar, "the track list does not start with the conductor");
            conductor = static_cast<CConductor*>(track);
        } else if (track->IsConductor()) {
            Damaged(ar, "a second conductor");
        }
        if (track->GetTrackList() != tracks) Damaged(ar, "a track of another track list");
        CEventStream* stream = track->GetEventStream();
        if (!stream || stream->GetOwner() != track) Damaged(ar, "the events of a track");
        own(stream, "events shared by two tracks");
        CTrackMeasureArray* measures = track->GetMeasureArray();
        if (!measures || measures->GetTrack() != track) Damaged(ar, "the measures of a track");
        own(measures, "measures shared by two tracks");
        ForEachMeasure(track, [&](int i, CTrackMeasure* m) {
            own(m, "a measure listed twice");
            if (m->GetOwner() != measures || m->GetIndex() != i) Damaged(ar, "a measure out of place");
            if (!track->IsConductor()) {
                if (m->IsKindOf(RUNTIME_CLASS(CConductorMeasure))) Damaged(ar, "a conductor measure in a track");
                CConductorMeasure* cm = m->GetConductorMeasure();
                if (cm && cm != conductor->GetMeasureAt(i)) Damaged(ar, "a measure out of step with the conductor");
            }
        });
    }
    if (!conductor) Damaged(ar, "the song has no conductor");
    // Each track's measures check their own contents and places, the
    // conductor's first (they lay its measures' starts end to end).
    ForEachTrack(tracks, [](CTrack* track) { track->GetMeasureArray()->CompleteLoad(track); });

    CListStaffArrangement* parts = s.m_pPartList;
    int count = 0;
    for (CStaffArrangement* part = parts->GetHead(); part; part = part->GetNext(), ++count) {
        if (part->GetList() != parts) Damaged(ar, "a part of another list");
        CStaffDescriptionList* staves = part->GetStaves();
        if (!staves) Damaged(ar, "a part without staves");
        for (POSITION pos = staves->GetHeadPosition(); pos;) {
            CStaffDescription* staff = staves->GetNext(pos);
            if (!staff) Damaged(ar, "an empty staff");
            own(staff, "a staff shared by two parts");
            if (staff->GetOwner() != part) Damaged(ar, "a staff of another part");
            if (!listed.count(staff->GetTrack())) Damaged(ar, "a staff of a track that is not in the song");
        }
    }
    if (count != parts->GetCount()) Damaged(ar, "the part count");
}

void CSongFileFrame::applyOldPageBlock(const SOldPageBlock& block) {
    if (v >= 462) return;
    CStaffArrangement* part = s.m_pCurrentPart;
    if (block.present) part->SetMargins(nullptr, block.units, block.margins, block.oddPagesOnLeft);
    if (block.portraitPresent) part->SetPortraitOrientation(nullptr, block.portrait);
    part->SetPaperSize(nullptr, block.paperSize);
}

// The fix-ups between the song's fields 33 and 34.
void CSongFileFrame::earlyFixUps() {
    CConductor* conductor = s.GetConductor();
    const int measures = conductor->GetMeasureCount();
    // 1: the view range covers the song (without measures it stays "to the end").
    s.m_nViewRangeFirst = 0;
    s.m_nViewRangeLast = measures > 0 ? measures - 1 : INT_MAX;
    // 2 (the play order of files before 472) deletes instructions: it runs
    // once the song owns everything the read created.
    // 3: files before 484 keep fonts and spacing per song.
    if (v < 484) applyLegacySongLayout();
    // 4: parts of 414..461 share the current part's format.
    if (v >= 414 && v <= 461) {
        CStaffArrangement* current = s.m_pCurrentPart;
        ForEachPart(s.m_pPartList, [&](CStaffArrangement* part) {
            if (part != current) part->CopyFormat(nullptr, current, nullptr);
        });
    }
    // 5, 6: files before 488 keep the transposed-pitch setting, files before
    // 491 the instrument-name settings per song; every part takes them.
    if (v < 488)
        ForEachPart(s.m_pPartList, [&](CStaffArrangement* part) {
            part->SetShowTransposedPitches(nullptr, s.m_bShowTransposedPitches);
        });
    if (v < 491) {
        const int* modes = s.m_nInstrumentNameModes;
        ForEachPart(s.m_pPartList, [&](CStaffArrangement* part) {
            part->SetHideInstrumentNames(nullptr, s.m_bHideInstrumentNames);
            part->SetInstrumentNameModes(nullptr, modes[0], modes[1], modes[2], modes[3]);
        });
    }
    // 7 to 9 change engraved objects, some of them read later in the
    // file; they run with the deleting fix-ups once the whole song is read.
}

void CSongFileFrame::applyLegacySongLayout() {
    CObject* taken = s.m_pFontManager->TakeLoadedPart();
    auto* block = dynamic_cast<CPartFonts*>(taken);
    ForEachPart(s.m_pPartList, [&](CStaffArrangement* part) {
        if (block) {
            part->SetBaseFont(nullptr, block->GetBaseFont());
            for (int slot = 0; slot < kFontPurposeCount; ++slot) part->SetFontSlot(slot, block->GetFontSlot(slot));
        }
        part->SetHorizontalSpacing(nullptr, s.m_nHorizontalSpacing);
        part->SetVerticalSpacing(nullptr, s.m_nStaffGap, s.m_nSystemGap);
    });
    // Files before 484 carry the block in the table's old layout: the table
    // made it, it is none of the file's objects. (A part object the file
    // holds there is a stray part, freed with the others.)
    if (taken) {
        const auto& created = ar.LoadedObjects();
        if (std::find(created.begin(), created.end(), taken) == created.end()) delete taken;
    }
}

void CSongFileFrame::LaterPasses() {
    CIncrementalSection& passes = s.m_Passes;
    for (int i = 1; i < passes.GetPassCount(); ++i) {
        passes.SelectVersion(i);
        const WORD pass = passes.GetCurrentPass();
        bool present = storing || passes.FileHasCurrentPass();
        const bool tagged = pass == kKeyModePass || pass == kWideValuesPass;
        if (present && !storing && tagged) {
            // A later program may have written other passes after 617: the
            // tagged passes are read only where their own tag stands.
            if (ar.BytesLeft() < 2) s.m_bReadIncomplete = 1;
            if (ar.BytesLeft() < 2 || ar.ReadWord() != pass) {
                passes.SetFileLastPass(WORD(pass - 1));
                continue;
            }
        } else if (present) {
            if (storing) {
                passes.SerializePassNumber(ar);
            } else {
                try {
                    passes.SerializePassNumber(ar);
                } catch (const CArchiveException&) {
                    // The file ends where a pass should begin: this pass and
                    // the later ones take their defaults.
                    s.m_bReadIncomplete = 1;
                    passes.SetFileLastPass(WORD(pass - 1));
                    present = false;
                }
            }
        }
        if (storing && (pass == 602 || pass == 603 || pass == 604 || pass == 606)) {
            SerializePassEnd(ar);
            continue;
        }
        if (tagged) {
            if (present && storing) {
                pass == kKeyModePass ? keyModePass() : wideValuesPass();
            } else if (present) {
                try {
                    pass == kKeyModePass ? keyModePass() : wideValuesPass();
                } catch (const CArchiveException&) {
                    s.m_bReadIncomplete = 1;
                    passes.SetFileLastPass(WORD(pass - 1));
                    continue;
                }
            }
        } else {
            if (pass == 613) {
                if (storing)
                    ar << std::int16_t(s.m_nPass613Value);
                else
                    s.m_nPass613Value = present ? ar.ReadShort() : 0;
            }
            visitPass();
        }
        if (!present) continue;
        try {
            SerializePassEnd(ar);
        } catch (const COndrelException& e) {
            if (storing || e.GetCode() != kMissingPassEndError) throw;
            // The marker is not there: the passes after this one keep their
            // defaults, and the reader tells the user.
            s.m_bReadIncomplete = 1;
            passes.SetFileLastPass(pass);
        } catch (const CArchiveException&) {
            if (storing) throw;
            s.m_bReadIncomplete = 1;
            passes.SetFileLastPass(pass);
        }
    }
}

// The modes of every track's key signatures, in track and stream order.
void CSongFileFrame::keyModePass() {
    ForEachTrack(s.m_pTrackList, [&](CTrack* track) { track->GetEventStream()->SerializeKeySignatureModes(ar); });
}

// The objects that need wide values, each as a reference to the object read
// before and its values. Only objects the file made already are accepted.
void CSongFileFrame::wideValuesPass() {
    const CEngravedSongFileHooks& hooks = CSongFile::s_engravedHooks;
    if (storing) {
        std::vector<CObject*> objects;
        if (hooks.collectWideValues) hooks.collectWideValues(s, objects);
        WriteListCount(ar, objects.size());
        for (CObject* o : objects) {
            ar.WriteObject(o);
            hooks.serializeWideValues(o, ar);
        }
        return;
    }
    const size_t count = ReadListCount(ar, 6);
    for (size_t i = 0; i < count; ++i) {
        const size_t before = ar.LoadedObjects().size();
        CObject* o = ReadAnyObject(ar);
        if (!o || ar.LoadedObjects().size() != before || !hooks.serializeWideValues)
            Damaged(ar, "wide values of no object read before");
        hooks.serializeWideValues(o, ar);
    }
}

// Every track (the conductor first) with its measures, then every part with
// its staves; each gives the fields of the current pass. Direct calls: they
// write no object tags.
void CSongFileFrame::visitPass() {
    ForEachTrack(s.m_pTrackList, [&](CTrack* track) {
        track->Serialize(ar);
        ForEachMeasure(track, [&](int, CTrackMeasure* m) { m->SerializePass(ar); });
    });
    ForEachPart(s.m_pPartList, [&](CStaffArrangement* part) {
        part->Serialize(ar);
        CStaffDescriptionList* staves = part->GetStaves();
        for (POSITION pos = staves ? staves->GetHeadPosition() : nullptr; pos;) staves->GetNext(pos)->Serialize(ar);
    });
}

// The fix-ups that delete objects: they run once the song owns everything the
// read created (so that a failure before them can still free each created
// object once). 10 to 15 belong after the song's last field; they also wait
// for the later passes, which still hold data of the parts they delete.
void CSongFileFrame::LateFixUps(CSongFileContext& context) {
    CConductor* conductor = s.GetConductor();
    // 2: files before 472 rebuild the play order from their repeat marks.
    if (v < 472 && conductor->GetMeasureCount() > 0)
        conductor->CompileBranchInstructions(nullptr, /*copyToActive=*/true);
    // 7, 8: spanning ends (files before 519) and ornament locations (before
    // 518) that their classes recorded while they were read.
    for (auto* fixUps : {&context.spanningEnds, &context.ornamentLocations}) {
        std::vector<std::function<void()>> run;
        run.swap(*fixUps);
        for (auto& fixUp : run) fixUp();
    }
    // 9: blank free texts and text cells go, whatever the file's version.
    const CEngravedSongFileHooks& hooks = CSongFile::s_engravedHooks;
    if (hooks.removeBlankTexts)
        ForEachTrack(s.m_pTrackList, [&](CTrack* track) {
            ForEachMeasure(track, [&](int, CTrackMeasure* m) { hooks.removeBlankTexts(*m, v); });
        });
    // 10: files before 513 get the default text font in the last stored slot.
    if (v < 513) {
        CFontDescription font(nullptr, 16, "Times New Roman", 100, 600, 0);
        const LONG index = s.m_pFontManager->FindOrAddFont(font, true, nullptr);
        ForEachPart(s.m_pPartList, [&](CStaffArrangement* part) { part->SetFontSlot(kFontSlotDialogLetters, index); });
    }
    // 11: a song always has a current part.
    if (!s.m_pCurrentPart) s.m_pCurrentPart = s.m_pPartList->GetHead();
    // 12: one pass-through event at any one tick.
    ForEachTrack(s.m_pTrackList, [&](CTrack* track) { track->GetEventStream()->RemoveStackedPassThrough(nullptr); });
    // 13: unnamed parts.
    ForEachPart(s.m_pPartList, [&](CStaffArrangement* part) {
        if (!part->GetName().empty()) return;
        if (part == s.m_pCurrentPart)
            part->SetName(nullptr, "Working Part", 0);
        else
            part->DeleteFromSong(nullptr, &s);
    });
    // 14: brackets of tracks that are gone.
    if (hooks.removeDanglingBrackets) {
        std::unordered_set<const CTrack*> listed;
        ForEachTrack(s.m_pTrackList, [&](CTrack* t) { listed.insert(t); });
        ForEachMeasure(conductor, [&](int, CTrackMeasure* m) {
            hooks.removeDanglingBrackets(*static_cast<CConductorMeasure*>(m), listed);
        });
    }
    // 15: layout items of parts that are gone.
    removeDanglingLayoutItems();
    // Chains of files before 611 are compiled again.
    conductor->RecompileOldBranchInstructions();
}

void CSongFileFrame::removeDanglingLayoutItems() {
    std::unordered_set<const CStaffArrangement*> parts;
    ForEachPart(s.m_pPartList, [&](CStaffArrangement* part) { parts.insert(part); });
    auto sweep = [&](CLayout* layout) {
        if (!layout) return;
        for (CLayoutItem* item = layout->GetHead(); item;) {
            CLayoutItem* next = item->GetNext();
            if (!parts.count(item->GetPart())) layout->Remove(nullptr, item);
            item = next;
        }
    };
    CConductor* conductor = s.GetConductor();
    ForEachMeasure(conductor, [&](int, CTrackMeasure* m) {
        sweep(static_cast<CConductorMeasure*>(m)->GetLayout(CreateMissing::No, nullptr));
    });
    ForEachTrack(s.m_pTrackList, [&](CTrack* track) {
        if (track->IsConductor()) return;
        ForEachMeasure(track, [&](int, CTrackMeasure* m) { sweep(m->GetLayoutList()); });
    });
}

// After the passes: every object the archive created must be the song's, or
// one that the format's earlier versions carry and the song does not keep (a
// part only a layout item named, an object read to be dropped); those are
// freed once the deleting fix-ups are done. Anything else is a crafted file.
// Nothing is deleted before the checks are complete.
void CSongFileFrame::FinishRead(CSongFileContext& context) {
    const std::vector<CObject*> dropped = context.dropped;
    const std::vector<CObject*>& created = ar.LoadedObjects();
    // Wanted only for fonts of old files: made when first asked.
    std::unordered_set<const CObject*> createdSet;
    auto wasCreated = [&](const CObject* o) {
        if (createdSet.empty()) createdSet.insert(created.begin(), created.end());
        return createdSet.count(o) != 0;
    };
    const std::unordered_set<const CObject*> droppedSet(dropped.begin(), dropped.end());
    // Events are most of what a song holds and none of the kinds checked
    // below: they are set aside in one pass (the run-time class answers
    // without a dynamic cast), as every look at millions of them is a cache miss.
    // The same pass keeps the events that have written pieces for the check
    // of the pieces' chains, which looks at nothing else of the events.
    std::vector<CObject*> others, withPieces;
    // The objects lie all over the heap: asking for them some way ahead lets
    // the misses overlap instead of coming one after the other.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < created.size(); ++i) {
        if (i + kAhead < created.size()) __builtin_prefetch(created[i + kAhead]);
        CObject* o = created[i];
        if (!o->IsKindOf(RUNTIME_CLASS(CMidiEvent)))
            others.push_back(o);
        else if (o->IsKindOf(RUNTIME_CLASS(CEventOneToManyEngrave)) &&
                 static_cast<CEventOneToManyEngrave*>(o)->GetFirstPiece())
            withPieces.push_back(o);
    }

    std::unordered_set<const CTrack*> listed;
    ForEachTrack(s.m_pTrackList, [&](CTrack* t) { listed.insert(t); });
    std::unordered_set<const CStaffArrangement*> parts;
    ForEachPart(s.m_pPartList, [&](CStaffArrangement* p) { parts.insert(p); });

    // Part objects that font tables of files before 493 hold go with the strays.
    for (CObject* o : others) {
        if (auto* fonts = dynamic_cast<CSongFontManager*>(o)) {
            if (fonts->GetSong() != &s) Damaged(ar, "a font table of another song");
            CObject* legacy = fonts->TakeLoadedPart();
            if (legacy && !wasCreated(legacy)) delete legacy;
        }
    }
    std::unordered_set<const void*> owned;
    auto own = [&](const void* object, const char* what) {
        if (object && !owned.insert(object).second) Damaged(ar, what);
    };
    auto ownPart = [&](CStaffArrangement* part) {
        CStaffDescriptionList* staves = part->GetStaves();
        for (POSITION pos = staves ? staves->GetHeadPosition() : nullptr; pos;) {
            CStaffDescription* staff = staves->GetNext(pos);
            if (!staff || staff->GetOwner() != part || !listed.count(staff->GetTrack()))
                Damaged(ar, "a staff of a part outside the song");
            own(staff, "a staff shared by two parts");
        }
    };
    ForEachPart(s.m_pPartList, ownPart);
    std::vector<CStaffArrangement*> strayParts;
    for (CObject* o : others) {
        auto* part = dynamic_cast<CStaffArrangement*>(o);
        if (!part || parts.count(part)) continue;
        if (part->GetList() || part->GetNext() || part->GetPrev()) Damaged(ar, "a part outside the part list");
        ownPart(part);
        strayParts.push_back(part);
    }

    // Fonts belong to one table.
    std::unordered_set<const CObject*> fonts;
    auto ownFonts = [&](CSongFontManager* table) {
        for (LONG i = 0; i < table->GetFontCount(); ++i) {
            CSongFont* font = nullptr;
            try {
                font = table->GetFont(i);
            } catch (const COndrelException&) {
                continue;
            }
            if (!fonts.insert(font).second) Damaged(ar, "a font shared by two font tables");
        }
    };
    ownFonts(s.m_pFontManager);

    std::vector<CSongFontManager*> droppedTables;
    std::vector<CObject*> droppedOthers;
    const CEngravedSongFileHooks& hooks = CSongFile::s_engravedHooks;
    for (CObject* o : dropped) {
        if (o == s.m_pFontManager) continue;
        auto* table = dynamic_cast<CSongFontManager*>(o);
        if (!table && hooks.isDroppedKind && hooks.isDroppedKind(o)) {
            droppedOthers.push_back(o);
            continue;
        }
        if (!table) Damaged(ar, "an object read to be dropped");
        ownFonts(table);
        droppedTables.push_back(table);
    }

    std::unordered_set<const CObject*> batches;
    for (POSITION pos = s.m_pSysExList->GetHeadPosition(); pos;) batches.insert(s.m_pSysExList->GetNext(pos));

    CLoadedClasses classes;
    // The written pieces (and events) among the others, for the check of the
    // pieces' chains, which passes over objects of other kinds.
    std::vector<CObject*> pieces;
    for (CObject* o : others) {
        const SLoadedClass& c = classes.Of(o);
        if (c.piece) pieces.push_back(o);
        if (o == &s || o == s.m_pTrackList || o == s.m_pFontManager || o == s.m_pSysExList) continue;
        if (droppedSet.count(o)) continue;
        switch (c.kind) {
        case ELoadedKind::track:
            if (!listed.count(dynamic_cast<CTrack*>(o))) Damaged(ar, "a track outside the track list");
            break;
        case ELoadedKind::strayKind:
            Damaged(ar, std::string("a stray ") + o->GetRuntimeClass()->m_lpszClassName);
        case ELoadedKind::staff:
            if (!owned.count(o)) Damaged(ar, "a staff outside the parts");
            break;
        case ELoadedKind::font:
            if (!fonts.count(o)) Damaged(ar, "a font outside the font table");
            break;
        case ELoadedKind::sysEx:
            if (!batches.count(o)) Damaged(ar, "a named SysEx batch outside the song's list");
            break;
        case ELoadedKind::other:
            break;
        }
    }

    // Written pieces of notes and the engraved layer's own objects.
    withPieces.insert(withPieces.end(), pieces.begin(), pieces.end());
    CEngraveManyToOneEvent::CheckLoadedLinks(withPieces);
    // The engraved layer checks page texts and brackets, none of them events.
    if (hooks.checkLoaded) hooks.checkLoaded(s, others);

    // From here on the song owns everything but the strays: a failure frees
    // the song as a whole.
    s.m_bReadOwnsAll = 1;
    auto freeStrays = [&]() {
        for (CStaffArrangement* part : strayParts) part->DeleteUndoable(nullptr);
        for (CSongFontManager* table : droppedTables) table->DeleteUndoable(nullptr);
        for (CObject* o : droppedOthers) {
            if (auto* undoable = dynamic_cast<CUndoObj*>(o))
                undoable->DeleteUndoable(nullptr);
            else
                delete o;
        }
        strayParts.clear();
        droppedTables.clear();
        droppedOthers.clear();
    };
    try {
        LateFixUps(context);
    } catch (...) {
        freeStrays();
        throw;
    }
    freeStrays();
}

// ---------------------------------------------------------------------------

void CSongFile::Serialize(CSong& song, CArchive& ar) {
    const bool storing = ar.IsStoring();
    int v = -1;
    if (!storing) {
        const UINT schema = ar.GetObjectSchema();
        v = schema == UINT(-1) ? kSongFileVersion : int(schema);
    }
    song.m_nFileSchema = v;
    SEventSurvey survey;
    if (storing) {
        survey = SurveyEvents(song.m_pTrackList);
        // Events are nearly all of a large song's objects, some 24 bytes each when
        // stored; room for 32 keeps the output from being copied into a buffer twice
        // its size near the end (the room never touched costs address space only).
        // A song of many tracks that each play a little is mostly measures of
        // nothing, some 80 bytes each.
        ar.ReserveForStoring(survey.events + 1024, survey.events * 32 + survey.measures * 96 + 65536);
    }
    CSongFileContext context;
    context.song = &song;
    context.fileVersion = v;
    CSongContextScope scope(context, ar);
    CIncrementalSection& passes = song.m_Passes;
    // Reading knows every pass; writing adds the key-mode pass only when the
    // song needs it, so that other songs keep their last pass.
    passes = CIncrementalSection();
    for (WORD pass : kPasses) passes.AddPass(pass);
    bool wide = !storing;
    if (storing && CSongFile::s_engravedHooks.collectWideValues) {
        std::vector<CObject*> objects;
        CSongFile::s_engravedHooks.collectWideValues(song, objects);
        wide = !objects.empty();
    }
    if (wide || survey.keyModes) passes.AddPass(kKeyModePass);
    if (wide) passes.AddPass(kWideValuesPass);
    passes.SetFileVersion(v);
    passes.SetFileLastPass(0);
    if (!storing) song.m_bReadIncomplete = song.m_bReadOwnsAll = 0;
    CArchiveContextRegistration passContext(&passes, ar);

    CSongFileFrame frame(song, ar, v);
    frame.BasePass();
    if (storing || v >= 600) frame.LaterPasses();
    if (!storing) frame.FinishRead(context);
}

// ---------------------------------------------------------------------------
// Standard parts of files before 522

void CSongFile::CreateStandardParts(CSong& song) {
    CListStaffArrangement* parts = song.m_pPartList;
    CTrackList* tracks = song.m_pTrackList;
    if (!parts || !tracks) return;
    static const char* const kStandard[] = {"Sing-Along", "Easy Notes", "Fake Book", "Piano Reduction"};
    int counted = 0;
    for (CStaffArrangement* part = parts->GetHead(); part && counted < 2; part = part->GetNext()) {
        bool standard = false;
        for (const char* name : kStandard) standard = standard || part->GetName().find(name) != std::string::npos;
        if (!standard) ++counted;
    }
    std::vector<CTrack*> all;
    tracks->CollectTracks(all, 1);
    CStaffArrangement* found = parts->FindMatchingPart(all, nullptr, nullptr);
    auto* added = new CStaffArrangement(nullptr, parts, Placement::After);
    added->SetName(nullptr, kNewPartName, 0);
    CStaffArrangement* first = parts->GetHead();
    if (counted == 1) {
        if (first == found) {
            if (tracks->GetCount() == 2) {
                if (first->GetName().empty()) {
                    POSITION pos = nullptr;
                    CStaffDescription* staff = first->GetFirstStaffDescription(pos, 0);
                    if (staff && staff->GetTrack() && staff->GetTrack()->IsConductor())
                        staff = first->GetNextStaffDescription(pos, 0);
                    if (staff && staff->GetTrack()) first->SetName(nullptr, staff->GetTrack()->GetName(), 0);
                }
            } else if (first->GetName().empty()) {
                first->SetName(nullptr, "Conductor's Score", 0);
            }
        } else {
            parts->CreatePartPerTrack(nullptr, &song, found, 1);
            if (!found) parts->CreateConductorsScore(nullptr, &song, first, 1);
            if (song.m_pCurrentPart && song.m_pCurrentPart->GetName().empty())
                song.m_pCurrentPart->SetName(nullptr, "<current part>", 0);
        }
    }
    parts->CreatePartPerTrack(nullptr, &song, parts->GetHead(), 1);
    parts->MergeDuplicateParts(nullptr, &song);
}

// ---------------------------------------------------------------------------
// Whole files

CSong* CSongFile::ReadSongObject(CArchive& ar) {
    try {
        return ar.ReadObjectAs<CSong>();
    } catch (...) {
        const auto& created = ar.LoadedObjects();
        auto* song = created.empty() ? nullptr : dynamic_cast<CSong*>(created.front());
        if (song && song->m_bReadOwnsAll)
            delete song;
        else
            FreeFailedRead(ar);
        throw;
    }
}

void CSongFile::Write(CSong& song, std::vector<std::uint8_t>& out) {
    out.clear();
    const int schema = song.m_nFileSchema;
    try {
        CArchive ar(out);
        ar.WriteObject(&song);
    } catch (...) {
        song.m_nFileSchema = schema;
        throw;
    }
    song.m_nFileSchema = schema;
}

CEngineResult CSongFile::WriteFile(CSong& song, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const char cannot[] = "The song cannot be written.";
    try {
        Write(song, bytes);
    } catch (const CArchiveException& e) {
        // A song the format cannot hold (nested too deeply, a field too large).
        return CEngineResult::Failure(kFileWriteError, cannot, e.what());
    } catch (...) {
        return CEngineResult::FromCurrentException("song", kFileWriteError, cannot);
    }
    std::string error;
    if (!CAtomicFile::Write(path, bytes.data(), bytes.size(), &error))
        return CEngineResult::Failure(kFileWriteError, error);
    return CEngineResult::Success();
}

// Every created object is deleted through a scratch undo manager: owners pass
// their children on to it as on any deletion inside a transaction, so an
// object reached twice (once from its owner, once from the list of created
// objects) is still freed once, when the scratch history is discarded.
void CSongFile::FreeFailedRead(CArchive& ar) {
    const std::vector<CObject*> created = ar.LoadedObjects();
    const std::unordered_set<const CObject*> createdSet(created.begin(), created.end());
    // A list read half way may hold empty places or an element twice; its
    // owner deletes what it holds, so each element is left there once.
    for (CObject* o : created) {
        auto* list = dynamic_cast<CUndoableObList*>(o);
        if (!list) continue;
        std::unordered_set<const CObject*> seen;
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            POSITION at = pos;
            const CObject* element = list->GetNext(pos);
            if (!element || !seen.insert(element).second) list->RemoveAt(at);
        }
    }
    // Owners that free a plain object of their own outside the undo library.
    for (CObject* o : created) {
        if (auto* fonts = dynamic_cast<CSongFontManager*>(o)) {
            CObject* legacy = fonts->TakeLoadedPart();
            if (legacy && !createdSet.count(legacy)) delete legacy;
        }
    }
    CUndoManager* previous = CUndoManager::GetCurrentUndoManager();
    CUndoManager::SetCurrentUndoManager(nullptr);
    {
        CUndoManager scratch(1);
        scratch.BeginTransaction("free a damaged song", 0);
        CUndoTransaction* transaction = scratch.GetNewestTransaction();
        std::vector<CObject*> plain;
        for (CObject* o : created) {
            auto* undoable = dynamic_cast<CUndoObj*>(o);
            if (!undoable) {
                plain.push_back(o);
                continue;
            }
            CUndoAtom* atom = undoable->GetNewestAtom();
            if (atom && atom->GetTransaction() == transaction && CUndoAtom::OwnsObject(atom->GetState())) continue;
            try {
                undoable->DeleteUndoable(&scratch);
            } catch (...) {
                // A half-read object that cannot take its children along
                // (they are on the list themselves) still goes itself.
                if (CUndoAtom* own = undoable->GetAtom(&scratch)) own->RecordDeletion();
            }
        }
        scratch.ClearAll();
        for (CObject* o : plain) delete o;
    }
    CUndoManager::SetCurrentUndoManager(previous);
}

}  // namespace KE
