// The song's operations across all its tracks or parts: queries the commands
// and the recorder ask, loops that apply one track or part operation to every
// one, moving tracks with their staves, copying another song's meters, a
// song with the repeats written out, and karaoke line-break marks.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/CopyRegionOptions.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/OutputDevice.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE {

namespace {

// The play order's mark for the end of the song.
constexpr int kEndOfSongTarget = 16001;

// A mark counts at either end of a lyric for the percentage, while AddKaraokeLineBreaks looks for
// one only at a verse's start.
bool isKaraokeMark(char c) { return c == '/' || c == '\\'; }

// Every slice of every track but the conductor, with its lyric when it has one.
template <class F>
void forEachLyric(const CSong& song, F visit) {
    // The 1 leaves the conductor out, here and in the loops below; a 0 takes it along.
    POSITION pos = nullptr;
    for (CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) {
        // The look-up in this loop passes CreateMissing::No, so counting lyrics adds nothing to a
        // const song.
        CTrackSliceIterator it;
        it.Init(t, 1);
        while (CTrackMeasureSlice* s = it.Next())
            if (CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No)) visit(lyric);
    }
}

// A measure that does not exist counts as one without notes, and the search ends at the first
// slice that has one.
bool hasNoteInMeasure(CTrack* track, int index) {
    CTrackMeasure* m = track->GetMeasure(index, nullptr, CreateMissing::No);
    if (!m) return false;
    for (CTrackMeasureSlice* s = m->GetFirstSlice(); s; s = s->GetNext())
        if (s->GetFirstNote()) return true;
    return false;
}

