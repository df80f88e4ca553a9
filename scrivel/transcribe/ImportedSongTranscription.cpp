#include "scrivel/transcribe/ImportedSongTranscription.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "scrivel/engrave/EngravePageText.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/engrave/EngraveTempo.h"
#include "scrivel/engrave/EngraveTextCell.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/InstrumentTransposition.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/transcribe/HandSplitter.h"
#include "scrivel/transcribe/KeyboardBraces.h"
#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/TrackHandSplit.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenSegment.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// G2 and D2: below these medians a bass sound, or any sound, is written an
// octave higher (G1-G2 then reads on the bass staff, not under it).
constexpr int kBassSoundBelow = 43;
constexpr int kAnySoundBelow = 38;
constexpr int kFirstBassProgram = 32;
constexpr int kLastBassProgram = 39;
constexpr int kContrabass = 43;
constexpr int kOctaveHigher = -12;
// The page texts an opened MIDI file starts with: the title centred above
// the first system, the composer (or the copyright) under it on the right,
// the page number centred at the top of every later page. Offsets in
// logical units below the top margin, so that the layout keeps the music
// under them and a dragged text stays where it is put; sizes in tenths of a
// point.
constexpr const char* kSongTitleField = "<songtitle>";
constexpr const char* kPageNumberField = "<page>";
constexpr const char* kUntitledSongTitle = "-- Song Title --";
constexpr int kTitleY = 0;
constexpr int kBylineY = 380;
constexpr int kPageNumberY = 0;
constexpr LONG kTitleSize = 200;
constexpr LONG kBold = 700;

// The source's lyrics go with the right hand (its events' lyrics were
// already turned into engraved lyrics).
void moveLyricsToRightHand(CTrack& source, CTrack& right, CUndoManager* undo) {
    CTrackHandSplit::CopyLyrics(source, right, undo);
}

// The two hands take the source staff's place in the current part; the
// other parts follow the track list.
void replaceStaff(CSong& song, CTrack& source, const SHandSplitResult& hands, CUndoManager* undo) {
    if (CStaffArrangement* part = song.GetCurrentStaffArrangement())
        if (CStaffDescription* staff = part->FindStaffDescriptionOfTrack(&source)) {
            CStaffDescription* right = part->AddStaffDescription(undo, hands.rightHand, Placement::After, staff);
            part->AddStaffDescription(undo, hands.leftHand, Placement::After, right);
            part->RemoveStaffDescription(undo, staff);
        }
    song.GetTrackList()->DeleteTrack(undo, &source);
    song.EnsurePartsShowAllTracks(undo);
}

// A track already named as one hand ("Piano RH", "LH") is not split again.
bool namedAsOneHand(const std::string& name) {
    size_t end = name.find_last_not_of(" \t");
    if (end == std::string::npos || end < 1) return false;
    const char h = char(std::toupper(static_cast<unsigned char>(name[end - 1])));
    const char last = char(std::toupper(static_cast<unsigned char>(name[end])));
    if ((h != 'R' && h != 'L') || last != 'H') return false;
    return end < 2 || !std::isalpha(static_cast<unsigned char>(name[end - 2]));
}

// Any pitched track may hold both hands; whether it does is read from its
// range, whatever sound it was given. Two neighbouring keyboard staves of one
// sound are taken as the two hands already.
std::vector<CTrack*> tracksToSplit(const std::vector<CTrack*>& tracks, const CTranscribedTracks& written) {
    std::vector<CTrack*> out;
    for (size_t i = 0; i < tracks.size(); ++i) {
        CTrack* t = tracks[i];
        if (t->IsConductor() || t->IsDrumTrack() || t->GetMidiChannel() == kDrumChannel || !t->HasSoundingEvents() ||
            namedAsOneHand(t->GetName()))
            continue;
        auto pairedWith = [&](size_t j) {
            return j < tracks.size() && IsKeyboardTrack(*t) && IsKeyboardTrack(*tracks[j]) &&
                   tracks[j]->GetProgram() == t->GetProgram();
        };
        if ((i > 0 && pairedWith(i - 1)) || pairedWith(i + 1)) continue;
        auto w = written.find(t);
        if (w != written.end() && w->second && w->second->SplitsHands()) out.push_back(t);
    }
    return out;
}

