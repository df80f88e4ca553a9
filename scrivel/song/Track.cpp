/*
 * Holds the settings of one staff together with its two bodies of content, the stream of played
 * events and the array of written measures, and carries out the edits and searches that touch
 * them. Setters call PrepareModify before they assign, so that the state saved for undo is the old
 * one. Song and conductor are reached through the track list, and many methods fall back to a
 * plain default when there is none. Edits that change the notation mark measures dirty, while the
 * walks at the end cross measure borders to find slices, zones and note attacks.
 */
#include "scrivel/song/Track.h"

#include <algorithm>
#include <map>

#include "platform/core/Archive.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventEngraving.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackPosition.h"

namespace KE {

IMPLEMENT_SERIAL(CTrack, CObject, VERSIONABLE_SCHEMA | 600)

namespace {

// Given with a count of 0 when SetDrumSettings takes the key signature off a drum staff.
constexpr int kKeyKindNone = 16;

// Controller numbers of the MIDI standard.
constexpr int kControllerVolume = 7;
constexpr int kControllerPan = 10;
// Initial controllers are looked for within the first measures (16 quarters).
constexpr std::int32_t kInitialControllerWindow = 7680;

}  // namespace

// Programs are counted from 0, as MIDI sends them. The transposition is sounding pitch minus
// written pitch in semitones: the trumpet, 56, has -2, so a written D sounds as C. A program not
// listed gets no transposition and leaves the clef to be chosen automatically.
SProgramDefaults GetProgramDefaults(int program) {
    switch (program) {
    case 8:
    case 10:
    case 13:
    case 15:
    case 74:
        return {0, kClefTreble8va};
    case 21:
    case 22:
    case 23:
    case 40:
    case 68:
    case 73:
    case 75:
        return {0, kClefTreble};
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
        return {-12, kClefTreble};
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 43:
        return {-12, kClefBass};
    case 41:
        return {0, kClefAlto};
    case 42:
    case 47:
    case 57:
    case 58:
    case 70:
        return {0, kClefBass};
    case 56:
    case 59:
    case 61:
    case 62:
    case 63:
    case 71:
        return {-2, kClefTreble};
    case 60:
    case 69:
        return {-7, kClefTreble};
    case 64:
        return {3, kClefTreble};
    case 65:
        return {-9, kClefTreble};
    case 66:
        return {-14, kClefTreble};
    case 67:
        return {-21, kClefTreble};
    case 72:
        return {12, kClefTreble};
    default:
        return {0, kClefAuto};
    }
}

// ---- construction ----

CTrack::CTrack() : CUndoObj() {}

// The list is set before the contents are made, so that GetSong and GetConductor already answer
// while the stream, the measures and the first controllers are built.
CTrack::CTrack(CUndoManager* undo, CTrackList* list, bool initialControllers) : CUndoObj(undo) {
    m_pTrackList = list;
    CTrack::CreateContents(undo, /*newStream=*/true, /*newMeasures=*/true);
    if (initialControllers) CreateInitialControllers(undo);
}

// A track already released leaves its contents alone. Otherwise they are deleted without undo, and
// the call is qualified because a destructor can no longer reach an override in a derived class.
CTrack::~CTrack() {
    if (!IsReleased()) CTrack::OnDelete(nullptr);
}

// Deletes the contents in a fixed order: grace-note groups, written measures, then events. A
// second call finds both pointers null and returns at once, so the destructor may follow an
// earlier delete.
void CTrack::OnDelete(CUndoManager* undo) {
    if (!m_pEventStream && !m_pMeasures) return;
    // Grace-note groups go first: they may hang on notes of a neighbouring measure.
    for (int i = 0; i < GetMeasureCount(); ++i) {
        CTrackMeasure* measure = GetHeldMeasure(i);
        if (!measure) continue;
        for (CTrackMeasureSlice* slice = measure->GetFirstSlice(); slice; slice = slice->GetNext())
            if (CTrackMeasureOrnament* group = slice->FindGraceNoteGroup()) group->Delete(undo, 1);
    }
    // The conductor's staff brackets that name this track belong to the
    // engraved layer and are dropped with it.
    CEventStream* stream = m_pEventStream;
    CTrackMeasureArray* measures = m_pMeasures;
    // The written notes go before the events: a note's last piece takes its
    // played note with it, and no piece is left pointing at a freed event.
    if (measures) measures->DeleteUndoable(undo);
    if (stream) stream->DeleteUndoable(undo);
    // Must come before the two pointers are cleared, since it has to see the track as it was.
    PrepareModify(undo);
    m_pEventStream = nullptr;
    m_pMeasures = nullptr;
}

// Replaces the stream, the measures or both. An old one is deleted through undo before its
// successor takes its place, and the part not asked for stays as it is.
void CTrack::CreateContents(CUndoManager* undo, bool newStream, bool newMeasures) {
    PrepareModify(undo);
    if (newStream) {
        if (m_pEventStream) m_pEventStream->DeleteUndoable(undo);
        m_pEventStream = new CEventStream(undo, this);
    }
    if (newMeasures) {
        if (m_pMeasures) m_pMeasures->DeleteUndoable(undo);
        m_pMeasures = new CTrackMeasureArray(undo, this);
    }
}

// Null asks for the first event, so a walk can start with null and pass each result back in until
// null returns.
CMidiEvent* CTrack::GetNextEvent(CMidiEvent* event) const {
    if (event) return event->GetNext();
    return m_pEventStream ? m_pEventStream->GetHead() : nullptr;
}

// With CreateMissing::Yes the array may make the measure, which is why this method takes an undo
// manager and is not const. Queries pass CreateMissing::No and a null manager.
CTrackMeasure* CTrack::GetMeasure(int index, CUndoManager* undo, CreateMissing create) {
    if (!m_pMeasures) return nullptr;
    return m_pMeasures->GetMeasure(index, undo, create);
}

CSong* CTrack::GetSong() const { return m_pTrackList ? m_pTrackList->GetSong() : nullptr; }

CConductor* CTrack::GetConductor() const { return m_pTrackList ? m_pTrackList->GetConductor() : nullptr; }

int CTrack::GetMeasureCount() const { return m_pMeasures ? m_pMeasures->GetSize() : 0; }

// Null stands both for an index outside the array and for a measure the array holds no object for.
// Callers that must tell these apart use heldMeasure.
CTrackMeasure* CTrack::GetHeldMeasure(int index) const {
    if (!m_pMeasures || index < 0 || index >= m_pMeasures->GetSize()) return nullptr;
    return m_pMeasures->GetHeldMeasure(index);
}

// Sets kept for a measure that is there but held only as a blank state. The slice walks need this:
// a blank measure is passed over, while in GetNextSlice and FindSliceBefore a missing one ends the
// walk.
CTrackMeasure* CTrack::heldMeasure(int index, bool& kept) const {
    kept = false;
    return m_pMeasures ? m_pMeasures->GetHeldMeasure(index, kept) : nullptr;
}

// Only grows the track. With 3 measures and n = 5 it asks for indexes 3 and 4; with n = 2 it does
// nothing.
void CTrack::EnsureMeasureCount(CUndoManager* undo, int n) {
    for (int i = GetMeasureCount(); i < n; ++i) GetMeasure(i, undo, CreateMissing::Yes);
}

// ---- stored form ----

// The current form of the base pass. The song file's passes and the version
// gates of older files belong to the song file reader and writer.
// The base pass 600 and pass 614; the track has nothing in the other passes.
// Reading follows the song file's version gates back to version 209.
void CTrack::Serialize(CArchive& ar) {
    CIncrementalSection& passes = GetIncrementalArchiveContext(ar);
    const WORD pass = passes.GetCurrentPass();
    // This pass carries only the accompaniment number and tag. A file without the pass gives
    // number 0 and leaves the tag untouched.
    if (pass == 614) {
        if (ar.IsStoring()) {
            ar << std::int16_t(m_nAccompanimentPart);
            ar.WriteString(m_strAccompanimentTag);
        } else if (passes.FileHasCurrentPass()) {
            m_nAccompanimentPart = ar.ReadShort();
            m_strAccompanimentTag = ar.ReadString();
        } else {
            m_nAccompanimentPart = 0;
        }
        return;
    }
    if (pass != 600) return;
    // The order and width of these writes are the file format. The reading half below takes the
    // fields in the same order, so a change on one side needs its match on the other, behind a
    // version gate.
    if (ar.IsStoring()) {
        ar << BYTE(m_bMuted) << BYTE(m_bHideWhenEmpty);
        ar.WriteString(m_strOutputDevice);
        ar << std::int16_t(m_nBank) << std::int16_t(m_nProgram) << std::int16_t(m_nTransposition);
        ar.WriteString(m_strName);
        ar.WriteString(m_strShortName);
        ar.WriteString(m_strInstrument);
        ar << BYTE(m_bPlayFlag) << std::int16_t(m_nMidiChannel) << WORD(m_nSecondChannel) << WORD(m_nThirdChannel)
           << std::int16_t(m_nStaffLines);
        ar.WriteObject(m_pEventStream);
        ar.WriteObject(m_pTrackList);
        ar.WriteObject(m_pMeasures);
        ar << BYTE(m_bDrum) << BYTE(m_bKeepPitches) << BYTE(m_drumKey) << WORD(m_nDrumNotehead)
           << BYTE(m_bNoteheadFromDrumMap);
        return;
    }
    // A negative version is read as 600, so every field of the current form is expected and the
    // bytes found only in older ranges are not.
    const int v = passes.GetFileVersion() < 0 ? 600 : passes.GetFileVersion();
    // Reading over existing contents would lose the stream or measures already held, so a track
    // that turns up twice is refused.
    if (m_pEventStream || m_pMeasures) ar.Fail(CArchiveException::badFormat, "damaged song: a track read twice");
    m_bMuted = v >= 209 ? ar.ReadByte() : 0;
    // Only versions 431 to 456 hold this byte. It has to be taken there even if nothing needs it,
    // or all later fields would be read one byte off.
    if (v >= 431 && v <= 456) m_nOldHiddenFlag = ar.ReadByte();
    // Files before version 402 do not store the flag and get it switched on.
    m_bHideWhenEmpty = v >= 402 ? ar.ReadByte() : 1;
    m_strOutputDevice = ar.ReadString();
    m_nBank = ar.ReadShort();
    m_nProgram = ar.ReadShort();
    m_nTransposition = ar.ReadShort();
    m_strName = ar.ReadString();
    m_strShortName = ar.ReadString();
    m_strInstrument = v >= 504 ? ar.ReadString() : std::string();
    m_bPlayFlag = ar.ReadByte();
    m_nMidiChannel = ar.ReadShort();
    if (v >= 502) {
        m_nSecondChannel = ar.ReadWord();
        m_nThirdChannel = ar.ReadWord();
    } else {
        m_nSecondChannel = m_nThirdChannel = kAutoMidiChannel;
    }
    m_nStaffLines = ar.ReadShort();
    m_pEventStream = ar.ReadObjectAs<CEventStream>();
    m_pTrackList = ar.ReadObjectAs<CTrackList>();
    // The conductor's measures are conductor measures, a track's are not.
    CObject* measures = ar.ReadObject(RUNTIME_CLASS(CTrackMeasureArray));
    if (measures && measures->IsKindOf(RUNTIME_CLASS(CConductorMeasureArray)) != bool(IsConductor()))
        ar.Fail(CArchiveException::badClass, "damaged song: measures of the wrong kind for a track");
    m_pMeasures = static_cast<CTrackMeasureArray*>(measures);
    // The array names its track; one that names none is this track's.
    if (m_pMeasures && !m_pMeasures->GetTrack()) m_pMeasures->SetTrack(this);
    // Before version 422 the drum channel alone made a drum track, so the flag is worked out from
    // the channel read above.
    if (v >= 422)
        m_bDrum = ar.ReadByte();
    else
        m_bDrum = m_nMidiChannel == kDrumChannel ? 1 : 0;
    m_bKeepPitches = v >= 503 ? ar.ReadByte() : 0;
    m_drumKey = 60;
    if (v >= 454) {
        const BYTE key = ar.ReadByte();
        m_drumKey = key > 127 ? 60 : key;  // the stored "none" reads back as middle C
    }
    if (v >= 455) {
        m_nDrumNotehead = ar.ReadWord();
        m_bNoteheadFromDrumMap = ar.ReadByte();
    } else {
        m_nDrumNotehead = kDefaultDrumNotehead;
        m_bNoteheadFromDrumMap = 1;
    }
    // Versions 480 to 484 have one more byte here. It is passed over to keep the reading position
    // right for what follows.
    if (v >= 480 && v <= 484) ar.Skip(1);
    // Older files store only the written key of each measure.
    if (v < 499 && m_pMeasures) {
        for (int i = 0; i < m_pMeasures->GetSize(); ++i) {
            CTrackMeasure* measure = m_pMeasures->GetAt(i);
            if (!measure) continue;
            CKeySigDef sounding = measure->GetWrittenKey();
            sounding.Transpose(-m_nTransposition);
            measure->SetKeySignature(nullptr, sounding.m_count, sounding.m_kind, /*givenIsWritten=*/false);
        }
    }
}

// ---- settings ----

void CTrack::SetName(CUndoManager* undo, const char* name, bool renamePart) {
    // The text is copied first, and null becomes an empty name. The copy also keeps the new name
    // intact if the caller passed a pointer into the old one.
    std::string text = name ? name : "";
    if (renamePart) {
        // The part is looked up by the track's old name, so this has to happen before m_strName is
        // overwritten.
        CSong* song = GetSong();
        CListStaffArrangement* parts = song ? song->GetPartList() : nullptr;
        if (parts)
            if (CStaffArrangement* part = parts->FindPartByName(m_strName)) part->SetName(undo, text, /*unique=*/false);
    }
    PrepareModify(undo);
    m_strName = text;
}

void CTrack::SetShortName(CUndoManager* undo, const std::string& name) {
    PrepareModify(undo);
    m_strShortName = name;
}

void CTrack::SetInstrumentName(CUndoManager* undo, const std::string& text) {
    PrepareModify(undo);
    m_strInstrument = text;
}

void CTrack::SetStaffLineCount(CUndoManager* undo, int count) {
    PrepareModify(undo);
    m_nStaffLines = count;
}

void CTrack::SetMidiChannel(CUndoManager* undo, int channel) {
    PrepareModify(undo);
    m_nMidiChannel = channel;
}

void CTrack::SetSecondChannels(CUndoManager* undo, int second, int third) {
    PrepareModify(undo);
    m_nSecondChannel = second;
    m_nThirdChannel = third;
}

void CTrack::SetOutputDeviceName(CUndoManager* undo, const std::string& name) {
    PrepareModify(undo);
    m_strOutputDevice = name;
}

void CTrack::SetMuted(CUndoManager* undo, bool flag) {
    // Muting also tells the song that its staves changed, which the neighbouring flag setters do
    // not do.
    if (CSong* song = GetSong()) song->SetStavesChanged(1);
    PrepareModify(undo);
    m_bMuted = flag;
}

void CTrack::SetPlayFlag(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bPlayFlag = flag;
}

void CTrack::SetHideWhenEmpty(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bHideWhenEmpty = flag;
}

void CTrack::SetTranscriptionClef(CUndoManager* undo, int clef) {
    PrepareModify(undo);
    m_nTranscriptionClef = clef;
}

// Gives what to add to a sounding pitch to get the written one. With a transposition of -2 the
// result is 2, so a sounding 60 is written as 62. The conductor and drum tracks are never shifted.
int CTrack::GetWrittenPitchOffset(bool instrumentPitches) const {
    if (!instrumentPitches || IsConductor() || IsDrumTrack()) return 0;
    return -m_nTransposition;
}

void CTrack::SetTransposition(CUndoManager* undo, int semitones) {
    if (semitones == m_nTransposition) return;
    PrepareModify(undo);
    int old = m_nTransposition;
    m_nTransposition = semitones;
    // A change by whole octaves leaves the key names as they are, so the measures are left alone:
    // 0 to -12 differs by 12 and skips the loop, 0 to -2 differs by 2 and runs it.
    if ((old - semitones) % 12 != 0) {
        // Every measure keeps its sounding key; its written key follows the
        // new transposition (sounding = written + t).
        for (int i = 0; i < GetMeasureCount(); ++i) {
            CTrackMeasure* measure = GetMeasure(i, nullptr, CreateMissing::No);
            if (!measure) continue;
            CKeySigDef written = measure->GetSoundingKey();
            // For a sounding C major and a new transposition of -2 the key moves up 2, which gives
            // D major as the written key.
            written.Transpose(-semitones);
            measure->SetKeySignature(undo, written.m_count, written.m_kind, /*givenIsWritten=*/true);
        }
    }
    // The notes move on the staff even when the keys stay, so everything is marked, in this track
    // and in the song.
    MarkAllMeasuresDirty();
    if (CSong* song = GetSong()) song->MarkAllMeasuresDirty(/*dirty=*/true);
}

// Moves the sounding pitches and the keys of measures first to last, both included. A note belongs
// to the measure its first piece starts in, so one held into the range from before keeps its
// pitch, and one held out of it changes as a whole.
void CTrack::TransposeMeasures(CUndoManager* undo, int semitones, int first, int last) {
    if (!IsConductor() && m_pEventStream) {
        for (CMidiEvent* e = m_pEventStream->GetHead(); e; e = e->GetNext()) {
            if (!e->IsNoteOn()) continue;
            auto* on = static_cast<CEventNoteOn*>(e);
            CEventEngraving* piece = on->GetEngraveNote();
            // A played note without a written piece has no measure to be judged by and is left as
            // it is.
            if (!piece) continue;
            int m = piece->GetStartMeasureIndex();
            if (m < first || m > last) continue;
            on->SetPitch(undo, on->GetPitch() + semitones);
            // A note held past the range changes the measures it is held into
            // too: they are engraved and checked again, so that a clash with a
            // note of its new pitch there refuses the edit.
            for (CEventEngraving* p = piece; p; p = p->GetNextPiece()) {
                auto* note = dynamic_cast<CTrackMeasureNote*>(p->GetPieceObject());
                CTrackMeasureSlice* slice = note ? note->GetSlice() : nullptr;
                if (CTrackMeasure* held = slice ? slice->GetTrackMeasure() : nullptr) {
                    held->MarkDirty();
                    held->RequestEntryCheck();
                }
            }
        }
    }
    for (int i = first; i <= last && i < GetMeasureCount(); ++i) {
        CTrackMeasure* measure = GetMeasure(i, nullptr, CreateMissing::No);
        if (!measure) continue;
        // The old key is kept beside the new one, because the comparison below decides whether the
        // first measure has to show a key change.
        CKeySigDef old = measure->GetSoundingKey();
        CKeySigDef key = old;
        key.Transpose(semitones);
        measure->SetKeySignature(undo, key.m_count, key.m_kind, /*givenIsWritten=*/false);
        // The kind is compared only when there are accidentals: with a count of 0 on both sides,
        // kinds that differ are no change.
        if (i == first && (key.m_count != old.m_count || (key.m_count != 0 && key.m_kind != old.m_kind)))
            measure->SetKeyChangeFlag(undo, true);
        measure->MarkOrnamentsStale(true);
    }
    // The measure after the range keeps its key but now follows a different one, so it is flagged
    // as a key change and marked dirty together with the range.
    if (CTrackMeasure* after = GetMeasure(last + 1, nullptr, CreateMissing::No)) after->SetKeyChangeFlag(undo, true);
    MarkMeasuresDirty(first, last + 1);
}

// Assigns the transposition directly. Unlike SetTransposition it neither rewrites the written keys
// nor marks measures dirty.
void CTrack::ApplyProgramDefaults(CUndoManager* undo, bool alsoClefs) {
    SProgramDefaults d = GetProgramDefaults(m_nProgram);
    PrepareModify(undo);
    m_nTransposition = d.transposition;
    if (alsoClefs) {
        m_nTranscriptionClef = d.clef;
        SetClefForMeasures(undo, 0, GetMeasureCount(), d.clef);
    }
}

// Takes both ends as included and cuts them to the measures there are, so ApplyProgramDefaults can
// pass the measure count as last. Measures missing inside the range are created to hold the clef.
void CTrack::SetClefForMeasures(CUndoManager* undo, int first, int last, int clef) {
    int end = std::min(last, GetMeasureCount() - 1);
    for (int i = std::max(first, 0); i <= end; ++i)
        if (CTrackMeasure* measure = GetMeasure(i, undo, CreateMissing::Yes)) measure->SetClef(undo, clef);
}

void CTrack::SetDrumSettings(CUndoManager* undo, bool drumFlag, int staffLineCount, bool keepPitches, int drumKey) {
    PrepareModify(undo);
    // The drum flag has to be in place before RefreshDrumNotehead runs below, which does nothing
    // for a track that is not a drum track.
    m_bDrum = drumFlag;
    m_bKeepPitches = keepPitches;
    // Keys and clefs are rewritten only when the drum key changes. A call that changes just the
    // line count or the flags leaves them as they are.
    if (BYTE(drumKey) != m_drumKey) {
        m_drumKey = BYTE(drumKey);
        RefreshDrumNotehead(undo);
        int clef = staffLineCount == 1 ? kClefPercussion : kClefBass;
        for (int i = 0; i < GetMeasureCount(); ++i) {
            CTrackMeasure* measure = GetMeasure(i, undo, CreateMissing::Yes);
            if (!measure) continue;
            measure->SetKeySignature(undo, 0, kKeyKindNone, /*givenIsWritten=*/true);
            measure->SetClef(undo, clef);
        }
    }
    SetStaffLineCount(undo, staffLineCount);
    // On a single line there is one place for a note, so unless the pitches are to be kept every
    // note takes the drum key.
    if (staffLineCount == 1 && !keepPitches && m_pEventStream)
        for (CMidiEvent* e = m_pEventStream->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn()) static_cast<CEventNoteOn*>(e)->SetPitch(undo, m_drumKey);
}

void CTrack::InitDrumFlag(CUndoManager* undo) {
    PrepareModify(undo);
    // The conductor never becomes a drum track, whatever its channel.
    m_bDrum = (!IsConductor() && m_nMidiChannel == kDrumChannel) ? 1 : 0;
    m_bKeepPitches = 0;
    m_drumKey = kNoDrumKey;
}

void CTrack::SetNoteheadFromDrumMap(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    // Set before the refresh, which reads it: switching the flag off leaves the current notehead
    // in place, switching it on resets it.
    m_bNoteheadFromDrumMap = flag;
    RefreshDrumNotehead(undo);
    MarkAllMeasuresDirty();
}

void CTrack::SetDrumNotehead(CUndoManager* undo, int symbol) {
    MarkAllMeasuresDirty();
    PrepareModify(undo);
    m_nDrumNotehead = symbol;
}

void CTrack::RefreshDrumNotehead(CUndoManager* undo) {
    if (!m_bDrum || !m_bNoteheadFromDrumMap) return;
    // The device's drum map decides the notehead once output devices are
    // resolved; without a resolved device the standard notehead stays.
    SetDrumNotehead(undo, kDefaultDrumNotehead);
}

void CTrack::SetAccompanimentPartNumber(CUndoManager* undo, int number) {
    PrepareModify(undo);
    m_nAccompanimentPart = number;
}

void CTrack::SetAccompanimentPartTag(CUndoManager* undo, const std::string& tag) {
    PrepareModify(undo);
    m_strAccompanimentTag = tag;
}

// Stores the sound and, with updateEvents, removes sound changes in the stream that only repeat
// it.
void CTrack::SetInstrumentSound(CUndoManager* undo, int bank, int program, bool updateEvents) {
    PrepareModify(undo);
    m_nProgram = program;
    m_nBank = bank;
    if (!updateEvents || !m_pEventStream) return;
    bool noteSeen = false;
    CMidiEvent* e = m_pEventStream->GetHead();
    while (e) {
        // Read before the event can be deleted, as the walk could not go on from a deleted event.
        CMidiEvent* next = e->GetNext();
        if (e->IsNoteOn()) {
            noteSeen = true;
        } else if (auto* sound = DYNAMIC_DOWNCAST(CEventInstrumentSoundChange, e)) {
            if (sound->GetBank() == bank && sound->GetProgram() == program) {
                sound->Delete(undo);
            } else if (noteSeen) {
                // A different sound after the first note is a change within the piece, and later
                // returns to the track's own sound are needed. For program 5 in the same bank, the
                // events 5, note, 5, 12, 5 lose the first two changes and keep 12 and the last 5.
                break;
            }
        }
        e = next;
    }
}

// ---- initial controllers ----

int CTrack::findInitialController(int controller, std::int32_t maxTick, int defaultValue, int* set,
                                  int* constant) const {
    // Looks for the first event of this controller up to and including maxTick. Set tells whether
    // there was one, and constant whether no later event has another value; either pointer may be
    // null. Without an event the default comes back, with set 0 and constant 1.
    int value = defaultValue;
    int found = 0;
    int steady = 1;
    if (m_pEventStream) {
        CMidiEvent* e = m_pEventStream->GetHead();
        for (; e && e->GetTick() <= maxTick; e = e->GetNext()) {
            auto* cc = DYNAMIC_DOWNCAST(CEventControlChange, e);
            if (cc && cc->GetKey() == controller) {
                value = cc->GetValue();
                found = 1;
                break;
            }
        }
        // This search runs to the end of the stream, not just to maxTick, so a change late in the
        // song also clears constant.
        if (found)
            for (e = e->GetNext(); e; e = e->GetNext()) {
                auto* cc = DYNAMIC_DOWNCAST(CEventControlChange, e);
                if (cc && cc->GetKey() == controller && cc->GetValue() != value) {
                    steady = 0;
                    break;
                }
            }
    }
    if (set) *set = found;
    if (constant) *constant = steady;
    return value & 0xFF;
}

// Reports 96 when no volume event lies within the window, so a caller that must tell a default
// from a stored 96 has to ask for set.
int CTrack::GetVolume(int* set, int* constant) const {
    return findInitialController(kControllerVolume, kInitialControllerWindow, 96, set, constant);
}

int CTrack::GetPan(int* set, int* constant) const {
    return findInitialController(kControllerPan, kInitialControllerWindow, 64, set, constant);
}

namespace {

// Sets the first controller of the number at or before maxTick to the value
// and deletes the others there; without one, a new one goes to tick 0.
void setInitialController(CUndoManager* undo, CTrack* track, int controller, std::int32_t maxTick, int value) {
    CEventStream* stream = track->GetEventStream();
    if (!stream) return;
    CEventControlChange* first = nullptr;
    for (CMidiEvent* e = stream->GetHead(); e && e->GetTick() <= maxTick;) {
        // Taken first because the event may be deleted below.
        CMidiEvent* next = e->GetNext();
        auto* cc = DYNAMIC_DOWNCAST(CEventControlChange, e);
        if (cc && cc->GetKey() == controller) {
            if (!first) {
                first = cc;
                cc->SetValue(undo, value);
            } else {
                cc->Delete(undo);
            }
        }
        e = next;
    }
    // Reached when the track has no such controller early enough. The new event goes to the very
    // start, where the next search finds it first.
    if (!first) InsertContinuousEvent(undo, RUNTIME_CLASS(CEventControlChange), controller, stream, 0, value, false);
}

}  // namespace

// Only events at tick 0 are changed, although GetVolume looks further. With a volume of 80 at tick
// 960, setting 100 adds a 100 at tick 0 and keeps the 80 as a later change.
void CTrack::SetVolume(CUndoManager* undo, int value) {
    setInitialController(undo, this, kControllerVolume, 0, value & 0xFF);
}

// Works on the same window as GetPan: a pan event at tick 960 is itself changed, and further ones
// within the window are deleted.
void CTrack::SetPan(CUndoManager* undo, int value) {
    setInitialController(undo, this, kControllerPan, kInitialControllerWindow, value & 0xFF);
}

// Makes sure the controller has a value from tick 0 on, without altering events already there.
void CTrack::createInitialController(CUndoManager* undo, int controller, int defaultValue) {
    if (!m_pEventStream) return;
    CEventControlChange* first = nullptr;
    for (CMidiEvent* e = m_pEventStream->GetHead(); e; e = e->GetNext()) {
        auto* cc = DYNAMIC_DOWNCAST(CEventControlChange, e);
        if (cc && cc->GetKey() == controller) {
            first = cc;
            break;
        }
    }
    if (first && first->GetTick() <= 0) return;
    // The start takes the value of the first later event, so a volume of 80 at tick 480 adds an 80
    // at tick 0. The default is used only when the whole stream has no such event.
    int value = first ? first->GetValue() : defaultValue;
    InsertContinuousEvent(undo, RUNTIME_CLASS(CEventControlChange), controller, m_pEventStream, 0, value, false);
}

void CTrack::CreateInitialPan(CUndoManager* undo) { createInitialController(undo, kControllerPan, 63); }

void CTrack::CreateInitialVolume(CUndoManager* undo, int defaultValue) {
    createInitialController(undo, kControllerVolume, defaultValue);
}

void CTrack::CreateInitialControllers(CUndoManager* undo) {
    CreateInitialPan(undo);
    CreateInitialVolume(undo, 96);
}

// Brings back the start value for volume or pan; other controller numbers are ignored.
void CTrack::RestoreInitialController(CUndoManager* undo, int controller) {
    if (controller == kControllerVolume)
        CreateInitialVolume(undo, 96);
    else if (controller == kControllerPan)
        CreateInitialPan(undo);
}

// ---- copying settings ----

void CTrack::CopyStaffSettings(CUndoManager* undo, const CTrack* source, bool freeChannel) {
    // This also covers CopyTrackSettings, which calls here first and then assigns its own fields
    // without another PrepareModify.
    PrepareModify(undo);
    m_strOutputDevice = source->m_strOutputDevice;
    m_nBank = source->m_nBank;
    m_bDrum = source->m_bDrum;
    if (freeChannel) {
        // A melodic copy never lands on the drum channel.
        int found = 0;
        // The drum flag just copied steers the search, so it has to be assigned before this line.
        // A track that is in no list gets channel 0.
        int channel = m_pTrackList ? m_pTrackList->GetFirstFreeChannel(m_bDrum, &found) : 0;
        m_nMidiChannel = channel;
        m_nSecondChannel = kAutoMidiChannel;
        m_nThirdChannel = kAutoMidiChannel;
    } else {
        m_nMidiChannel = source->m_nMidiChannel;
        m_nSecondChannel = source->m_nSecondChannel;
        m_nThirdChannel = source->m_nThirdChannel;
    }
    m_nProgram = source->m_nProgram;
    m_bKeepPitches = source->m_bKeepPitches;
    m_drumKey = source->m_drumKey;
    m_nDrumNotehead = source->m_nDrumNotehead;
    m_bNoteheadFromDrumMap = source->m_bNoteheadFromDrumMap;
}

void CTrack::CopyTrackSettings(CUndoManager* undo, const CTrack* source, bool keepNames, bool freeChannel) {
    CopyStaffSettings(undo, source, freeChannel);
    // A name is marked as a copy only where it would stand beside its original. Tracks of
    // different songs keep the plain names, whatever keepNames says.
    if (keepNames || source->GetSong() != GetSong()) {
        m_strName = source->m_strName;
        m_strShortName = source->m_strShortName;
    } else {
        m_strName = "Copy of " + source->m_strName;
        m_strShortName = "Copy of " + source->m_strShortName;
    }
    m_strInstrument = source->m_strInstrument;
    m_nStaffLines = source->m_nStaffLines;
    m_bHideWhenEmpty = source->m_bHideWhenEmpty;
    m_nTransposition = source->m_nTransposition;
    m_bPlayFlag = source->m_bPlayFlag;
    m_bMuted = source->m_bMuted;
}

// Takes the undo manager from the song instead of from the caller. The set of fields differs from
// CopyTrackSettings: the transcription clef is copied here, but the output device, bank, mute and
// hide flags are not.
void CTrack::CopyAllSettingsFrom(const CTrack* source) {
    CSong* song = GetSong();
    CUndoManager* undo = song ? song->GetActiveUndoManager() : nullptr;
    PrepareModify(undo);
    m_strName = source->m_strName;
    m_strShortName = source->m_strShortName;
    m_strInstrument = source->m_strInstrument;
    m_nStaffLines = source->m_nStaffLines;
    m_nProgram = source->m_nProgram;
    m_nMidiChannel = source->m_nMidiChannel;
    m_nSecondChannel = source->m_nSecondChannel;
    m_nThirdChannel = source->m_nThirdChannel;
    m_bPlayFlag = source->m_bPlayFlag;
    m_nTranscriptionClef = source->m_nTranscriptionClef;
    m_nTransposition = source->m_nTransposition;
    m_bDrum = source->m_bDrum;
    m_bKeepPitches = source->m_bKeepPitches;
    m_drumKey = source->m_drumKey;
    m_nDrumNotehead = source->m_nDrumNotehead;
    m_bNoteheadFromDrumMap = source->m_bNoteheadFromDrumMap;
}

// A negative last means up to the end of the shorter track: 8 and 5 measures compare indexes 0 to
// 4. A measure missing on either side counts as compatible. The casts only reach the non-const
// GetMeasure, which is told to create nothing.
int CTrack::HasCompatibleMeasures(const CTrack* other, int first, int last) const {
    auto* self = const_cast<CTrack*>(this);
    auto* that = const_cast<CTrack*>(other);
    if (last < 0) last = std::min(GetMeasureCount(), other->GetMeasureCount()) - 1;
    for (int i = std::max(first, 0); i <= last; ++i) {
        CTrackMeasure* a = self->GetMeasure(i, nullptr, CreateMissing::No);
        CTrackMeasure* b = that->GetMeasure(i, nullptr, CreateMissing::No);
        if (a && b && !a->HasSameMeter(b)) return 0;
    }
    return 1;
}

int CTrack::CopyContentsFrom(const CTrack* source) {
    // Both checks come before the first change, so a result of 0 means this track is untouched.
    if (source->GetMeasureCount() == 0 || !HasCompatibleMeasures(source, 0, -1)) return 0;
    CopyAllSettingsFrom(source);
    CSong* song = GetSong();
    CUndoManager* undo = song ? song->GetActiveUndoManager() : nullptr;
    CEventCopyMap copies;
    // The events are copied before the notation because the copy fills the map from old events to
    // new ones. The slices below need it to tie the copied notes to the copied events instead of
    // the source's.
    if (m_pEventStream && source->m_pEventStream)
        m_pEventStream->CopyFrom(undo, source->m_pEventStream, false, &copies);
    std::map<CMidiEvent*, CMidiEvent*> events(copies.begin(), copies.end());
    auto* from = const_cast<CTrack*>(source);
    // The target may be shorter than the source. It is lengthened here, and any measures it has
    // beyond the source's end are not visited.
    EnsureMeasureCount(undo, source->GetMeasureCount());
    for (int i = 0; i < source->GetMeasureCount(); ++i) {
        CTrackMeasure* src = from->GetMeasure(i, nullptr, CreateMissing::No);
        CTrackMeasure* dst = GetMeasure(i, undo, CreateMissing::Yes);
        if (!src || !dst) continue;
        dst->CopyClefFrom(undo, src);
        dst->CopyKeyFrom(undo, src);
        for (CTrackMeasureSlice* slice = src->GetFirstSlice(); slice; slice = slice->GetNext()) {
            CTrackMeasureSlice* target = dst->FindOrCreateSlice(slice->GetValue(), undo, CreateMissing::Yes);
            if (target) target->CopyContentsFrom(undo, slice, nullptr, 0, 0, events, 3, /*skipTied=*/false, -1);
        }
        dst->MarkDirty();
    }
    return 1;
}

// ---- queries ----

int CTrack::CountLyricSlices() const {
    // Lyrics are asked for with CreateMissing::No, so counting adds none.
    int count = 0;
    CTrackSliceIterator it;
    it.Init(const_cast<CTrack*>(this), /*forward=*/true);
    while (CTrackMeasureSlice* slice = it.Next())
        if (slice->FindOrAddEngraveLyric(nullptr, CreateMissing::No)) ++count;
    return count;
}

int CTrack::HasSoundingEvents() const {
    if (m_pEventStream)
        for (CMidiEvent* e = m_pEventStream->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn()) return 1;
    return 0;
}

int CTrack::HasSeveralPitches(int* pitch) const {
    // 200 lies above the highest MIDI pitch, 127, and so marks that no note has been met. It is
    // also what the caller gets in pitch for a track without notes; otherwise pitch gets the first
    // note's, whatever the result.
    int first = 200;
    if (m_pEventStream)
        for (CMidiEvent* e = m_pEventStream->GetHead(); e; e = e->GetNext()) {
            if (!e->IsNoteOn()) continue;
            int p = static_cast<CEventNoteOn*>(e)->GetPitch();
            if (first == 200)
                first = p;
            else if (p != first) {
                if (pitch) *pitch = first;
                return 1;
            }
        }
    if (pitch) *pitch = first;
    return 0;
}

// Gives the mean over the note-on events, cut to a whole number: 90 and 95 give 92. A track
// without notes gives 96, which also avoids a division by zero.
int CTrack::GetAverageVelocity() const {
    std::int64_t sum = 0;
    int count = 0;
    if (m_pEventStream)
        for (CMidiEvent* e = m_pEventStream->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn()) {
                sum += static_cast<CEventNoteOn*>(e)->GetVelocity();
                ++count;
            }
    return count ? int(sum / count) : 96;
}

// The last event in the stream counts as the latest, so this relies on the stream being kept in
// tick order, as do the searches that stop at a tick limit.
std::int32_t CTrack::GetLastEventTick() const {
    return (m_pEventStream && m_pEventStream->GetTail()) ? m_pEventStream->GetTail()->GetTick() : 0;
}

// The end of the last measure is its own index with its full length as the slice, not the start of
// a measure after it. No measures or no conductor gives the start location.
CLocation CTrack::GetEndLocation() const {
    int count = GetMeasureCount();
    CConductor* conductor = GetConductor();
    if (count == 0 || !conductor) return g_locationStart;
    return CLocation(count - 1, conductor->GetMeasureLengthSlice(count - 1));
}

// Looks at the notes of the last measure only. If it has none, the start location is returned,
// even when earlier measures have notes.
CLocation CTrack::GetLastNoteEndLocation() const {
    int count = GetMeasureCount();
    CTrackMeasure* last = count ? const_cast<CTrack*>(this)->GetMeasure(count - 1, nullptr, CreateMissing::No)
                                : nullptr;
    CLocation latest = g_locationStart;
    if (!last) return latest;
    for (CTrackMeasureSlice* slice = last->GetFirstSlice(); slice; slice = slice->GetNext())
        for (CTrackMeasureNote* note = slice->GetFirstNote(); note; note = note->GetNextInSlice())
            if (note->GetEndLocation() > latest) latest = note->GetEndLocation();
    return latest;
}

// Takes the later of the last played event and the end of the last written note, since either can
// reach beyond the other.
std::int32_t CTrack::GetEndTick() const {
    std::int32_t tick = GetLastEventTick();
    if (CConductor* conductor = GetConductor())
        tick = std::max<std::int32_t>(tick, conductor->GetTickOfLocation(GetLastNoteEndLocation()));
    return tick;
}

CLocation CTrack::GetEndTickLocation() const {
    CConductor* conductor = GetConductor();
    return conductor ? conductor->GetLocationOfTick(GetEndTick()) : g_locationStart;
}

// The last matching event at or before the location wins, and the default for the controller type
// holds when there is none. Without a conductor the location cannot be turned into a tick and the
// limit is 0.
int CTrack::FindControllerValueAt(const CLocation& location, const CRuntimeClass* cls, int number) {
    int value = GetContinuousEventTypeInfo(cls, number, GetSong()).defaultValue;
    CMidiEvent* found = nullptr;
    CConductor* conductor = GetConductor();
    std::int32_t limit = conductor ? conductor->GetTickOfLocation(location) : 0;
    if (m_pEventStream)
        for (CMidiEvent* e = m_pEventStream->GetHead(); e && e->GetTick() <= limit; e = e->GetNext()) {
            auto* c = DYNAMIC_DOWNCAST(CEventContinuous, e);
            if (c && e->IsKindOf(cls) && c->GetKey() == number) {
                found = e;
                value = c->GetValue();
            }
        }
    // The event and value found are also left in the track. The event pointer is null when the
    // value is only the default.
    m_pCachedController = found;
    m_nCachedControllerValue = value;
    return value;
}

// Deletes the matching events with ticks from first to last, both included, except the one named
// in excepted. Value receives that of the last event deleted and is left alone when none is.
int CTrack::RemoveMatchingEvents(CUndoManager* undo, const CRuntimeClass* cls, int number, std::int32_t first,
                                 std::int32_t last, int* value, CMidiEvent* excepted, CMidiEvent* startHint) {
    if (!m_pEventStream) return 0;
    // The hint spares a walk from the head of the stream. From it the search steps back until it
    // stands before the range or at the head, so that no event in the range is missed.
    CMidiEvent* e = startHint;
    while (e && e->GetPrev() && e->GetTick() >= first) e = e->GetPrev();
    if (!e) e = m_pEventStream->GetHead();
    int deleted = 0;
    while (e && e->GetTick() <= last) {
        CMidiEvent* next = e->GetNext();
        auto* c = DYNAMIC_DOWNCAST(CEventContinuous, e);
        if (e != excepted && e->GetTick() >= first && c && e->IsKindOf(cls) && c->GetKey() == number) {
            if (value) *value = c->GetValue();
            e->Delete(undo);
            deleted = 1;
        }
        e = next;
    }
    return deleted;
}

CEventNoteOn* CTrack::CreateNoteOnOffEvents(CUndoManager* undo, std::int32_t tick, int pitch, int velocity,
                                            std::int32_t releaseTick, int releaseVelocity) {
    // The note-on has to exist first, because the note-off is built on it. Both are given the
    // stream when they are made, and the caller gets only the note-on.
    auto* on = new CEventNoteOn(undo, m_pEventStream, nullptr, this, pitch, tick, velocity, true);
    new CEventNoteOff(undo, on, m_pEventStream, releaseTick, true, releaseVelocity);
    return on;
}

// ---- re-engraving marks ----

void CTrack::MarkAllMeasuresDirty() {
    CTrackMeasureArray* measures = GetMeasureArray();
    CSong* song = GetSong();
    // Without undo, marking a measure dirty sets its flag alone: a measure of
    // nothing kept as its state takes it there.
    const bool inState = measures && song && !song->GetActiveUndoManager();
    for (int i = 0; i < GetMeasureCount(); ++i) {
        if (const SBlankMeasureState* kept = inState ? measures->GetState(i) : nullptr) {
            if (!kept->dirty) {
                // The state is changed in a copy and set again, and the loop then moves on without
                // asking for the measure itself.
                SBlankMeasureState state = *kept;
                state.dirty = 1;
                measures->SetState(i, state);
            }
            continue;
        }
        if (CTrackMeasure* measure = GetMeasure(i, nullptr, CreateMissing::No)) measure->MarkDirty();
    }
}

// Both ends are cut to the measures there are, so TransposeMeasures may pass last + 1 even for the
// last measure.
void CTrack::MarkMeasuresDirty(int first, int last) {
    last = std::min(last, GetMeasureCount() - 1);
    for (int i = std::max(first, 0); i <= last; ++i)
        if (CTrackMeasure* measure = GetMeasure(i, nullptr, CreateMissing::No)) measure->MarkDirty();
}

// Not clamped to the measure count: measures that do not exist are passed over.
void CTrack::MarkMeasuresTrackDirty(int first, int last) {
    for (int i = std::max(first, 0); i <= last; ++i) {
        if (i >= GetMeasureCount()) break;
        if (CTrackMeasure* measure = GetMeasure(i, nullptr, CreateMissing::No)) measure->MarkDirty();
    }
}

// ---- walks over slices and zones ----

CTrackMeasureSlice* CTrack::GetNextSlice(CTrackMeasureSlice* slice) const {
    // Stays in the measure while it can, then takes the first slice of the next measure that has
    // any, passing over blank and empty ones.
    if (CTrackMeasureSlice* next = slice->GetNext()) return next;
    for (int m = slice->GetTrackMeasure()->GetIndex() + 1; m < GetMeasureCount(); ++m) {
        bool kept = false;
        CTrackMeasure* measure = heldMeasure(m, kept);
        if (kept) continue;
        if (!measure) return nullptr;
        if (CTrackMeasureSlice* first = measure->GetFirstSlice()) return first;
    }
    return nullptr;
}

// The mirror image of GetNextSlice: leaving a measure at its front, it enters the one before at
// its last slice.
CTrackMeasureSlice* CTrack::FindSliceBefore(CTrackMeasureSlice* slice) const {
    if (CTrackMeasureSlice* prev = slice->GetPrev()) return prev;
    for (int m = slice->GetTrackMeasure()->GetIndex() - 1; m >= 0; --m) {
        bool kept = false;
        CTrackMeasure* measure = heldMeasure(m, kept);
        if (kept) continue;
        if (!measure) return nullptr;
        if (CTrackMeasureSlice* last = measure->GetLastSlice()) return last;
    }
    return nullptr;
}

CTrackMeasureSlice* CTrack::FindSliceAtOrAfter(const CLocation& location) const {
    // A negative measure index is a caller's mistake here, while FindSliceAtOrBefore accepts one
    // and returns null.
    if (m_pMeasures && location.m_measure < 0) KE_INTERNAL_ERROR();
    bool kept = false;
    CTrackMeasure* measure = heldMeasure(location.m_measure, kept);
    // A first measure that is missing altogether ends the search, while a blank one only means
    // that the later measures have to be tried.
    if (!measure && !kept) return nullptr;
    if (CTrackMeasureSlice* slice = measure ? measure->FindSliceAtOrAfter(location.m_slice) : nullptr) return slice;
    for (int m = location.m_measure + 1; m < GetMeasureCount(); ++m) {
        CTrackMeasure* later = heldMeasure(m, kept);
        if (later && later->GetFirstSlice()) return later->GetFirstSlice();
    }
    return nullptr;
}

CTrackMeasureSlice* CTrack::FindSliceAtOrBefore(const CLocation& location) const {
    bool kept = false;
    if (location.m_measure >= 0)
        if (CTrackMeasure* measure = heldMeasure(location.m_measure, kept))
            if (CTrackMeasureSlice* slice = measure->FindSliceAtOrBefore(location.m_slice)) return slice;
    // A location beyond the end starts from the last measure: with 5 measures and a measure index
    // of 9, the walk begins at 4.
    for (int m = std::min(location.m_measure, GetMeasureCount()) - 1; m >= 0; --m) {
        CTrackMeasure* earlier = heldMeasure(m, kept);
        if (earlier && earlier->GetLastSlice()) return earlier->GetLastSlice();
    }
    return nullptr;
}

// Moves on to the first zone of the next measure that has one and stops at a measure that is not
// there.
CTrackMeasureZone* CTrack::GetNextZone(CTrackMeasureZone* zone) const {
    if (CTrackMeasureZone* next = zone->GetNext()) return next;
    auto* self = const_cast<CTrack*>(this);
    for (int m = zone->GetTrackMeasure()->GetIndex() + 1; m < GetMeasureCount(); ++m) {
        CTrackMeasure* measure = self->GetMeasure(m, nullptr, CreateMissing::No);
        if (!measure) return nullptr;
        if (CTrackMeasureZone* first = measure->GetFirstZone()) return first;
    }
    return nullptr;
}

CTrackMeasureSlice* CTrack::GetSliceAtLocation(const CLocation& location, CUndoManager* undo, SliceCreation create) {
    return FindOrCreateSliceAt(location.m_measure, location.m_slice, undo, create);
}

CTrackMeasureSlice* CTrack::FindOrCreateSliceAt(int measure, const CSlice& slice, CUndoManager* undo,
                                                SliceCreation create) {
    // Creation has steps: None only looks, MeasureAndSlice also makes the measure, and any other
    // value makes a slice only in a measure that exists.
    CTrackMeasure* m = GetMeasure(measure, undo, CreateMissing{create == SliceCreation::MeasureAndSlice});
    if (!m) return nullptr;
    return m->FindOrCreateSlice(slice, undo, CreateMissing{create != SliceCreation::None});
}

CTrackMeasureSliceVoice* CTrack::GetOrCreateSliceVoice(int measure, const CSlice& slice, int voice, CUndoManager* undo,
                                                       SliceCreation create) {
    CTrackMeasureSlice* s = FindOrCreateSliceAt(measure, slice, undo, create);
    if (!s) return nullptr;
    // The voice record is created under the same condition as the slice, so None leaves the song
    // unchanged.
    return s->GetVoiceRecord(voice, undo, CreateMissing{create != SliceCreation::None});
}

// ---- note attacks ----

namespace {

// A note that continues an earlier piece is held, not struck, and does not count. Voice 3 accepts
// notes of any voice.
bool isAttack(const CTrackMeasureSlice* slice, int voice) {
    for (CTrackMeasureNote* note = slice->GetFirstNote(); note; note = note->GetNextInSlice())
        if ((voice == 3 || note->GetVoice() == voice) && !note->GetPrevPiece()) return true;
    return false;
}

}  // namespace

// Returns limit itself when no attack lies before it, so a caller sees a failed search by
// comparing with limit. An attack exactly at limit is not reported.
CLocation CTrack::FindNextAttack(const CLocation& start, bool inclusive, const CLocation& limit, int voice) const {
    CLocation from = start;
    if (!inclusive) {
        LONG offset = from.m_slice.m_offset;
        // Positions told apart only by an offset at number 0 lie closer than a tick, so the step
        // is made in the offset. An offset of -3 that is not below the fold limit becomes -2.
        if (from.m_slice.IsNormal() && from.m_slice.m_num == 0 && offset != 0 && offset >= -10000 && offset <= 10000) {
            if (offset < kTickOffsetFoldLimit) offset += kTickOffsetFold;
            from.m_slice.m_offset = offset + 1;
        } else if (CConductor* conductor = GetConductor()) {
            from.AddTicks(1, conductor->GetMeter(from.m_measure));
        }
    }
    for (CTrackMeasureSlice* slice = FindSliceAtOrAfter(from); slice; slice = GetNextSlice(slice)) {
        CLocation at = slice->GetLocation();
        // Slices come in rising order, so the first one at or past the limit ends the search.
        if (!(at < limit)) break;
        if (isAttack(slice, voice)) return at;
    }
    return limit;
}

CLocation CTrack::FindPreviousAttack(const CLocation& start, bool inclusive, const CLocation& limit, int voice) const {
    CLocation from = start;
    if (!inclusive) {
        // Past the start of the measure the step back is one tick. Otherwise it is made in the
        // offset alone, which keeps the measure index.
        if (from.m_slice > g_sliceZero) {
            if (CConductor* conductor = GetConductor()) from.SubtractTicks(1, conductor->GetMeter(from.m_measure));
        } else {
            from.m_slice.m_offset = -1;
        }
    }
    for (CTrackMeasureSlice* slice = FindSliceAtOrBefore(from); slice; slice = FindSliceBefore(slice)) {
        CLocation at = slice->GetLocation();
        // The limit is left out here as well: an attack on it is not reported, and limit then
        // stands for nothing found.
        if (!(at > limit)) break;
        if (isAttack(slice, voice)) return at;
    }
    return limit;
}

CLocation CTrack::FindNearestAttack(const CLocation& start, const CLocation& backLimit, const CLocation& forwardLimit,
                                    int voice) const {
    // Voice 0 is searched besides the voice asked for, because a passage written in a single voice
    // has its notes there. The nearer of the two results counts in each direction.
    CLocation f0 = FindNextAttack(start, /*inclusive=*/true, forwardLimit, 0);
    CLocation f1 = FindNextAttack(start, /*inclusive=*/true, forwardLimit, voice);
    CLocation forward = f1 < f0 ? f1 : f0;
    CLocation b0 = FindPreviousAttack(start, /*inclusive=*/true, backLimit, 0);
    CLocation b1 = FindPreviousAttack(start, /*inclusive=*/true, backLimit, voice);
    CLocation back = b1 > b0 ? b1 : b0;
    CConductor* conductor = GetConductor();
    if (!conductor) return forward;
    std::int64_t t = conductor->GetTickOfLocation(start);
    std::int64_t f = conductor->GetTickOfLocation(forward);
    std::int64_t b = conductor->GetTickOfLocation(back);
    // The distances are compared in ticks, and a tie goes forward: from 480, attacks at 240 and
    // 720 give 720. A search that found nothing takes part with its limit.
    return (t - b < f - t) ? back : forward;
}

namespace {

// The zone of a voice group next to the slice in the direction.
CTrackMeasureZone* adjacentZone(CTrackMeasure* measure, int group, const CSlice& slice, bool forward) {
    std::vector<CTrackMeasureZone*> zones;
    measure->CollectZonesOfVoice(zones, group);
    CTrackMeasureZone* found = nullptr;
    for (CTrackMeasureZone* zone : zones) {
        // Relies on the zones coming in order of their start: going forward the first later zone
        // is the nearest, going back the last earlier one is.
        if (forward && zone->GetStart() > slice) return zone;
        if (!forward && zone->GetStart() < slice) found = zone;
    }
    return found;
}

}  // namespace

// Moves to whichever comes first in the direction, the next grid point or the next attack or
// release. Returns 0 and leaves out unset when there is no conductor, measure or zone to work
// with.
int CTrack::AdvanceLocToNextOrPrevAttackOrRelease(const CLocation& location, int voice, int zoneVoice, LONG gridTicks,
                                                  bool forward, CLocation& out) {
    CConductor* conductor = GetConductor();
    if (!conductor) return 0;
    CLocation at = location;
    // One tick in the direction of travel, so that a start on a grid point or attack does not find
    // itself again.
    conductor->OffsetLocation(at, forward ? 1 : -1);
    CTrackMeasure* measure = GetMeasure(at.m_measure, nullptr, CreateMissing::No);
    if (!measure) return 0;
    CTrackMeasureZone* zone = nullptr;
    // A given zoneVoice is tried first and the single voice after it, both at the exact place.
    // Without one, the nearest zone of the voice in the direction will also do.
    if (zoneVoice >= 0) {
        zone = measure->FindZoneAt(zoneVoice, at.m_slice);
        if (!zone) zone = measure->FindZoneAt(kVoiceSingle, at.m_slice);
    } else {
        zone = measure->FindZoneAt(voice, at.m_slice);
        if (!zone) zone = adjacentZone(measure, voice, at.m_slice, forward);
    }
    if (!zone) return 0;

    // The grid point in the direction.
    LONG unit = zone->IsTuplet() ? zone->GetTupletUnitTicks() : gridTicks;
    // Stays at the stepped location when the unit is 0 or less, as there is then no grid to move
    // to.
    CLocation grid = at;
    if (unit > 0) {
        LONG position = at.m_slice.ToTicks();
        // The second remainder keeps the offset from 0 to unit - 1 for positions below zero: -10
        // with a unit of 120 gives 110. Going forward from 240, the stepped position 241 has
        // offset 1 and moves 119 to 360; going back, 239 has offset 119 and moves to 120.
        LONG offset = ((position % unit) + unit) % unit;
        LONG step = forward ? (offset == 0 ? unit : unit - offset) : -offset;
        conductor->OffsetLocation(grid, step);
    }

    // The next attack or release of the zone's voices, found on a scratch
    // state of the measure that is always taken back.
    const int group = zone->GetVoiceGroup();
    CSong* song = GetSong();
    CUndoManager privateManager(1);
    // The active manager is used if the song has one. Otherwise a private one lets the marking
    // below be rolled back all the same.
    CUndoManager* undo = (song && song->GetActiveUndoManager()) ? song->GetActiveUndoManager() : &privateManager;
    bool found = false;
    CLocation attack;
    // Release marks are plain flags: they are put back by hand.
    std::vector<std::pair<CTrackMeasureSlice*, BYTE>> marks;
    for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext())
        marks.emplace_back(s, s->GetNoteEndMarks());
    // If no transaction can be opened, nothing is marked or searched and the grid point alone
    // decides.
    if (undo->BeginTransaction(":AdvanceLocToNextOrPrevAttackOrRelease", 0)) {
        try {
            measure->MarkNoteEnds(undo, g_sliceZero, measure->GetLength());
            if (forward) {
                for (CTrackMeasureSlice* s = measure->FindSliceAtOrAfter(at.m_slice); s; s = s->GetNext()) {
                    // The marks are one byte with a bit for each voice group, so the group has to
                    // be below 8 before it is used as a shift. A slice counts for a release mark
                    // or for a note of the group.
                    if ((group >= 0 && group < 8 && (s->GetNoteEndMarks() & (1 << group))) ||
                        s->HasNoteOfVoice(group, /*skipContinued=*/false)) {
                        attack = s->GetLocation();
                        found = true;
                        break;
                    }
                }
            } else {
                for (CTrackMeasureSlice* s = measure->FindSliceAtOrBefore(at.m_slice); s; s = s->GetPrev()) {
                    if (!s->HasNoteOfVoice(group, /*skipContinued=*/false)) continue;
                    attack = s->GetLocation();
                    found = true;
                    // Going back, a release between the attack and the start is nearer than the
                    // attack. With a note from 0 to 240 and a start at 480, the result moves from
                    // 0 to 240.
                    for (CTrackMeasureNote* note = s->GetFirstNote(); note; note = note->GetNextInSlice()) {
                        CLocation end = note->GetEndLocation();
                        if (end > attack && end < at) attack = end;
                    }
                    break;
                }
            }
        } catch (...) {
            // The same clean-up as after a normal run, made before the exception goes on, so that
            // a failed search leaves no marks behind.
            undo->RollBackTransaction();
            for (auto& [slice, value] : marks) slice->SetNoteEndMarks(value);
            throw;
        }
        undo->RollBackTransaction();
        for (auto& [slice, value] : marks) slice->SetNoteEndMarks(value);
    }
    // The nearer of the two wins: going forward the smaller location, going back the larger.
    if (!found)
        out = grid;
    else if (forward)
        out = grid < attack ? grid : attack;
    else
        out = grid > attack ? grid : attack;
    return 1;
}

// ---- undo ----

CUndoSnapshot* CTrack::CreateSnapshot() { return new CTrackUndoSnapshot; }

void CTrack::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast holds because CreateSnapshot makes this very type. One call serves both directions,
    // with save choosing between them.
    SaveOrRestoreFields(*this, save, static_cast<CTrackUndoSnapshot&>(*snapshot));
}

}  // namespace KE
