// Turning one staff into several and several into one: a drum track into
// one-line staves per drum key, a keyboard or lead track into its melody and
// the rest, a two-voice track into its voices, and tracks merged into one that
// is transcribed again.
#include <cstdio>
#include <string>
#include <vector>

#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/DrumKitLookup.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/NoteChainOperations.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackTranscriber.h"

namespace KE {

namespace {

// Splits and merges staves along two routes. The drum split works on stream events: it clones each
// note into a stream per drum key and has the transcriber build the notation. The melody and voice
// splits work on the notation: they copy the whole track twice and delete complementary notes from
// the two copies. The merge goes back to streams, carrying engraved lyrics across as events, and
// transcribes the result. The splits and the merge finish by having the song bring its parts in
// line with the changed track list, and edits are recorded in the caller's undo manager.
constexpr int kNoKey = 128;

// A new track after (or before) the reference, with the reference's staff
// settings and, for copies, all its settings and music.
CTrack* addBeside(CUndoManager* undo, CTrack* reference, bool after) {
    CTrack* track = reference->GetTrackList()->AddTrack(undo, after ? Placement::After : Placement::Before, reference);
    if (!track) KE_INTERNAL_ERROR();
    return track;
}

// Content and position are separate arguments: music and settings come from source, while the new
// track lands directly behind after. Passing the first copy as after keeps two copies in order
// without copying the already changed one.
CTrack* copyOf(CUndoManager* undo, CTrack* source, CTrack* after) {
    CTrack* track = addBeside(undo, after, true);
    track->CopyStaffSettings(undo, source, 0);
    track->CopyContentsFrom(source);
    return track;
}

// A channel no track of the device uses, when there is one.
void takeFreeChannel(CUndoManager* undo, CSong* song, CTrack* track) {
    int channel = 0;
    // When no channel is free the track keeps the one it has; the initial 0 is never applied.
    if (song && song->FindFreeChannel(&channel, track->GetOutputDeviceName().c_str()))
        track->SetMidiChannel(undo, channel);
}

// Every measure's voice zones clipped over the whole measure, each in a
// nested step of its own; a refusal leaves that measure as it was.
void clipVoiceZones(CUndoManager* undo, CTrack* track, int count, const char* name) {
    for (int i = 0; i < count; ++i) {
        CTrackMeasure* measure = track->GetMeasure(i, undo, CreateMissing::No);
        if (!measure) continue;
        // A nested step is open only with an undo manager that agreed to begin one, so both the
        // rollback and the end below depend on this flag.
        const bool open = undo && undo->BeginTransaction(name, 0) != nullptr;
        try {
            measure->ClipVoiceZones(undo, g_sliceZero, measure->GetLength(), 1);
        } catch (const COndrelException&) {
            if (open) undo->RollBackTransaction();
            // The rollback has already closed the nested step, so the loop must go on without
            // reaching EndTransaction.
            continue;
        }
        if (open) undo->EndTransaction(true, true);
    }
}

// The track's slices, gathered before notes are deleted from them.
std::vector<CTrackMeasureSlice*> slicesOf(CTrack* track) {
    std::vector<CTrackMeasureSlice*> out;
    CTrackSliceIterator it;
    it.Init(track, 1);
    while (CTrackMeasureSlice* s = it.Next()) out.push_back(s);
    return out;
}

// Takes a list gathered beforehand, because callers walk a slice with GetNextInSlice and must not
// delete the note they are standing on.
void deleteNotes(CUndoManager* undo, const std::vector<CTrackMeasureNote*>& notes) {
    for (CTrackMeasureNote* n : notes) CNoteChainOperations::Get().DeleteNote(undo, n);
}

// The engraved lyrics as lyric events of the stream, and back.
void lyricsToEvents(CUndoManager* undo, CTrack* track) {
    CConductor* conductor = track->GetConductor();
    for (CTrackMeasureSlice* s : slicesOf(track))
        if (CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No))
            new CEventLyric(undo, track->GetEventStream(), conductor->GetTickOfLocation(s->GetLocation()),
                            lyric->GetText(), true);
}

// Reverses lyricsToEvents by mapping each tick back to a location. The slice is created when the
// transcribed notation has none there. Events that share a location share one engraved lyric,
// whose text is set last by the later event.
void lyricEventsToEngraved(CUndoManager* undo, CTrack* track) {
    CConductor* conductor = track->GetConductor();
    for (CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext()) {
        if (!e->IsLyric()) continue;
        CTrackMeasureSlice* s = track->GetSliceAtLocation(conductor->GetLocationOfTick(e->GetTick()), undo,
                                                          SliceCreation::MeasureAndSlice);
        s->FindOrAddEngraveLyric(undo, CreateMissing::Yes)->SetText(undo, static_cast<CEventLyric*>(e)->GetText());
    }
}

void deleteLyricEvents(CUndoManager* undo, CTrack* track) {
    // Collects first and deletes afterwards, since the walk needs GetNext from an event that is
    // still in the stream.
    std::vector<CMidiEvent*> lyrics;
    for (CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsLyric()) lyrics.push_back(e);
    for (CMidiEvent* e : lyrics) e->Delete(undo);
}

}  // namespace