// A track with nothing to read would be a staff of rests on every system: an
// unused channel, or a format-1 title track whose one text event is read as
// a lyric (lyrics of their own, as karaoke files have, are many). The part
// hides it; the song keeps it for playback and export.
void hideStavesWithoutMusic(CSong& song, CUndoManager* undo) {
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    if (!part) return;
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, 0);
    for (CTrack* track : tracks) {
        if (track->HasSoundingEvents()) continue;
        int lyrics = 0, notes = 0;
        for (int i = 0; i < track->GetMeasureCount(); ++i) {
            CTrackMeasure* m = track->GetMeasure(i, nullptr, CreateMissing::No);
            for (CTrackMeasureSlice* s = m ? m->GetFirstSlice() : nullptr; s; s = s->GetNext()) {
                notes += s->GetFirstNote() ? 1 : 0;
                lyrics += s->FindOrAddEngraveLyric(nullptr, CreateMissing::No) ? 1 : 0;
            }
        }
        for (CMidiEvent* e = track->GetEventStream() ? track->GetEventStream()->GetHead() : nullptr; e;
             e = e->GetNext())
            lyrics += e->IsLyric() ? 1 : 0;
        if (notes > 0 || lyrics > 1) continue;
        if (CStaffDescription* staff = part->FindStaffDescriptionOfTrack(track))
            if (staff->IsShown()) staff->SetHiddenState(undo, kStaffHidden);
    }
}

// The sound stays: export and playback read the events, and the staff
// shows the written octave only while the part shows transposed pitches.
void writeLowBassesOctaveHigher(CSong& song, CUndoManager* undo) {
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, 0);
    for (CTrack* track : tracks)
        if (track->GetTransposition() == 0 && IsWrittenOctaveHigher(*track))
            track->SetTransposition(undo, kOctaveHigher);
}

// The meter's beat note and its count per minute, as "\u2669 = 96". A text
// cell draws its text in a text font, so the note is the character, not the
// music font's glyph that page texts show for "<tempo>".
std::string tempoMarkText(const CMeterDef& meter, LONG microsecondsPerQuarter) {
    const std::string mark = meter.FormatTempoMark(microsecondsPerQuarter);
    const size_t equals = mark.find('=');
    const int code = mark.size() > 4 && mark[0] == '\\' ? std::atoi(mark.substr(1, 3).c_str()) : 0;
    const char* note = "\u2669";
    switch (code) {
    case 211:
        note = "\U0001D15E";
        break;
    case 212:
        note = "\u2669.";
        break;
    case 214:
        note = "\u266A.";
        break;
    case 215:
        note = "\u266A";
        break;
    case 216:
        note = "\U0001D161";
        break;
    default:
        break;
    }
    const std::string count = equals == std::string::npos ? std::string() : mark.substr(equals + 1);
    return std::string(note) + " =" + count;
}

const CEventKeySig* firstKeyEvent(const CEventStream* stream) {
    for (CMidiEvent* e = stream ? stream->GetHead() : nullptr; e; e = e->GetNext())
        if (auto* key = dynamic_cast<const CEventKeySig*>(e)) return key;
    return nullptr;
}