// A note or an event of a track other than the conductor. A note-off at the
// measure's start ends a note of the measure before.
bool measureHasContent(const CSong& song, int index) {
    const CConductor* conductor = song.GetConductor();
    const LONG start = conductor->GetMeasureStartTick(index);
    // The range is half-open: with a start of 7680 and an end of 9600, an event at 7680 belongs to
    // this measure and one at 9600 to the next. For the last measure, index + 1 equals the measure
    // count.
    const LONG end = conductor->GetMeasureStartTick(index + 1);
    POSITION pos = nullptr;
    for (CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) {
        if (hasNoteInMeasure(t, index)) return true;
        const CEventStream* stream = t->GetEventStream();
        // The walk goes back from the tail and stops at the first event before the measure, so it
        // relies on the stream being in tick order. Callers that test the song's end pass few
        // events this way.
        for (CMidiEvent* e = stream ? stream->GetTail() : nullptr; e && e->GetTick() >= start; e = e->GetPrev())
            if (e->GetTick() < end && !e->IsNoteOff()) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries

int CSong::HasSoundingTrack(bool playFilter) const {
    // With playFilter, a track whose play flag is set does not count; ApplyMuteStatesToTracks sets
    // that flag on tracks that sound while their staff is hidden.
    POSITION pos = nullptr;
    for (CTrack* t = GetFirstTrack(pos, 1); t; t = GetNextTrack(pos))
        if (t->HasSoundingEvents() && (!playFilter || !t->GetPlayFlag())) return 1;
    return 0;
}

// Searches backward from the song's end down to start, so the first hit is the last measure with
// notes.
int CSong::GetLastMeasureWithNotes(int start) const {
    CConductor* conductor = GetConductor();
    const int count = conductor ? conductor->GetMeasureCount() : 0;
    for (int i = count - 1; i >= start; --i) {
        POSITION pos = nullptr;
        for (CTrack* t = GetFirstTrack(pos, 1); t; t = GetNextTrack(pos))
            if (hasNoteInMeasure(t, i)) return i;
    }
    // Without a hit the result is the measure before start, held within the song: start 3 of 10
    // measures gives 2, start 12 gives 9, and a song without measures gives -1 for a start of 0 or
    // more.
    return std::min(start, count) - 1;
}

// Both ends of the range are included, and it is clipped to each track's own measure count. An
// empty range gives 0.
int CSong::HasNotesInMeasures(int first, int last) const {
    POSITION pos = nullptr;
    for (CTrack* t = GetFirstTrack(pos, 1); t; t = GetNextTrack(pos))
        for (int i = std::max(first, 0); i <= last && i < t->GetMeasureCount(); ++i)
            if (hasNoteInMeasure(t, i)) return 1;
    return 0;
}

// Counts back over empty measures and deletes them in one call; the result is how many went. keep
// is a number of leading measures that stay even when empty. With 10 measures, content up to index
// 5 and keep 4, first stops at 6 and 4 measures go; with keep 8 only 2 go.
int CSong::RemoveTrailingEmptyMeasures(CUndoManager* undo, int keep) {
    CConductor* conductor = GetConductor();
    if (!conductor) return 0;
    const int count = conductor->GetMeasureCount();
    int first = count;
    while (first > std::max(keep, 0) && !measureHasContent(*this, first - 1)) --first;
    if (first < count) conductor->DeleteMeasures(undo, first, count - first, true, false, false);
    return count - first;
}

// Compares this song's measures from index to last with the other song's from its beginning: index
// 4 and last 6 set our 4, 5 and 6 against their 0, 1 and 2. Another song without measures does not
// match, even for an empty range.
int CSong::MetersMatch(int index, int last, const CSong& other) const {
    CConductor* theirs = other.GetConductor();
    if (!theirs || theirs->GetMeasureCount() == 0) return 0;
    CConductor* ours = GetConductor();
    for (int i = 0;; ++i) {
        if (index + i > last) return 1;
        if (!(ours->GetMeter(index + i) == theirs->GetMeter(i))) return 0;
    }
}

int CSong::HidesInstrumentSoundChanges() const {
    // There must be a current part, since the setting belongs to a part and the song has no value
    // of its own to fall back on.
    if (!m_pCurrentPart) KE_INTERNAL_ERROR();
    return m_pCurrentPart->GetHiddenTypes().m_HideInstrumentSoundChanges;
}

// The share of non-empty lyrics that begin or end with a mark. Of 40 lyrics with 10 empty and 6
// marked, the result is 6 * 100 / 30 = 20.
double CSong::GetKaraokeMarkPercentage() const {
    int counted = 0;
    int marked = 0;
    forEachLyric(*this, [&](CTrackMeasureSliceEngrave* lyric) {
        const std::string text = lyric->GetText();
        // Empty text has to leave here, as front() and back() need at least one character.
        if (text.empty()) return;
        ++counted;
        if (isKaraokeMark(text.front()) || isKaraokeMark(text.back())) ++marked;
    });
    return counted ? marked * 100.0 / counted : 0;
}

// Takes a lyric apart into verses, adds a slash to those ending in punctuation and writes them
// back as one text. "rain," becomes "rain,/". A second run changes nothing more, because the verse
// then ends in the slash.
void CSong::AddKaraokeLineBreaks() {
    CUndoManager* undo = GetActiveUndoManager();
    forEachLyric(*this, [&](CTrackMeasureSliceEngrave* lyric) {
        std::vector<std::string> verses;
        std::string line;
        while (lyric->GetLine(static_cast<int>(verses.size()), line)) verses.push_back(line);
        std::string text;
        for (size_t i = 0; i < verses.size(); ++i) {
            std::string verse = verses[i];
            // A verse that already starts with a mark stays as it is, so "/rain," gets no second
            // one.
            if (!verse.empty() && !isKaraokeMark(verse.front()) &&
                std::string("!,.;?").find(verse.back()) != std::string::npos)
                verse += "/";
            text += verse;
            // The separator goes between verses only; one after the last would add an empty verse.
            if (i + 1 < verses.size()) text += "\r\n";
        }
        lyric->SetText(undo, text);
    });
}

// ---------------------------------------------------------------------------
// Every track, every part

void CSong::TransposeMeasures(CUndoManager* undo, int semitones, int first, int last) {
    POSITION pos = nullptr;
    for (CTrack* t = GetFirstTrack(pos, 0); t; t = GetNextTrack(pos)) {
        // Drum tracks keep their pitches, since on them a note number picks an instrument, not a
        // pitch to be shifted.
        if (t->IsDrumTrack()) continue;
        t->TransposeMeasures(undo, semitones, first, last);
        // A note held into or out of the range may now meet one of its new
        // pitch: the edit's checks refuse that.
        for (int i = std::max(first, 0); i <= last + 1 && i < t->GetMeasureCount(); ++i)
            if (CTrackMeasure* m = t->GetMeasure(i, nullptr, CreateMissing::No)) m->RequestEntryCheck();
    }
    // The import key is held as two plain numbers, so a CKeySigDef is filled from them to do the
    // transposing and then read back.
    CKeySigDef key;
    key.m_count = m_ImportKey.count;
    key.m_kind = m_ImportKey.kind;
    key.Transpose(semitones);
    // The undo record has to be made before the two fields change, or it would hold the new key.
    PrepareModify(undo);
    m_ImportKey.count = key.m_count;
    m_ImportKey.kind = key.m_kind;
}

void CSong::ReplaceKeySignatureInAllTracks(CUndoManager* undo, const CKeySigDef& oldKey, const CKeySigDef& newKey,
                                           int first, int last) {
    POSITION pos = nullptr;
    for (CTrack* t = GetFirstTrack(pos, 1); t; t = GetNextTrack(pos)) {
        // A drum staff with one line shows no key to replace; one with more lines is treated like
        // the other tracks.
        if (t->IsDrumTrack() && t->GetStaffLineCount() == 1) continue;
        t->ReplaceKeySignatureInRange(undo, oldKey, newKey, first, last, false);
    }
}

// Unlike the replacing above, this loop takes in the conductor too. One-line drum staves are given
// the default key, with no key change, instead of being passed over.
void CSong::SetKeySignatureForAllTracks(int first, int last, const CKeySigDef& key, bool written, bool keyChange) {
    POSITION pos = nullptr;
    for (CTrack* t = GetFirstTrack(pos, 0); t; t = GetNextTrack(pos)) {
        // A one-line drum staff shows no key.
        if (t->IsDrumTrack() && t->GetStaffLineCount() == 1)
            t->SetKeySignatureForMeasures(first, last, CKeySigDef(), written, false);
        else
            t->SetKeySignatureForMeasures(first, last, key, written, keyChange);
    }
}

void CSong::SetConcertPitchForAllParts(CUndoManager* undo, bool showTransposed) {
    for (CStaffArrangement* p = m_pPartList ? m_pPartList->GetHead() : nullptr; p; p = p->GetNext())
        p->SetShowTransposedPitches(undo, showTransposed ? 1 : 0);
    // The parts mark only shown staves of transposing tracks; this marks the whole song, even when
    // it has no part list.
    MarkAllMeasuresDirty(1);
}

// A null part converts each part of the song, otherwise only the given one is converted.
void CSong::SetMeasurementUnits(CUndoManager* undo, LONG units, CStaffArrangement* part) {
    for (CStaffArrangement* p = m_pPartList ? m_pPartList->GetHead() : nullptr; p; p = p->GetNext()) {
        if (part && p != part) continue;
        // Parts already in these units are left alone, which saves an undo record and a needless
        // conversion of the margins.
        if (p->GetPageOptions().MarginUnits == units) continue;
        p->PrepareModify(undo);
        p->PageOptionsForUnitChange().ConvertUnits(units);
    }
}

// ---------------------------------------------------------------------------
// Structure

void CSong::CopyMeasureMetersFrom(int first, int last, const CSong& other) {
    CUndoManager* undo = GetActiveUndoManager();
    CConductor* conductor = GetConductor();
    CConductor* theirs = other.GetConductor();
    // The old range goes first, and the other song's whole length then takes its place, so the
    // song grows or shrinks when the two lengths differ.
    conductor->DeleteMeasures(undo, first, last - first + 1, true, false, false);
    const int n = theirs->GetMeasureCount();
    int runStart = 0;
    CMeterDef meter, grouping;
    // Neighbouring measures with the same meter and beat grouping go in as one insert. i runs one
    // past the end to write the last run: for 4/4, 4/4, 3/4, i = 2 inserts two measures at first,
    // and i = 3 inserts one at first + 2.
    for (int i = 0; i <= n; ++i) {
        // The test for i == n stands first so that no meter is asked for beyond the other song's
        // end.
        const bool differs = i == n || !(theirs->GetMeter(i) == meter) || !(theirs->GetBeatGrouping(i) == grouping);
        if (i > 0 && differs)
            conductor->InsertMeasures(undo, meter, grouping, first + runStart, i - runStart, true, true, false, false,
                                      nullptr);
        if (i < n && (i == 0 || differs)) {
            runStart = i;
            meter = theirs->GetMeter(i);
            grouping = theirs->GetBeatGrouping(i);
        }
    }
    conductor->CopyCompiledInstructions(undo, 0, -1);
}

// Puts b directly before a in the track list. A part follows only where b's staff comes right
// after a's; where other staves lie between them, the part keeps its own order.
void CSong::MoveTrack(CUndoManager* undo, CTrack* a, CTrack* b) {
    if (!m_pTrackList || !a || !b) return;
    POSITION atA = m_pTrackList->FindTrackNode(a);
    POSITION atB = m_pTrackList->FindTrackNode(b);
    if (!atA || !atB) return;
    m_pTrackList->RemoveAtUndoable(undo, atB);
    m_pTrackList->InsertBeforeUndoable(undo, m_pTrackList->FindTrackNode(a), b);
    for (CStaffArrangement* p = m_pPartList ? m_pPartList->GetHead() : nullptr; p; p = p->GetNext()) {
        CStaffDescription* staffA = p->FindStaffDescriptionOfTrack(a);
        if (!staffA) continue;
        // The 0 counts hidden staves as neighbours too, so a hidden staff between the two keeps
        // them from swapping.
        CStaffDescription* next = p->GetNextStaffDescriptionAfter(staffA, 0);
        if (next && next->GetTrack() == b) p->MoveStaff(undo, next, Placement::Before, staffA);
    }
}

// In contrast to MoveTrack, this moves the staff in each part that has both tracks, however far
// apart they are. A null before leaves the staves where they are.
void CSong::MoveTrackBefore(CUndoManager* undo, CTrack* track, CTrack* before) {
    if (track == before || !m_pTrackList) return;
    m_pTrackList->MoveTrackBefore(undo, track, before);
    for (CStaffArrangement* p = m_pPartList ? m_pPartList->GetHead() : nullptr; p; p = p->GetNext()) {
        CStaffDescription* staff = p->FindStaffDescriptionOfTrack(track);
        CStaffDescription* other = before ? p->FindStaffDescriptionOfTrack(before) : nullptr;
        if (staff && other) p->MoveStaff(undo, staff, Placement::Before, other);
    }
}

int CSong::WriteOutRepeats(CSong& source) {
    std::unique_ptr<CUndoManager> own;
    // Copying may cut and join notes in the source, so its changes need an undo manager to be
    // rolled back with; a temporary one serves when the source has none active.
    CUndoManager* undo = source.GetActiveUndoManager();
    if (!undo) {
        own = std::make_unique<CUndoManager>(1);
        undo = own.get();
    }
    const bool open = undo->BeginTransaction("Preparation for Write Out Repeats", 0) != nullptr;
    int result = 1;
    try {
        if (!m_pCurrentPart) m_pCurrentPart = new CStaffArrangement(nullptr, m_pPartList, Placement::After);
        m_pCurrentPart->DeleteStaves(nullptr, 0);
        // The conductor's staff is added here, so the loop below adds staves only for the other
        // tracks.
        m_pCurrentPart->AddStaffDescription(nullptr, GetConductor(), Placement::After, nullptr);

        CConductor* from = source.GetConductor();
        CConductor* to = GetConductor();
        // Source track and target track, in staff order. Only tracks with a staff in the source's
        // current part are copied, hidden staves included.
        std::vector<std::pair<CTrack*, CTrack*>> pairs;
        CStaffArrangement* part = source.GetCurrentStaffArrangement();
        POSITION pos = nullptr;
        for (CStaffDescription* s = part ? part->GetFirstStaffDescription(pos, 0) : nullptr; s;
             s = part->GetNextStaffDescription(pos, 0)) {
            CTrack* track = s->GetTrack();
            if (!track) continue;
            CTrack* target = track->IsConductor() ? static_cast<CTrack*>(to)
                                                  : m_pTrackList->AddTrack(nullptr, Placement::After, nullptr, 0);
            if (!target) KE_INTERNAL_ERROR();
            pairs.emplace_back(track, target);
            target->CopyStaffSettings(nullptr, track, 0);
            if (track->IsConductor()) {
                target->SetName(nullptr, "Tempo Track", 0);
                target->SetShortName(nullptr, "Tempo");
            } else {
                target->SetName(nullptr, track->GetName().c_str(), 0);
                target->SetShortName(nullptr, track->GetShortName());
                m_pCurrentPart->AddStaffDescription(nullptr, target, Placement::After, nullptr);
            }
        }

        CPlayOrderList order;
        from->BuildPlayOrder(nullptr, order, 0, kActiveChain);
        // d is the next free measure of this song. For entries 0-3, 0-2 and 4-5 it goes from 0 to
        // 4, 7 and 9.
        int d = 0;
        SCopyRegionOptions options;
        for (const SPlayOrderEntry& entry : order.GetEntries()) {
            if (entry.first == kEndOfSongTarget) break;
            // The target place is fixed now, because the loop below moves d on to the end of the
            // entry.
            const CLocation at(d, g_sliceZero);
            // A jump can land where another tempo is in force than the one the last entry ended
            // with, so each entry starts with the source's tempo at its first measure.
            new CEventTempo(nullptr, to->GetEventStream(), to->GetMeasureStartTick(d),
                            from->GetTempoAtTick(from->GetMeasureStartTick(entry.first), 0, nullptr, nullptr), true);
            for (int m = entry.first; m <= entry.last; ++m) {
                ++d;
                to->AddMeasures(nullptr, from->GetMeter(m), from->GetBeatGrouping(m), d, FinalBarline::Stays);
            }
            options.verse = entry.number;
            for (auto& [track, target] : pairs) {
                // The measures must exist before the copy. The region ends at the start of the
                // measure after entry.last, so that last measure is copied whole.
                target->EnsureMeasureCount(nullptr, d);
                target->CopyRegion(nullptr, nullptr, track, options, CLocation(entry.first, g_sliceZero),
                                   CLocation(entry.last + 1, g_sliceZero), at);
            }
        }
    } catch (const COndrelException&) {
        // This song was written without undo, so what was copied so far stays in it; 0 tells the
        // caller that the result is incomplete. The roll-back below runs in this case too.
        result = 0;
    }
    // The source's changes were only the copies' cuts and joins: all go back.
    if (open) undo->RollBackTransaction();
    return result;
}

}  // namespace KE

// ---- output devices of the tracks ----

namespace KE {

void CSong::FallBackToDefaultDevices(CUndoManager* undo, COutputDeviceConfig& config) {
    POSITION pos = nullptr;
    for (CTrack* t = GetFirstTrack(pos, 1); t; t = GetNextTrack(pos)) t->FallBackToDefaultDevice(undo, config);
}

void CSong::ResolveTrackOutputDevices(COutputDeviceConfig& config, bool open) {
    POSITION pos = nullptr;
    for (CTrack* t = GetFirstTrack(pos, 1); t; t = GetNextTrack(pos)) t->ResolveOutputDevice(config, open);
}

// Adds each device once, in the order of the first track using it. The vector is not cleared, so
// devices already in it are kept and not added again.
void CSong::CollectOutputDevices(std::vector<COutputDevice*>& devices) const {
    POSITION pos = nullptr;
    for (CTrack* t = GetFirstTrack(pos, 1); t; t = GetNextTrack(pos)) {
        COutputDevice* device = t->GetOutputDevice();
        if (device && std::find(devices.begin(), devices.end(), device) == devices.end()) devices.push_back(device);
    }
}

// Tracks can share a device, so the devices are gathered first and each is reset once, not once
// per track.
void CSong::ResetOutputDeviceControllers() {
    std::vector<COutputDevice*> devices;
    CollectOutputDevices(devices);
    for (COutputDevice* device : devices) device->ResetControllers();
}

void CSong::SilenceOutputDevices(bool keepSettings) {
    std::vector<COutputDevice*> devices;
    CollectOutputDevices(devices);
    for (COutputDevice* device : devices) device->SilenceAllChannels(keepSettings);
}

}  // namespace KE