// Returns 0 when the output device cannot be resolved or no note has a usable key, otherwise 1.
// first and last are the receiving tracks of the first and the latest new key met in stream order;
// both stay null when nothing was split.
int CTrack::SplitDrums(CUndoManager* undo, CDrumKitLookup& kits, CTrackTranscriber& transcriber, CTrack*& first,
                       CTrack*& last, const std::vector<CTrack*>* existing, CUndoManager* moveUndo, bool move) {
    first = last = nullptr;
    if (!kits.ResolveOutputDevice(this)) return 0;
    CSong* song = GetSong();
    if (!song || !m_pEventStream) KE_INTERNAL_ERROR();
    auto* part = new CStaffArrangement(undo, song->GetPartList(), Placement::After);
    part->SetName(undo, "Split Drums", 1);

    // The three arrays are indexed by key, 0 to 127: whether the key has been met, which track
    // receives it, and whether its notes leave this track.
    bool handled[kNoKey] = {};
    CTrack* receiver[kNoKey] = {};
    bool moving[kNoKey] = {};
    int unnamed = 0;
    // The notes are listed before any are handled, because moving deletes them from the very
    // stream being walked.
    std::vector<CEventNoteOn*> notes;
    for (CMidiEvent* e = m_pEventStream->GetHead(); e; e = e->GetNext())
        if (e->IsNoteOn()) notes.push_back(static_cast<CEventNoteOn*>(e));
    for (CEventNoteOn* on : notes) {
        const int key = on->GetPitch();
        if (key >= kNoKey) continue;
        if (!handled[key]) {
            handled[key] = true;
            CTrack* target = nullptr;
            // An existing track qualifies only as a one-line drum staff set to this same key, and
            // the first match wins. The move flag is set only here, so notes sent to a newly made
            // track are copied even when move is true.
            if (existing)
                for (CTrack* t : *existing)
                    if (t->IsDrumTrack() && t->GetStaffLineCount() == 1 && t->GetDrumKey() == key) {
                        target = t;
                        moving[key] = move;
                        break;
                    }
            if (!target) {
                // Each new staff goes directly before this track, hence behind the ones made
                // earlier. Keys met as 36, 42, 36, 38 give staves 36, 42, 38 and then this track.
                target = addBeside(undo, this, false);
                target->EnsureMeasureCount(undo, GetMeasureCount());
                target->CopyStaffSettings(undo, this, 0);
                kits.ResolveOutputDevice(target);
                target->SetDrumSettings(undo, 1, 1, 0, key);
                std::string name;
                if (!kits.FindDrumNoteName(this, key, name)) {
                    char text[32];
                    // The number counts only drums without a name, so a named drum between two
                    // unnamed ones leaves no gap: they become Drum #1 and Drum #2.
                    std::snprintf(text, sizeof text, "Drum #%i", ++unnamed);
                    name = text;
                }
                target->SetName(undo, name.c_str(), 0);
                target->SetShortName(undo, name);
                target->GetEventStream()->CopyFrom(undo, m_pEventStream, true, nullptr);
                part->AddStaffDescription(undo, target, Placement::After, nullptr);
            }
            receiver[key] = target;
            if (!first) first = target;
            last = target;
        }
        CTrack* target = receiver[key];
        CEventStream* stream = target->GetEventStream();
        auto* copy = static_cast<CEventNoteOn*>(on->Clone(undo, stream, 0));
        // The two clones are paired with each other, so the copied note has its own ending rather
        // than depending on the original's. Both are prepared for modification before the pairing
        // changes them.
        if (CEventNoteOff* off = on->GetNoteOff()) {
            auto* copyOff = static_cast<CEventNoteOff*>(off->Clone(undo, stream, 0));
            copy->PrepareModify(undo);
            copyOff->PrepareModify(undo);
            copy->Pair(copyOff);
        }
        // Deletion comes after cloning and is recorded in moveUndo, which the caller may keep
        // apart from the undo manager used for the additions.
        if (moving[key]) on->Delete(moveUndo);
    }

    if (existing) {
        for (CTrack* t : *existing) transcriber.TranscribeTrack(undo, t);
    } else if (first) {
        // The new staves lie side by side, so walking the list from first to last reaches each of
        // them and stops before this track.
        CTrackList* list = GetTrackList();
        bool inside = false;
        POSITION pos = nullptr;
        for (CTrack* t = list->GetFirstTrack(pos); t; t = pos ? list->GetNextTrack(pos) : nullptr) {
            if (t == first) inside = true;
            if (inside) transcriber.TranscribeTrack(undo, t);
            if (t == last) break;
        }
    }
    // Every part holds a staff of every track (hidden where it does not show it).
    song->EnsurePartsShowAllTracks(undo);
    return first ? 1 : 0;
}