// A file whose tracks carry keys of their own writes a transposing
// instrument's part in its key (a B-flat trumpet reads G in a song in F).
// Such a track takes its instrument's interval as its transposition, so that
// its staff shows the written notes under that key while it still sounds as
// played; a track of an instrument that sounds as written is never
// transposed, whatever its key. The concert key is that of the tracks that
// sound as written (the conductor's when there are none): the first chunk's
// key, which the conductor holds, may well be the trumpet's.
// Only a part that shows transposed pitches takes the file's keys as written.
void writeTransposingInstrumentsInTheirKey(CSong& song, CUndoManager* undo) {
    const CStaffArrangement* part = song.GetCurrentStaffArrangement();
    const CEventKeySig* songKey = firstKeyEvent(song.GetConductor()->GetEventStream());
    if (!songKey || (part && !part->GetShowTransposedPitches())) return;
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, 0);
    const auto keyOf = [&](const CTrack* track) {
        const CEventKeySig* own = firstKeyEvent(track->GetEventStream());
        const CEventKeySig* key = own ? own : songKey;
        return CKeySigDef(key->GetCount(), key->GetKind());
    };
    const auto isPitched = [](const CTrack* track) {
        return !track->IsConductor() && !track->IsDrumTrack() && track->GetMidiChannel() != kDrumChannel &&
               track->HasSoundingEvents();
    };
    bool ownKeys = false;
    std::vector<CKeySigDef> concert;
    for (CTrack* track : tracks) {
        if (!isPitched(track)) continue;
        ownKeys = ownKeys || firstKeyEvent(track->GetEventStream());
        if (InstrumentTransposition(track->GetProgram(), track->GetName()) == 0) concert.push_back(keyOf(track));
    }
    if (!ownKeys) return;
    if (concert.empty()) concert.push_back(CKeySigDef(songKey->GetCount(), songKey->GetKind()));
    for (CTrack* track : tracks) {
        if (!isPitched(track) || track->GetTransposition() != 0) continue;
        const int t = InstrumentTransposition(track->GetProgram(), track->GetName());
        const CKeySigDef written = keyOf(track);
        if (std::any_of(concert.begin(), concert.end(),
                        [&](const CKeySigDef& sounding) { return IsKeyWrittenFor(sounding, written, t); }))
            track->SetTransposition(undo, t);
    }
}

// A pickup is the end of a bar of the meter it leads into, and is beamed
// so: four eighths before 6/8 as one and three, not four lone flags.
void groupPickupAsTheEndOfABar(CConductor& conductor, CUndoManager* undo) {
    CConductorMeasure* pickup = conductor.GetMeasureAt(0);
    const CMeterDef next = conductor.GetBeatGrouping(1);
    const CMeterDef& meter = pickup->GetMeter();
    if (next.m_den == 0 || meter.m_den == 0) return;
    const LONG nextUnit = next.GetBeatUnitTicks(), unit = meter.GetBeatUnitTicks();
    std::vector<LONG> groups;  // ticks, last first
    LONG left = pickup->GetLengthTicks();
    for (int i = next.GetGroupCount() - 1; i >= 0 && left > 0; --i) {
        const LONG g = std::min<LONG>(LONG(next.m_groups[i]) * nextUnit, left);
        groups.push_back(g);
        left -= g;
    }
    if (left > 0 || groups.empty() || groups.size() > 4) return;
    CMeterDef grouping;
    grouping.m_den = meter.m_den;
    for (size_t i = 0; i < groups.size(); ++i) {
        const LONG g = groups[groups.size() - 1 - i];
        if (g % unit != 0) return;
        grouping.m_groups[i] = BYTE(g / unit);
    }
    if (!(grouping == pickup->GetBeatGrouping())) pickup->SetBeatGrouping(undo, grouping);
}

// A first measure shorter than the one after it is a pickup: marked as an
// upbeat, it shows the meter that follows instead of a meter of its own.
void markPickup(CSong& song, CUndoManager* undo) {
    CConductor* conductor = song.GetConductor();
    if (!conductor || conductor->GetMeasureCount() < 2) return;
    const CConductorMeasure* first = conductor->GetMeasureAt(0);
    const CConductorMeasure* second = conductor->GetMeasureAt(1);
    // A full first bar of another meter (6/8 before 9/8) is no pickup.
    if (first && second && !first->IsUpbeat() && CMeasureGrid(conductor).StartsWithPickup())
        conductor->SetUpbeat(undo, 0, true);
    // The pickup is bar 0 wherever a measure number shows, not only where one is drawn.
    if (first && first->IsUpbeat() && song.GetFirstMeasureNumber() == 1) song.SetFirstMeasureNumber(0);
    if (!first || !first->IsUpbeat()) return;
    groupPickupAsTheEndOfABar(*conductor, undo);
    // A closing bar that completes the pickup is the end of the last bar, not a change of meter.
    const int lastIndex = conductor->GetMeasureCount() - 1;
    CConductorMeasure* last = conductor->GetMeasureAt(lastIndex);
    if (lastIndex >= 2 && last && last->GetMeter() == first->GetMeter() &&
        last->GetLengthTicks() + first->GetLengthTicks() == second->GetLengthTicks() &&
        last->GetMeterVisibility() == kMeterAuto)
        last->SetMeterVisibility(undo, kMeterHide);
}

}  // namespace

