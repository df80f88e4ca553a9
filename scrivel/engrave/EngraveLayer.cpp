/*
 * Plugs the engraved classes into the lower layers through function pointers, class pointers and
 * hooks. RegisterEngraveLayer makes the class registrations and fills in those pointers; the
 * helpers above it are what the song file and the events then call. CheckLoaded looks through
 * freshly created objects and raises an error for one that hangs outside the structure meant to
 * own it. Two other hooks remove blank texts and brackets whose tracks are gone, and a last pair
 * finds the objects with values too large for their normal records and serializes those values.
 */
#include "scrivel/engrave/EngraveLayer.h"

#include <algorithm>
#include <unordered_set>

#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/EngraveArpeggio.h"
#include "scrivel/engrave/EngraveArticulation.h"
#include "scrivel/engrave/EngraveBeamGroup.h"
#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveCrescendo.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFingering.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveMarker.h"
#include "scrivel/engrave/EngraveMordent.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveNoteChainOperations.h"
#include "scrivel/engrave/EngraveNoteHead.h"
#include "scrivel/engrave/EngraveOctave.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/engrave/EngravePedal.h"
#include "scrivel/engrave/EngraveRehearsalMark.h"
#include "scrivel/engrave/EngraveShape.h"
#include "scrivel/engrave/EngraveSlur.h"
#include "scrivel/engrave/EngraveSpanningObject.h"
#include "scrivel/engrave/EngraveSpelling.h"
#include "scrivel/engrave/EngraveTempo.h"
#include "scrivel/engrave/EngraveTextCell.h"
#include "scrivel/engrave/EngraveTie.h"
#include "scrivel/engrave/EngraveTremelo.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/EngraveTurn.h"
#include "scrivel/engrave/EngraveUpbeat.h"
#include "scrivel/engrave/SoundChangeCells.h"
#include "scrivel/events/EventEngraving.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

// A cross-cast from the general object to its event-piece side. It needs the run-time type, and an
// object that is no piece gives null.
CEventEngraving* PieceOf(CObject* object) { return dynamic_cast<CEventEngraving*>(object); }

CTrackMeasureSliceEngrave* NewLyric(CUndoManager* undo, CTrackMeasureSlice* slice) {
    return new CEngraveLyric(undo, slice);
}

// Only spaces and line ends.
bool IsBlankText(const std::string& text) {
    // An empty text counts as blank too, since all_of is true for an empty range. A tab is not in
    // the list, so a text holding one is kept.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
}

void RemoveBlankTexts(CTrackMeasure& measure, int) {
    // The texts are gathered first and deleted afterwards, because a deletion during the walk
    // would change the very list that GetNextInMeasure follows.
    std::vector<CEngraveFreeText*> texts;
    for (CTrackMeasureFreeText* t = measure.GetFirstFreeText(); t; t = t->GetNextInMeasure())
        if (auto* text = dynamic_cast<CEngraveFreeText*>(t); text && IsBlankText(text->GetText()))
            texts.push_back(text);
    // These removals are passed no undo manager, so they are not recorded as a step the user could
    // take back.
    for (CEngraveFreeText* text : texts) text->Delete(nullptr, 1);
    for (CTrackMeasureSlice* slice = measure.GetFirstSlice(); slice; slice = slice->GetNext()) {
        // Gathered for each slice in turn, for the same reason as the free texts: the slice's
        // attached objects must not change while the loop runs over them.
        std::vector<CEngraveTextCell*> cells;
        for (CTrackMeasureSliceEngrave* o : slice->GetAttachedObjects())
            // A sound change holds its program change whatever its text says:
            // deleting it would take the event out of the song.
            if (auto* cell = dynamic_cast<CEngraveTextCell*>(o);
                cell && !dynamic_cast<CEngraveInstrumentSoundChange*>(cell) && IsBlankText(cell->GetTextValue()))
                cells.push_back(cell);
        for (CEngraveTextCell* cell : cells) cell->Delete(nullptr, 1);
    }
}

// A bracket needs both of its end tracks. With tracks A and B in the set, a bracket from A to B
// stays and one from A to C is deleted. A measure without an engraved bracket list is left as it
// is.
void RemoveDanglingBrackets(CConductorMeasure& measure, const std::unordered_set<const CTrack*>& tracks) {
    auto* list = dynamic_cast<CEngraveBracketList*>(measure.GetBracketList());
    if (!list) return;
    for (CEngraveBracket* b : list->GetBrackets())
        if (!tracks.count(b->GetFirstTrack()) || !tracks.count(b->GetLastTrack())) b->DeleteUndoable(nullptr);
}

