/*
 * Answers the requests of the drawn side about engraved objects, given a track, a location and
 * often a voice. Most calls first find the slice, slice voice or measure at that place, creating
 * it if the request allows, and then read, change or add the engraved object there, handing it
 * back as a link. Pure lookups pass no undo manager and create nothing. Readers tend to answer a
 * missing track or record with a neutral value, while calls that change the song raise an error
 * when a track or value they depend on is missing. The class keeps no song state of its own here.
 */
#include "scrivel/engrave/EngraveLayerServices.h"

#include <algorithm>
#include <string>

#include "scrivel/engrave/EngraveArticulation.h"
#include "scrivel/engrave/EngraveBeamGroup.h"
#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveCrescendo.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveMarker.h"
#include "scrivel/engrave/EngraveNote.h"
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
#include "scrivel/engrave/EngraveTie.h"
#include "scrivel/engrave/EngravedBarlineLink.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/symbols/EngraveSoundChangeLink.h"

namespace KE {

namespace {

// Turns a missing track into an error at the entrance, so the code behind it can use the reference
// freely.
CTrack& RequireTrack(CTrack* track) {
    if (!track) KE_INTERNAL_ERROR();
    return *track;
}

// A range test, so it depends on the voice constants staying in order from kVoiceSingle to
// kVoiceLower.
bool IsVoice(int voice) { return voice >= kVoiceSingle && voice <= kVoiceLower; }

// A bad voice or a missing track raises an error even for a plain lookup, which is why the readers
// below test both before calling. Without create, the result is null when the place has no record.
CTrackMeasureSliceVoice* SliceVoice(CTrack* track, const CLocation& at, int voice, CUndoManager* undo, bool create) {
    if (!IsVoice(voice)) KE_INTERNAL_ERROR();
    return RequireTrack(track).GetOrCreateSliceVoice(int(at.m_measure), at.m_slice, voice, undo,
                                                     create ? SliceCreation::MeasureAndSlice : SliceCreation::None);
}

// Describes the tuplet that covers a place in one voice. With no measure, no valid voice, no zone
// or a zone that is no tuplet, the spec comes back as constructed.
TupletMemberSpec TupletAt(CTrack& track, const CLocation& at, int voice) {
    TupletMemberSpec spec;
    CTrackMeasure* measure = track.GetMeasure(int(at.m_measure), nullptr, CreateMissing::No);
    CTrackMeasureZone* zone = measure && IsVoice(voice) ? measure->FindZoneAt(voice, at.m_slice) : nullptr;
    if (!zone || !zone->IsTuplet()) return spec;
    spec.memberCount = zone->GetTupletNumber();
    spec.zoneStart = CLocation(at.m_measure, zone->GetStart());
    // The length is measured between the zone's two ends, not from the asked location. A zone from
    // tick 480 to tick 960 gives 480, wherever inside it the location lies.
    spec.zoneLength = zone->GetEndSlice().ToTicks() - zone->GetStart().ToTicks();
    return spec;
}

}  // namespace

CEngraveLayerServices& CEngraveLayerServices::Instance() {
    // Built on the first call and shared by all callers from then on.
    static CEngraveLayerServices services;
    return services;
}

// ---- slice objects ----

CEngraveArticulationLink* CEngraveLayerServices::FindArticulation(CTrack* track, const CLocation& at, int voice,
                                                                  CUndoManager* undo, bool create) {
    CTrackMeasureSliceVoice* record = SliceVoice(track, at, voice, undo, create);
    if (!record) return nullptr;
    // An existing articulation is returned as it is, and the measure is not marked: nothing has
    // changed yet.
    if (auto* found = dynamic_cast<CEngraveArticulation*>(record->GetArticulation())) return found;
    if (!create) return nullptr;
    auto* made = new CEngraveArticulation(undo, record);
    // A new articulation can alter how the measure is drawn, so its measure is marked at once,
    // before the caller fills it in.
    track->MarkMeasuresDirty(int(at.m_measure), int(at.m_measure));
    return made;
}

CEngraveTextLink* CEngraveLayerServices::FindTextCell(CTrack* track, const CLocation& at, ETextCellKind kind,
                                                      CUndoManager* undo, bool create) {
    RequireTrack(track);
    const int measure = int(at.m_measure);
    // The finders below take the wish to create as 1 or 0.
    const int make = create ? 1 : 0;
    switch (kind) {
    case ETextCellKind::Lyric:
        return FindOrAddEngraveLyricAt(track, measure, at.m_slice, undo, make);
    case ETextCellKind::Tempo:
        return FindOrAddEngraveTempoAt(track, measure, at.m_slice, undo, make);
    case ETextCellKind::Marker:
        return FindOrAddEngraveMarkerAt(track, measure, at.m_slice, undo, make);
    case ETextCellKind::Spelling:
        return FindOrAddEngraveSpellingAt(track, measure, at.m_slice, undo, make);
    case ETextCellKind::ChordName:
        return FindOrAddEngraveChordNameAt(track, measure, at.m_slice, undo, make);
    case ETextCellKind::SoundChange:
        // The sound-change link contains a text link, and that part is what this function returns.
        // The same cell is reached as with a direct call to FindSoundChange.
        return FindSoundChange(track, at, undo, create);
    case ETextCellKind::RehearsalMark:
        return FindRehearsalMark(track, at, undo, create);
    case ETextCellKind::Generic:
        break;
    }
    // A plain text cell has no drawn twin to ask for it.
    KE_INTERNAL_ERROR();
}

CEngraveDynamicLink* CEngraveLayerServices::FindDynamic(CTrack* track, const CLocation& at, CUndoManager* undo,
                                                        bool create) {
    RequireTrack(track);
    return FindOrAddEngraveDynamicMarkAt(track, int(at.m_measure), at.m_slice, undo, create ? 1 : 0);
}

CEngraveTextLink* CEngraveLayerServices::FindRehearsalMark(CTrack* track, const CLocation& at, CUndoManager* undo,
                                                           bool create) {
    RequireTrack(track);
    return FindOrAddEngraveRehearsalMarkAt(track, int(at.m_measure), at.m_slice, undo, create ? 1 : 0);
}

CEngraveStyleMarkLink* CEngraveLayerServices::FindStyleMark(CTrack* track, const CLocation& at, CUndoManager* undo,
                                                            bool create) {
    RequireTrack(track);
    return FindOrAddEngraveBiabStyleAt(track, int(at.m_measure), at.m_slice, undo, create ? 1 : 0);
}

CEngraveSoundChangeLink* CEngraveLayerServices::FindSoundChange(CTrack* track, const CLocation& at, CUndoManager* undo,
                                                                bool create) {
    RequireTrack(track);
    return FindOrAddEngraveInstrumentSoundChangeAt(track, int(at.m_measure), at.m_slice, undo, create ? 1 : 0);
}

CEngraveOrnamentLink* CEngraveLayerServices::FindOrnament(CTrack* track, const CLocation& at) {
    // Grace-note groups are left out: their chords reach the group through
    // the engraving pass, and a group takes no pitch edits for its notes.
    return track ? FindEngraveOrnamentAt(*track, at, false, nullptr) : nullptr;
}

void CEngraveLayerServices::CopyArticulation(CUndoManager* undo, CEngraveArticulationLink* from, CTrack* track,
                                             const CLocation& to, int voice) {
    // A null link fails here too, since the cast of null is null.
    auto* source = dynamic_cast<CEngraveArticulation*>(from);
    if (!source) KE_INTERNAL_ERROR();
    CTrackMeasureSliceVoice* record = SliceVoice(track, to, voice, undo, true);
    if (!record) KE_INTERNAL_ERROR();
    // The target voice keeps a single record: an older one gives way.
    if (auto* old = dynamic_cast<CEngraveArticulation*>(record->GetArticulation())) old->Delete(undo, 1);
    new CEngraveArticulation(undo, *source, record);
    // Just the target's measure is marked, because the source is not changed.
    track->MarkMeasuresDirty(int(to.m_measure), int(to.m_measure));
}

void CEngraveLayerServices::CopyDynamic(CUndoManager* undo, CEngraveDynamicLink* from, CTrack* track,
                                        const CLocation& to) {
    auto* source = dynamic_cast<CEngraveDynamicMark*>(from);
    if (!source) KE_INTERNAL_ERROR();
    CTrackMeasureSlice* slice = RequireTrack(track).FindOrCreateSliceAt(int(to.m_measure), to.m_slice, undo,
                                                                        SliceCreation::MeasureAndSlice);
    if (!slice) KE_INTERNAL_ERROR();
    // A slice keeps one mark: an older one gives way.
    if (CEngraveDynamicMark* old = FindOrAddEngraveDynamicMark(slice, undo, 0)) {
        // Copying a mark onto its own slice must stop here: the next line would delete the source
        // before it could be cloned.
        if (old == source) return;
        old->Delete(undo, 1);
    }
    source->Clone(undo, slice);
}

// ---- slice voices ----

LONG CEngraveLayerServices::GetRestHidden(CTrack* track, const CLocation& at, int voice) {
    // The answer -1 means that nothing is stored for this place, which callers can tell apart from
    // a stored 0 for a visible rest.
    if (!track || !IsVoice(voice)) return -1;
    CTrackMeasureSliceVoice* record = SliceVoice(track, at, voice, nullptr, false);
    return record ? record->GetHiddenRest() : -1;
}

// The slice voice records itself with the song's undo manager; the caller's
// only serves to make the slice.
void CEngraveLayerServices::SetRestHidden(CUndoManager* undo, CTrack* track, const CLocation& at, int voice,
                                          bool hidden) {
    // The record is made whichever way the flag goes, so an explicit "not hidden" is stored as
    // well and GetRestHidden then answers 0 instead of -1.
    CTrackMeasureSliceVoice* record = SliceVoice(track, at, voice, undo, true);
    if (!record) KE_INTERNAL_ERROR();
    record->SetHiddenRest(hidden ? 1 : 0);
}

LONG CEngraveLayerServices::GetCollapsedLength(CTrack* track, const CLocation& at, int voice) {
    // Zero stands both for no record and for a stored length of zero; unlike the hidden flag, the
    // two are not told apart.
    if (!track || !IsVoice(voice)) return 0;
    CTrackMeasureSliceVoice* record = SliceVoice(track, at, voice, nullptr, false);
    return record ? record->GetCollapsedTie() : 0;
}

void CEngraveLayerServices::SetCollapsedLength(CUndoManager* undo, CTrack* track, const CLocation& at, int voice,
                                               LONG length) {
    // Stored in a 16-bit word.
    if (length < 0 || length > 0xFFFF) KE_INTERNAL_ERROR();
    // A length of zero creates nothing. Clearing a place that has no record therefore does
    // nothing, while a length of 480 makes the slice and the record if they are missing.
    CTrackMeasureSliceVoice* record = SliceVoice(track, at, voice, undo, length != 0);
    if (record) record->SetCollapsedTie(int(length));
}

// ---- user beaming ----

void CEngraveLayerServices::SetBeamGroup(CUndoManager* undo, CTrack* track, const CLocation& at, int voice,
                                         CTrack* endTrack, const CLocation& end, int endVoice, int kind) {
    // Another range test that relies on the order of its constants, here from kBeamGroupJoin to
    // kBeamGroupSecondaryChange.
    if (kind < kBeamGroupJoin || kind > kBeamGroupSecondaryChange) KE_INTERNAL_ERROR();
    const int measure = int(at.m_measure);
    // Looks without creating first, since a group already there is changed in kind or count and
    // keeps its start and end; the end arguments are then not used.
    if (CEngraveBeamGroup* group = FindBeamGroup(&RequireTrack(track), measure, at.m_slice, voice, undo, 0)) {
        // Asking for a secondary change where one exists raises its count instead of setting the
        // kind again. Two such calls on an empty place create the group and then increment it
        // once; on a join group the first call just changes the kind.
        if (kind == kBeamGroupSecondaryChange && group->GetKind() == kBeamGroupSecondaryChange)
            group->IncrementCount(undo);
        else
            group->SetKind(undo, kind);
        return;
    }
    // The track can be passed on unchecked, because the lookup above has already required it.
    CEngraveBeamGroup* group = FindBeamGroup(track, measure, at.m_slice, voice, undo, 1);
    if (!group) KE_INTERNAL_ERROR();
    group->SetKind(undo, kind);
    group->SetStart({track, measure, at.m_slice, voice});
    // The end has its own track and voice, so a group may run from one staff to another.
    group->SetEnd({endTrack, int(end.m_measure), end.m_slice, endVoice});
}

void CEngraveLayerServices::DeleteBeamGroup(CUndoManager* undo, CTrack* track, const CLocation& at, int voice) {
    // Where no group starts there is nothing to delete, and the call ends without an error.
    if (CEngraveBeamGroup* group = FindBeamGroup(&RequireTrack(track), int(at.m_measure), at.m_slice, voice, undo, 0))
        group->Delete(undo, 1);
}

// ---- ties ----

void CEngraveLayerServices::SetTieArc(CUndoManager* undo, CTrack* track, const CLocation& at, int pitch, ETieArc arc) {
    // Default is not stored as a direction. It means taking away the stored one, and for that
    // neither a slice nor a tie record is created.
    const bool clear = arc == ETieArc::Default;
    // The record sits at the tied-to note, whose slice exists.
    CTrackMeasureSlice* slice = RequireTrack(track).FindOrCreateSliceAt(
        int(at.m_measure), at.m_slice, undo, clear ? SliceCreation::None : SliceCreation::MeasureAndSlice);
    CEngraveTie* tie = slice ? FindOrAddEngraveTie(slice, undo, clear ? 0 : 1) : nullptr;
    // When clearing, a missing record means the arc is already at its default. The measure is not
    // marked, as nothing changed.
    if (!tie) return;
    if (clear)
        tie->ClearDirection(undo, pitch, 0);
    else
        tie->SetDirection(undo, pitch, arc == ETieArc::Up ? 1 : 0);
    track->MarkMeasuresDirty(int(at.m_measure), int(at.m_measure));
}

ETieArc CEngraveLayerServices::GetTieArc(CTrack* track, const CLocation& at, int pitch) {
    if (!track) return ETieArc::Default;
    CTrackMeasureSlice* slice = track->FindOrCreateSliceAt(int(at.m_measure), at.m_slice, nullptr, SliceCreation::None);
    CEngraveTie* tie = slice ? FindOrAddEngraveTie(slice, nullptr, 0) : nullptr;
    int up = 0;
    // Three answers come from two tests: no record or no direction for this pitch gives Default,
    // and just a stored direction lets the up flag decide.
    if (!tie || !tie->GetDirection(pitch, up)) return ETieArc::Default;
    return up ? ETieArc::Up : ETieArc::Down;
}

// ---- notes and rests ----

CEngraveNoteLink* CEngraveLayerServices::AddNote(CUndoManager*, CTrack* track, const CNewNoteValues& values) {
    CTrack& t = RequireTrack(track);
    SNewNote note;
    note.start = values.location;
    note.length = values.length;
    // The zone already at this place supplies the tuplet's start and length, but the requested
    // number replaces its member count. If no tuplet is there, those two keep their initial values
    // and only the count is set. With a number of 0 the note carries no tuplet data, even inside a
    // tuplet zone.
    if (values.tupletNumber > 0) {
        note.tuplet = TupletAt(t, values.location, values.voice);
        note.tuplet.memberCount = int(values.tupletNumber);
    }
    note.voice = values.voice;
    note.pitch = values.pitch;
    note.velocity = values.velocity;
    note.releaseVelocity = values.releaseVelocity;
    note.attack = values.attack;
    note.release = values.release;
    return CTrackNoteEditing::AddNote(t, note);
}

void CEngraveLayerServices::AddRest(CUndoManager* undo, CTrack* track, const CLocation& start, const CLocation& end,
                                    LONG tupletNumber, int voice) {
    CTrack& t = RequireTrack(track);
    CConductor* conductor = t.GetConductor();
    // An end before the start is an error, while equal locations pass and give a length of 0.
    if (!conductor || !IsVoice(voice) || end < start) KE_INTERNAL_ERROR();
    // Both ends go through the conductor, so the length is right across measure borders: an end at
    // tick 2400 and a start at 1920 give 480.
    const LONG length = conductor->GetTickOfLocation(end) - conductor->GetTickOfLocation(start);
    // The voice is emptied over the range before the rest goes in; otherwise the rest would meet
    // the notes it is meant to replace.
    CTrackNoteEditing::ClearVoiceRange(undo, t, start, end, voice);
    TupletMemberSpec spec;
    // Here the tuplet zone is exactly the span of the rest, unlike AddNote, which looks up the
    // zone around the note.
    if (tupletNumber > 0) {
        spec.memberCount = int(tupletNumber);
        spec.zoneStart = start;
        spec.zoneLength = length;
    }
    // A rest does not sound, so the pitch can be an extreme of the MIDI range: the top for the
    // upper voice, the bottom for the others.
    const int pitch = voice == kVoiceUpper ? 127 : 0;
    // Any code other than 0 is a failure and is raised as an error, so the measures below are
    // marked only after the rest is in.
    if (const int code = CTrackNoteEditing::AddTupletMember(undo, t, start, end, voice, pitch, length, spec, true))
        RaiseEngineError(code, nullptr, nullptr);
    t.MarkMeasuresDirty(int(start.m_measure), int(end.m_measure));
}

LONG CEngraveLayerServices::GetTupletNumberAt(CTrack* track, const CLocation& at, int voice) {
    return track ? TupletAt(*track, at, voice).memberCount : 0;
}

LONG CEngraveLayerServices::GetPerformedLength(CTrack* track, LONG writtenLength) {
    CSong* song = track ? track->GetSong() : nullptr;
    CNoteDurationAdjustmentTable* table = song ? song->GetNoteDurationTable() : nullptr;
    // Lengths of zero or less are returned unchanged, which also keeps them away from the one-tick
    // minimum below. Without a song or a table, the written length is the performed one.
    if (!table || writtenLength <= 0) return writtenLength;
    // At least one tick sounds, as when the table is applied to a note.
    return std::max<LONG>(1, writtenLength + table->GetOffset(writtenLength));
}

// ---- conductor, free and page texts ----

CEngraveBarlineLink* CEngraveLayerServices::FindEndBarline(CSong* song, LONG measure, CUndoManager* undo, bool create) {
    CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!conductor || measure < 0) return nullptr;
    // With create the conductor may add the measure, and the result needs a cast to the
    // conductor's own measure class. Without it, the measure is merely looked up and may be null.
    CConductorMeasure* record = create ? dynamic_cast<CConductorMeasure*>(
                                             conductor->GetMeasure(int(measure), undo, CreateMissing::Yes))
                                       : conductor->GetMeasureAt(int(measure));
    CEngraveBarline* barline = record ? record->GetOrAddEngraveBarline(undo,
                                                                       create ? CreateMissing::Yes : CreateMissing::No)
                                      : nullptr;
    // A missing barline is an error only for a caller who asked for one to be made; a lookup
    // passes the null on.
    if (create && !barline) KE_INTERNAL_ERROR();
    return CEngravedBarlineLink::For(barline);
}