// Adds two copies behind this track, which itself stays as it is. accompaniment comes back null
// when dropEmpty is set and no note was left for it, so callers must check it.
int CTrack::SplitMelodyAndNonMelody(CUndoManager* undo, CTrack*& melody, CTrack*& accompaniment, bool dropEmpty) {
    CSong* song = GetSong();
    if (!song) KE_INTERNAL_ERROR();
    melody = copyOf(undo, this, this);
    accompaniment = copyOf(undo, this, melody);
    // The melody's channel is set before the second search, so that search can see it as taken.
    takeFreeChannel(undo, song, melody);
    takeFreeChannel(undo, song, accompaniment);
    melody->SetName(undo, "Melody", 0);
    melody->SetShortName(undo, "Melody");
    accompaniment->SetName(undo, "Accompaniment", 0);
    accompaniment->SetShortName(undo, "Accomp.");

    // The melody keeps the first note of each slice that is not in the lower voice.
    for (CTrackMeasureSlice* s : slicesOf(melody)) {
        std::vector<CTrackMeasureNote*> doomed;
        bool kept = false;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (kept || n->GetVoice() == kVoiceLower)
                doomed.push_back(n);
            else
                kept = true;
        }
        deleteNotes(undo, doomed);
    }
    bool hasNotes = false;
    for (CTrackMeasureSlice* s : slicesOf(accompaniment)) {
        std::vector<CTrackMeasureNote*> doomed;
        // Mirrors the melody's rule by removing just the note the melody kept. With two upper
        // notes and one lower in a slice, the melody has the first upper note and the
        // accompaniment the other two. A slice with only lower notes loses none here.
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (n->GetVoice() != kVoiceLower) {
                doomed.push_back(n);
                break;
            }
        deleteNotes(undo, doomed);
        // Checked after the deletions, so only notes that remain count towards keeping the
        // accompaniment.
        if (s->GetFirstNote()) hasNotes = true;
        // The words stay with the melody copy alone.
        if (CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(undo, CreateMissing::No))
            lyric->Delete(undo, 1);
    }
    clipVoiceZones(undo, melody, GetMeasureCount(), "nested SplitMelodyAndNonMelody");
    clipVoiceZones(undo, accompaniment, GetMeasureCount(), "nested SplitMelodyAndNonMelody");

    song->GetPartList()->CreatePartForTrack(undo, melody);
    // Parts are made only once the accompaniment's fate is known, so a dropped track never gets
    // one.
    if (dropEmpty && !hasNotes) {
        GetTrackList()->DeleteTrack(undo, accompaniment);
        accompaniment = nullptr;
    } else {
        song->GetPartList()->CreatePartForTrack(undo, accompaniment);
    }
    song->EnsurePartsShowAllTracks(undo);
    return 1;
}