// An ornament that its slice does not list would be neither freed nor reachable.
bool IsListedOrnament(const CEngraveOrnament* ornament) {
    // An owner that is no slice leaves the loop nothing to walk, so such an ornament counts as
    // unlisted.
    auto* slice = dynamic_cast<CTrackMeasureSlice*>(ornament->GetOwner());
    for (CTrackMeasureOrnament* o = slice ? slice->GetFirstOrnament() : nullptr; o; o = o->GetNextOrnament())
        if (o == ornament) return true;
    return false;
}

// Page texts and brackets must be where the song keeps them: anything else
// would be neither freed nor reachable.
void CheckLoaded(CSong& song, const std::vector<CObject*>& created) {
    // May be null when the song has no page texts. Any page-text list or page text among the
    // created objects is then an error.
    CUndoableObList* texts = song.GetPageTextList();
    // Each object is tested against the classes in turn and checked by the first one that fits.
    // Objects of other classes pass without a check.
    for (CObject* o : created) {
        if (auto* list = dynamic_cast<CEngravePageTextList*>(o)) {
            // The link must hold both ways: the song names this list, and the list names this
            // song.
            if (list != texts || list->GetSong() != &song) RaiseDamagedSongData(nullptr, "a page-text list of no song");
        } else if (auto* text = dynamic_cast<CEngravePageText*>(o)) {
            // The test for a null list comes first, because a text with no list would otherwise
            // compare equal to a song with no list. A page text belongs to its list and not to an
            // owner object, so an owner is refused as well.
            if (!texts || text->GetList() != texts || text->GetPageTextSong() != &song || text->GetOwner())
                RaiseDamagedSongData(nullptr, "a page text outside the song's list");
        } else if (auto* ornament = dynamic_cast<CEngraveOrnament*>(o)) {
            if (!IsListedOrnament(ornament)) RaiseDamagedSongData(nullptr, "an ornament outside its slice's list");
        } else if (auto* slice = dynamic_cast<CTrackMeasureSlice*>(o)) {
            // A list that takes up another slice's ornaments would free them twice.
            for (CTrackMeasureOrnament* listed = slice->GetFirstOrnament(); listed; listed = listed->GetNextOrnament())
                if (listed->GetOwner() != slice) RaiseDamagedSongData(nullptr, "an ornament listed by two slices");
        } else if (auto* list = dynamic_cast<CEngraveBracketList*>(o)) {
            auto* measure = dynamic_cast<CConductorMeasure*>(list->GetOwner());
            // Having a measure as owner is not enough: the measure must name this same list, or a
            // second list could claim a measure that already has one.
            if (!measure || measure->GetBracketList() != list)
                RaiseDamagedSongData(nullptr, "a bracket list of no measure");
        } else if (auto* bracket = dynamic_cast<CEngraveBracket*>(o)) {
            CEngraveBracketList* list = bracket->GetList();
            // A bracket without a list gets an empty vector here, so the search below fails and
            // the null list is never used for its owner.
            const std::vector<CEngraveBracket*> listed = list ? list->GetBrackets() : std::vector<CEngraveBracket*>();
            if (std::find(listed.begin(), listed.end(), bracket) == listed.end() ||
                bracket->GetOwner() != list->GetOwner())
                RaiseDamagedSongData(nullptr, "a bracket outside its list");
        }
    }
}

// The song file asks this through the isDroppedKind hook; upbeats are the single kind answered
// with true.
bool IsDroppedKind(const CObject* object) { return dynamic_cast<const CEngraveUpbeat*>(object) != nullptr; }

// Ornaments and spanning objects whose values do not fit their records' 16
// bits, in track and measure order: a measure's spanning objects, then its
// slices' ornaments.
void CollectWideValues(CSong& song, std::vector<CObject*>& objects) {
    // A song without a track list leaves this empty, and nothing is collected.
    std::vector<CTrack*> tracks;
    if (CTrackList* list = song.GetTrackList()) list->CollectTracks(tracks, 1);
    for (CTrack* track : tracks)
        for (int i = 0; i < track->GetMeasureCount(); ++i) {
            // A measure of nothing kept as its state holds no such object.
            CTrackMeasure* m = track->GetHeldMeasure(i);
            if (!m) continue;
            for (CTrackMeasureSpanningObject* o = m->GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
                if (auto* span = dynamic_cast<CEngraveSpanningObject*>(o); span && span->NeedsWideValues())
                    objects.push_back(span);
            for (CTrackMeasureSlice* s = m->GetFirstSlice(); s; s = s->GetNext())
                for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament())
                    if (auto* ornament = dynamic_cast<CEngraveOrnament*>(o); ornament && ornament->NeedsWideValues())
                        objects.push_back(ornament);
        }
}