CEngraveFreeTextLink* CEngraveLayerServices::AddFreeText(CUndoManager* undo, CTrack* track, const CLocation& at,
                                                         bool symbol) {
    // The measure is created if need be, because a free text hangs on the measure itself and needs
    // no slice of its own.
    CTrackMeasure* measure = RequireTrack(track).GetMeasure(int(at.m_measure), undo, CreateMissing::Yes);
    if (!measure) return nullptr;
    auto* text = new CEngraveFreeText(undo, measure, at.m_slice);
    if (symbol) text->MarkAsSymbol(undo);
    return text;
}

CEngravePageTextLink* CEngraveLayerServices::AddPageText(CUndoManager* undo, CSong* song, bool fromTop, bool fromLeft,
                                                         LONG x, LONG y) {
    if (!song) KE_INTERNAL_ERROR();
    // Asks for the list to be made if the song has none yet. GetPageTexts passes false instead, so
    // that reading leaves the song as it was.
    CEngravePageTextList* list = CEngravePageTextList::GetOrAdd(undo, *song, true);
    if (!list) KE_INTERNAL_ERROR();
    auto* text = new CEngravePageText(undo, list);
    text->SetPosition(undo, fromTop, fromLeft, x, y);
    // A text made from a page keeps these further options.
    text->SetExtraOptions(undo, 1, 0);
    text->SetThirdExtraOption(undo, 0);
    return text;
}