void AddImportedSongPageTexts(CSong& song, CUndoManager* undo) {
    if (song.GetTitleText().empty() || song.GetTitleText() == kUntitledSongTitle) {
        const std::string name = song.GetFileName(0);
        if (!name.empty()) song.SetTitle(undo, name);
    }
    CEngravePageTextList* texts = CEngravePageTextList::GetOrAdd(undo, song, true);
    if (!texts || !texts->IsEmpty()) return;
    const auto add = [&](const std::string& text, int fromTop, int y, int alignment, int firstPage, int laterPages) {
        auto* t = new CEngravePageText(undo, texts);
        t->SetText(undo, text);
        t->SetPosition(undo, fromTop, 1, 0, y);
        t->SetPages(undo, firstPage, laterPages, laterPages);
        t->SetAlignment(undo, alignment);
        return t;
    };
    // Set in the part's page-text face, larger and bold.
    CEngravePageText* title = add(kSongTitleField, 1, kTitleY, kPageTextCentred, 1, 0);
    if (CSongFontManager* fonts = song.GetFontManager()) {
        // The song's own text face: a title without one is drawn, and exported, in no named face.
        const LONG base = fonts->GetDefaultFontIndex();
        const std::string face = base >= 0 && base < fonts->GetFontCount() ? fonts->GetFontDescription(base).m_face
                                                                           : std::string();
        title->SetFont(undo, fonts->FindOrAddFont(CFontDescription(undo, 0, face, kTitleSize, kBold, 0), true, undo));
    }
    const std::string& byline = !song.GetMusicAuthor().empty() ? song.GetMusicAuthor() : song.GetCopyright();
    if (!byline.empty()) add(byline, 1, kBylineY, kPageTextRight, 1, 0);
    add(kPageNumberField, 1, kPageNumberY, kPageTextCentred, 0, 1);
    song.SetPageTextsChanged(1);
}

void AddTempoMarks(CSong& song, CUndoManager* undo) {
    CConductor* conductor = song.GetConductor();
    if (!conductor || conductor->GetMeasureCount() == 0) return;
    std::vector<LONG> ticks;
    for (CMidiEvent* e = conductor->GetEventStream() ? conductor->GetEventStream()->GetHead() : nullptr; e;
         e = e->GetNext())
        if (e->IsTempo() && (ticks.empty() || ticks.back() != e->GetTick())) ticks.push_back(e->GetTick());
    if (ticks.empty()) return;
    if (ticks.front() != 0) ticks.insert(ticks.begin(), 0);
    const LONG songEnd = conductor->GetSongEndTick();
    std::string previous;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const CLocation at = conductor->GetLocationOfTick(ticks[i]);
        const int measure = int(at.m_measure);
        if (measure >= conductor->GetMeasureCount()) break;
        const LONG until = i + 1 < ticks.size() ? ticks[i + 1] : songEnd;
        if (i > 0 && until - ticks[i] < conductor->GetMeter(measure).GetMeasureTicks()) continue;
        // A pickup counts in the meter of the bar after it.
        const CConductorMeasure* cm = conductor->GetMeasureAt(measure);
        const int counted = cm && cm->IsUpbeat() && measure + 1 < conductor->GetMeasureCount() ? measure + 1 : measure;
        const std::string text = tempoMarkText(conductor->GetMeter(counted),
                                               conductor->GetTempoAtTick(ticks[i], false, nullptr, nullptr));
        if (text == previous) continue;
        previous = text;
        CEngraveTempo* mark = FindOrAddEngraveTempoAt(conductor, measure, at.m_slice, undo, 0);
        if (mark && !mark->GetText().empty()) {
            previous = mark->GetText();
            continue;
        }
        mark = FindOrAddEngraveTempoAt(conductor, measure, at.m_slice, undo, 1);
        if (mark) mark->SetText(undo, text);
    }
}