// Takes the same two classes that CollectWideValues gathers. A new class with wide values has to
// be added in both places, or it will either be missed there or end in the error here.
void SerializeWideValues(CObject* object, CArchive& ar) {
    if (auto* ornament = dynamic_cast<CEngraveOrnament*>(object))
        ornament->SerializeWideValues(ar);
    else if (auto* span = dynamic_cast<CEngraveSpanningObject*>(object))
        span->SerializeWideValues(ar);
    else
        RaiseDamagedSongData(&ar, "wide values for an object that has none");
}

}  // namespace

void RegisterEngraveLayer() {
    // Naming each class links its registration into the program.
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CEngraveArpeggio),      RUNTIME_CLASS(CEngraveMordent),
        RUNTIME_CLASS(CEngraveOrnament),      RUNTIME_CLASS(CEngraveTremelo),
        RUNTIME_CLASS(CEngraveTrill),         RUNTIME_CLASS(CEngraveTurn),
        RUNTIME_CLASS(CEngraveArticulation),  RUNTIME_CLASS(CEngraveBeamGroup),
        RUNTIME_CLASS(CEngraveBiabStyle),     RUNTIME_CLASS(CEngraveChordName),
        RUNTIME_CLASS(CEngraveBracket),       RUNTIME_CLASS(CEngraveBracketList),
        RUNTIME_CLASS(CEngraveDynamicMark),   RUNTIME_CLASS(CEngraveFingering),
        RUNTIME_CLASS(CEngraveFreeText),      RUNTIME_CLASS(CEngraveInstrumentSoundChange),
        RUNTIME_CLASS(CEngraveLyric),         RUNTIME_CLASS(CEngraveMarker),
        RUNTIME_CLASS(CEngraveNote),          RUNTIME_CLASS(CEngraveNoteHead),
        RUNTIME_CLASS(CEngravePageText),      RUNTIME_CLASS(CEngravePageTextList),
        RUNTIME_CLASS(CEngraveRehearsalMark), RUNTIME_CLASS(CEngraveSpelling),
        RUNTIME_CLASS(CEngraveTempo),         RUNTIME_CLASS(CEngraveTextCell),
        RUNTIME_CLASS(CEngraveTie),           RUNTIME_CLASS(CEngraveUpbeat),
        RUNTIME_CLASS(CEngraveOctave),        RUNTIME_CLASS(CEngraveCrescendo),
        RUNTIME_CLASS(CEngraveSlur),          RUNTIME_CLASS(CEngraveShape),
        RUNTIME_CLASS(CEngravePedal),         RUNTIME_CLASS(CEngraveGraceNoteGroup),
    };
    // Goes through the same table that links the classes in, so a new stored class needs one entry
    // there for both purposes.
    for (const CRuntimeClass* cls : classes) CRuntimeClass::Register(cls);
    // From here on the lower layers receive what they need to know about engraved objects as plain
    // pointers. They can recognise a piece, make a lyric or build default brackets without
    // including this layer's headers.
    CEventEngraving::s_pPieceClass = RUNTIME_CLASS(CEngraveManyToOneEvent);
    CEventEngraving::s_pSoundChangeClass = RUNTIME_CLASS(CEngraveInstrumentSoundChange);
    CEventEngraving::s_pfnFromObject = PieceOf;
    CTrackMeasureSliceEngrave::s_pfnNewLyric = NewLyric;
    CNoteChainOperations::Register(&CEngraveNoteChainOperations::Instance());
    CEngrave::s_pfnBuildDefaultBrackets = CreateBracketsFromTrackNames;
    CEngrave::s_pfnPrepareSoundChanges = PrepareSoundChangesForMidiFile;
    // A reference, not a copy: the assignments below must reach the song file's own static hooks.
    CEngravedSongFileHooks& hooks = CSongFile::s_engravedHooks;
    hooks.checkLoaded = CheckLoaded;
    hooks.removeBlankTexts = RemoveBlankTexts;
    hooks.removeDanglingBrackets = RemoveDanglingBrackets;
    hooks.isDroppedKind = IsDroppedKind;
    hooks.collectWideValues = CollectWideValues;
    hooks.serializeWideValues = SerializeWideValues;
}

}  // namespace KE