std::vector<CEngravePageTextLink*> CEngraveLayerServices::GetPageTexts(CSong* song) {
    std::vector<CEngravePageTextLink*> texts;
    CEngravePageTextList* list = song ? CEngravePageTextList::GetOrAdd(nullptr, *song, false) : nullptr;
    if (!list) return texts;
    // GetNext returns the text at the position and moves the position on, and the loop ends when
    // that becomes null. An empty list starts with null and yields no texts.
    for (POSITION pos = list->GetHeadPosition(); pos;) texts.push_back(list->GetNext(pos));
    return texts;
}

std::vector<CEngraveSpanningLink*> CEngraveLayerServices::GetSpanningObjects(CTrack* track, LONG measure) {
    return CEngraveSpanningObject::LinksStartingIn(track, int(measure));
}

CEngraveSpanningLink* CEngraveLayerServices::FindSpanReachingInto(CTrack* track, LONG measure, ESpanKind kind) {
    return CEngraveSpanningObject::LinkReachingInto(track, int(measure), kind);
}

CEngraveSlurLink* CEngraveLayerServices::AddSlur(CUndoManager* undo, CTrack* track, const CLocation& at,
                                                 LONG startXOffset, LONG startYOffset) {
    CEngraveSlur* slur = CEngraveSlur::Add(undo, track, int(at.m_measure), at.m_slice, int(startYOffset));
    if (!slur) return nullptr;
    // The end gets the same height as the start, so a new slur begins level until the user moves
    // an end.
    slur->SetEndY(undo, int(startYOffset));
    // The qualified name calls the base class's setter directly, whatever the slur class itself
    // declares under that name.
    slur->CEngraveSpanningObject::SetStartXOffset(undo, int(startXOffset));
    return slur;
}