bool IsKeyboardTrack(const CTrack& track) {
    if (track.IsConductor() || track.GetMidiChannel() == kDrumChannel || !track.HasSoundingEvents()) return false;
    const int program = track.GetProgram();
    return (program >= 0 && program <= 7) || (program >= 16 && program <= 20);
}

bool IsWrittenOctaveHigher(const CTrack& track) {
    if (track.IsConductor() || track.IsDrumTrack() || track.GetMidiChannel() == kDrumChannel) return false;
    std::vector<int> pitches;
    if (const CEventStream* stream = track.GetEventStream())
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn()) pitches.push_back(static_cast<CEventNoteOn*>(e)->GetPitch());
    if (pitches.empty()) return false;
    const auto mid = pitches.begin() + std::ptrdiff_t(pitches.size() / 2);
    std::nth_element(pitches.begin(), mid, pitches.end());
    // A keyboard player reads the sound, however deep.
    if (IsKeyboardTrack(track)) return false;
    const int program = track.GetProgram();
    const bool bassSound = (program >= kFirstBassProgram && program <= kLastBassProgram) || program == kContrabass;
    return *mid < (bassSound ? kBassSoundBelow : kAnySoundBelow);
}

int TranscribeImportedSong(CSong& song, const CTranscriptionOptions& options, const SImportTranscriptionOptions& road) {
    // Before the clefs are chosen, which read the written pitches.
    try {
        writeLowBassesOctaveHigher(song, GetSongEditContext(song));
        writeTransposingInstrumentsInTheirKey(song, GetSongEditContext(song));
    } catch (const COndrelException& e) {
        SetLastEngineError(e.GetCode(), e.GetMessage().c_str(), e.GetDetail().c_str());
        return 0;
    }
    STranscribeSongArgs args;
    args.keyCount = road.keyCount;
    args.keyKind = road.keyKind;
    args.dropEmptyEnd = true;
    CTranscribedTracks written;
    if (!TranscribeSong(song, options, args, &written)) return 0;
    CUndoManager* undo = GetSongEditContext(song);
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, 0);
    std::vector<std::pair<CTrack*, CTrack*>> splitPairs;
    for (CTrack* track : road.splitHands ? tracksToSplit(tracks, written) : std::vector<CTrack*>()) {
        SHandSplitResult hands;
        if (!CHandSplitter::SplitHands(*track, undo, options, *written[track], hands)) return 0;
        try {
            if (hands.rightWritten) FinishTrackTranscription(options, *hands.rightHand, *hands.rightWritten, undo);
            if (hands.leftWritten) FinishTrackTranscription(options, *hands.leftHand, *hands.leftWritten, undo);
            moveLyricsToRightHand(*track, *hands.rightHand, undo);
            replaceStaff(song, *track, hands, undo);
            splitPairs.emplace_back(hands.rightHand, hands.leftHand);
        } catch (const COndrelException& e) {
            SetLastEngineError(e.GetCode(), e.GetMessage().c_str(), e.GetDetail().c_str());
            return 0;
        }
    }
    try {
        hideStavesWithoutMusic(song, undo);
        AddKeyboardBraces(song, undo, splitPairs);
        markPickup(song, undo);
        AddImportedSongPageTexts(song, undo);
        AddTempoMarks(song, undo);
    } catch (const COndrelException& e) {
        SetLastEngineError(e.GetCode(), e.GetMessage().c_str(), e.GetDetail().c_str());
        return 0;
    }
    return 1;
}

}  // namespace KE