int CTrack::SplitUpperAndLowerVoiceIntoTwoTracks(CUndoManager* undo, CTrack*& upper, CTrack*& lower) {
    CSong* song = GetSong();
    if (!song) KE_INTERNAL_ERROR();
    upper = copyOf(undo, this, this);
    lower = copyOf(undo, this, upper);
    takeFreeChannel(undo, song, upper);
    takeFreeChannel(undo, song, lower);
    upper->SetName(undo, (m_strName + " Upper").c_str(), 0);
    upper->SetShortName(undo, m_strShortName + " Upper");
    lower->SetName(undo, (m_strName + " Lower").c_str(), 0);
    lower->SetShortName(undo, m_strShortName + " Lower");
    for (CTrack* t : {upper, lower}) {
        for (CTrackMeasureSlice* s : slicesOf(t)) {
            std::vector<CTrackMeasureNote*> doomed;
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                if ((n->GetVoice() == kVoiceLower) == (t == upper)) doomed.push_back(n);
            deleteNotes(undo, doomed);
        }
        clipVoiceZones(undo, t, GetMeasureCount(), "nested SplitUpperAndLowerVoiceIntoTwoTracks");
    }
    song->GetPartList()->CreatePartForTrack(undo, upper);
    song->GetPartList()->CreatePartForTrack(undo, lower);
    song->EnsurePartsShowAllTracks(undo);
    return 1;
}

void CTrack::MergeTracks(CUndoManager* undo, CTrackTranscriber& transcriber, const std::vector<CTrack*>& sources,
                         bool deleteSources) {
    if (!m_pEventStream) KE_INTERNAL_ERROR();
    std::vector<CEventStream*> streams;
    for (CTrack* source : sources) {
        // Engraved lyrics are not in the stream, so they must become events before the streams are
        // merged.
        lyricsToEvents(undo, source);
        streams.push_back(source->GetEventStream());
    }
    m_pEventStream->MergeStreams(undo, streams);
    // Unpaired notes are removed and the stream cleaned up before transcription, which then reads
    // the finished stream.
    RemoveUnpairedNotes(undo);
    m_pEventStream->CleanUpAfterMerge(undo);
    transcriber.TranscribeTrack(undo, this);
    // Follows transcription so that the words attach to slices of the new notation.
    lyricEventsToEngraved(undo, this);
    for (CTrack* source : sources) deleteLyricEvents(undo, source);
    if (!sources.empty()) {
        // The first source alone decides the key signatures, measure by measure; measures missing
        // on either side are skipped. The order of sources therefore matters.
        CTrack* model = sources.front();
        for (int i = 0; i < GetMeasureCount(); ++i) {
            CTrackMeasure* from = model->GetMeasure(i, nullptr, CreateMissing::No);
            CTrackMeasure* to = GetMeasure(i, undo, CreateMissing::No);
            if (!from || !to) continue;
            const CKeySigDef& key = from->GetSoundingKey();
            to->SetKeySignature(undo, key.m_count, key.m_kind, 0);
            to->SetKeyChangeFlag(undo, from->GetKeyChangeFlag());
        }
    }
    // Comes last among the steps that use the sources, since their streams, lyrics and measures
    // are read above.
    if (deleteSources)
        for (CTrack* source : sources) GetTrackList()->DeleteTrack(undo, source);
    if (CSong* song = GetSong()) song->EnsurePartsShowAllTracks(undo);
    MarkAllMeasuresDirty();
}

void CTrack::RemoveUnpairedNotes(CUndoManager* undo) {
    if (m_pEventStream) m_pEventStream->DeleteUnpairedNotes(undo);
}

}  // namespace KE