CEngraveSpanningLink* CEngraveLayerServices::AddSpan(CUndoManager* undo, CTrack* track, const CLocation& at,
                                                     ESpanKind kind, LONG startYOffset) {
    const int measure = int(at.m_measure);
    const int y = int(startYOffset);
    switch (kind) {
    case ESpanKind::Slur:
        // No end height is set on this path, in contrast to AddSlur, and the start's x offset is
        // not touched.
        return CEngraveSlur::Add(undo, track, measure, at.m_slice, y);
    case ESpanKind::Crescendo:
        return CEngraveCrescendo::Add(undo, track, measure, at.m_slice, y);
    case ESpanKind::Octave:
        return CEngraveOctave::Add(undo, track, measure, at.m_slice, y);
    case ESpanKind::Shape:
        return CEngraveShape::Add(undo, track, measure, at.m_slice, y);
    case ESpanKind::Pedal: {
        // The measure must already exist, since it is looked up without creating. A missing track
        // or measure gives null rather than an error.
        CTrackMeasure* owner = track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr;
        if (!owner) return nullptr;
        // One pedal mark per start: a second one there would never be drawn.
        if (CEngravePedal::FindOrAdd(undo, owner, at.m_slice, false)) KE_INTERNAL_ERROR();
        return new CEngravePedal(undo, owner, at.m_slice, y);
    }
    }
    // A kind without a case ends here with null, where FindTextCell would raise an error.
    return nullptr;
}

}  // namespace KE
