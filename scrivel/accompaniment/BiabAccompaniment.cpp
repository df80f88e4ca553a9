/*
 * Makes a new accompaniment, or remakes part of an earlier one, by exchanging files with an
 * outside program. GenerateBiabAccompaniment writes the song's chords and form into a private
 * folder, lets the caller's run step start the program, then has ReadBiabOutput load each MIDI
 * part into a scratch song and copy its notes into the real one. An empty selection means a new
 * take with its own staff arrangement; otherwise the selected staves have a range of measures
 * replaced. Take numbers and part tags stored on the tracks link a later run to the staves made
 * here. Edits go through the song's active undo manager.
 */
#include "scrivel/accompaniment/BiabAccompaniment.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/core/AtomicFile.h"
#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/OutputDevice.h"
#include "scrivel/song/OutputDeviceConfig.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/HandSplitter.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace fs = std::filesystem;

namespace {

// NextTakeName both writes this mark and searches for it in the arrangement's name, so changing it
// would stop arrangements named earlier from being recognized as takes.
constexpr const char* kTakeMark = "Take #";
// The one part whose notes are split over two staves; it is compared with the name in the
// program's list, not with the track name.
constexpr const char* kPianoPart = "BBPiano";
// The two hand tags serve as short names and as stored part tags. Selected looks for the same
// strings when a hand is generated again, so what is written and what is searched must stay equal.
constexpr const char* kRightTag = "BBPno RH";
constexpr const char* kLeftTag = "BBPno LH";
// Counted from 1 as in the program's part list; tracks count channels from 0, so one is subtracted
// when the channel is set.
constexpr int kPartDrumChannel = 10;
// The program reads the folder's path into a buffer of this size.
constexpr size_t kMaxFolderPath = 259;

// The cast matters: toupper is undefined for negative values, which a plain char can hold for
// bytes above 127.
std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The exchange folder: made afresh for each run, readable by its owner only,
// and removed with everything in it once the parts are read.
class CExchangeFolder {
public:
    // An empty base stands for the system's temporary directory. mkdtemp writes the chosen letters
    // over the six X's in place, so the pattern must be a writable string of our own, and m_path
    // is set only once the folder exists.
    bool Make(const std::string& base) {
        std::error_code ec;
        const fs::path parent = base.empty() ? fs::temp_directory_path(ec) : fs::path(base);
        if (ec) return false;
        std::string pattern = (parent / "cantrix-accompaniment-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return false;  // mode 0700
        m_path = pattern;
        return true;
    }
    // The error_code form keeps remove_all from throwing a filesystem error out of the destructor;
    // a folder that cannot be removed is left behind silently.
    ~CExchangeFolder() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    // Empty until Make has succeeded, which tells the destructor that there is nothing to remove.
    std::string m_path;
};

bool WriteFile(const std::string& path, const std::string& bytes) { return CAtomicFile::Write(path, bytes); }

// The part's track name: a drum part keeps the program's name; a pitched
// part keeps it when its General MIDI sound's name holds the name's words
// (after the "BB" prefix), else takes "BB" and the sound's abbreviation.
std::string TrackNameOf(const SBiabOutputPart& part) {
    if (part.channel == kPartDrumChannel) return part.name;
    std::string program, abbreviation;
    if (!GetGMProgramNames(part.patch, program, abbreviation)) return part.name;
    // A name of two characters or fewer leaves an empty rest, which is found in every string, so
    // such a part keeps its name.
    const std::string rest = part.name.size() > 2 ? part.name.substr(2) : std::string();
    // For instance "BBBass" stays when the sound is called "Acoustic Bass", since "BASS" occurs in
    // it; with a sound whose name lacks that word the part is named after the sound's abbreviation
    // instead. Both sides are put in capitals so that case does not count.
    if (Upper(program).find(Upper(rest)) != std::string::npos) return part.name;
    return "BB" + abbreviation;
}

// The first track of the scratch song that holds notes.
CTrack* PlayedTrack(CSong& scratch) {
    // The track returned belongs to the scratch song, so it can be used only while that song
    // exists.
    POSITION pos = nullptr;
    for (CTrack* track = scratch.GetFirstTrack(pos, 1); track; track = scratch.GetNextTrack(pos)) {
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
            if (dynamic_cast<CEventNoteOn*>(e)) return track;
    }
    return nullptr;
}

// The source's notes of [start, end) into the target, moved by shift.
void CopyNotes(CTrack& source, CTrack& target, LONG start, LONG end, LONG shift, CUndoManager* undo) {
    // A note is chosen by where it starts: one that begins before start is left out even if it
    // sounds into the range.
    for (CMidiEvent* e = source.GetNextEvent(nullptr); e; e = e->GetNext()) {
        auto* note = dynamic_cast<CEventNoteOn*>(e);
        if (!note || note->GetTick() < start || note->GetTick() >= end) continue;
        // A note lasts at least one tick and is cut at the end of the range. With a range of 3840
        // to 7680 and a shift of -3840, a note at 7200 lasting 960 ticks would end at 8160; it is
        // cut to 7680 and lands at 3360 to 3840.
        const LONG release = std::min<LONG>(note->GetTick() + std::max<LONG>(1, note->GetDurationOrZero()), end);
        target.CreateNoteOnOffEvents(undo, note->GetTick() + shift, note->GetPitch(), note->GetVelocity(),
                                     release + shift, note->GetOffVelocity());
    }
}

// A staff of the earlier take chosen for generating again, by its part name.
CTrack* Selected(const SBiabRequest& request, const std::string& tag) {
    // The first match wins and null entries are passed over. The take number is not compared.
    for (CTrack* track : request.selection)
        if (track && track->GetAccompanimentPartTag() == tag) return track;
    return nullptr;
}

// The target's notes of the song region give way to the source's notes of
// [start, end) moved by shift, and the region is transcribed again.
void ReplaceRegion(CTrack& source, CTrack& target, LONG start, LONG end, LONG shift, const SBiabRegions& regions,
                   const CTranscriptionOptions& options, CUndoManager* undo) {
    // The old notes are gathered first because deleting one while walking the list would pull the
    // event out from under GetNext. Gathering also has to come before CopyNotes, or the new notes
    // would be deleted with the old. Notes that start before the region and ring into it stay.
    std::vector<CEventNoteOn*> old;
    for (CMidiEvent* e = target.GetNextEvent(nullptr); e; e = e->GetNext())
        if (auto* note = dynamic_cast<CEventNoteOn*>(e);
            note && e->GetTick() >= start + shift && e->GetTick() < end + shift)
            old.push_back(note);
    for (CEventNoteOn* note : old) note->Delete(undo);
    CopyNotes(source, target, start, end, shift, undo);
    // The measures given here are the song's own, so the caller must pass regions that cover the
    // same stretch as start and end after the shift.
    RetranscribeTrack(target, undo, options, {}, CLocation(regions.songStart, CSlice::FromTicks(0)),
                      CLocation(regions.songStart + regions.measureCount, CSlice::FromTicks(0)), 0);
}

// Besides the visible names, such as "BBBass #3", this stores the take number that GetTakeCount
// reads and the tag that Selected reads. A staff without them would not be counted or found by a
// later run.
void NameTrack(CTrack& track, const std::string& name, const std::string& shortName, int take, const std::string& tag,
               CUndoManager* undo) {
    const std::string numbered = name + " #" + std::to_string(take);
    track.SetName(undo, numbered.c_str());
    track.SetShortName(undo, shortName + " #" + std::to_string(take));
    track.SetAccompanimentPartNumber(undo, take);
    track.SetAccompanimentPartTag(undo, tag);
}

}  // namespace

// Gives the length in measures of the sections with codes 1 to 4, at index code - 1: intro, second
// section, main section and ending as WriteFormSections uses them. Codes 1, 1, none, 3, 3 give 2,
// 0, 2, 0. Only the first run of a code counts; a later run of the same code adds nothing.
std::array<int, 4> CBiabAccompaniment::ReadFormSections(const CSong& song) {
    std::array<int, 4> lengths{};
    const CConductor* conductor = song.GetConductor();
    const int count = conductor ? conductor->GetMeasureCount() : 0;
    std::array<int, 4> starts{-1, -1, -1, -1};
    for (int m = 0; m < count; ++m) {
        const CConductorMeasure* measure = conductor->GetMeasureAt(m);
        const int code = measure ? measure->GetAccompanimentSection() : 0;
        if (code >= 1 && code <= 4 && starts[size_t(code - 1)] < 0) starts[size_t(code - 1)] = m;
    }
    // A section runs from its start over the measures that carry its code:
    // measures without a code belong to none.
    for (size_t k = 0; k < 4; ++k) {
        if (starts[k] < 0) continue;
        int end = starts[k];
        while (end < count && conductor->GetMeasureAt(end) &&
               conductor->GetMeasureAt(end)->GetAccompanimentSection() == int(k + 1))
            ++end;
        lengths[k] = end - starts[k];
    }
    return lengths;
}

// Gives every measure a code, and whatever the three lengths leave over becomes code 3. With 12
// measures, an intro of 2, a second section of 4 and an ending of 2, measures 0-1 get code 1, 2-5
// code 2, 6-9 code 3 and 10-11 code 4. Measures that already have their code are not touched.
void CBiabAccompaniment::WriteFormSections(CSong& song, int intro, int section2, int ending, CUndoManager* undo) {
    CConductor* conductor = song.GetConductor();
    const int count = conductor ? conductor->GetMeasureCount() : 0;
    for (int m = 0; m < count; ++m) {
        // Written in that order, the ending's measures keep code 4 when the sections overlap.
        const int code = m >= count - ending ? 4 : m < intro ? 1 : m < intro + section2 ? 2 : 3;
        CConductorMeasure* measure = conductor->GetMeasureAt(m);
        if (measure && measure->GetAccompanimentSection() != code) measure->SetAccompanimentSection(undo, code);
    }
}

// The result is the highest take number found on a track, not a number of tracks; it is 0 when no
// track belongs to a take. Adding one therefore gives a number that is free even when earlier
// takes were deleted.
int CBiabAccompaniment::GetTakeCount(const CSong& song) {
    int count = 0;
    POSITION pos = nullptr;
    for (CTrack* track = song.GetFirstTrack(pos, 1); track; track = song.GetNextTrack(pos))
        count = std::max(count, track->GetAccompanimentPartNumber());
    return count;
}

// Regenerating inside a take keeps its name and advances a letter: "Take #3" becomes "Take #3a",
// then "Take #3b"; after "z" the name stays as it is, as it does when other text follows the
// number. A new take, or a current arrangement without the mark, gets the next number, with the
// style's title in front when there is one.
int CBiabAccompaniment::NextTakeName(CSong& song, bool newTake, std::string& name, const std::string& styleTitle) {
    const CStaffArrangement* current = song.GetCurrentStaffArrangement();
    const std::string currentName = current ? current->GetName() : std::string();
    const size_t mark = currentName.find(kTakeMark);
    if (!newTake && mark != std::string::npos) {
        name = currentName.substr(0, std::min<size_t>(currentName.size(), 511));
        const size_t digits = mark + std::string_view(kTakeMark).size();
        size_t end = digits;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
        if (end > digits && end == name.size())
            name += 'a';
        else if (end > digits && end + 1 == name.size() && name[end] >= 'a' && name[end] <= 'y')
            ++name[end];
        return GetTakeCount(song);
    }
    const int count = GetTakeCount(song) + 1;
    name = std::string(kTakeMark) + std::to_string(count);
    if (!styleTitle.empty()) name = styleTitle + " " + name;
    return count;
}

// Finds which measures of the song are to be filled and at which measure of the program's MIDI
// files their music begins. Measures count from 0 in both.
bool CBiabAccompaniment::ComputeRegions(const CSong& song, const SBiabRequest& request, int introLength,
                                        SBiabRegions& regions, std::string& message) {
    const CConductor* conductor = song.GetConductor();
    if (request.selection.empty()) {
        regions.songStart = 0;
        regions.measureCount = conductor ? conductor->GetMeasureCount() : 0;
        // The parts are taken to carry two measures before the music, less what the song has as
        // intro: without an intro reading starts at measure 2, with one measure at 1, with two at
        // 0.
        regions.scratchStart = introLength < 3 ? 2 - introLength : 0;
    } else {
        regions.songStart = int(request.rangeStart.m_measure);
        // The end is exclusive, and a range that stops inside a measure takes in the whole of it.
        // From measure 8 to the very start of 12 is 4 measures; to a later point in 12 it is 5.
        const int end = int(request.rangeEnd.m_measure) + (request.rangeEnd.m_slice.ToTicks() != 0 ? 1 : 0);
        regions.measureCount = std::max(0, end - regions.songStart);
        // The same two-measure offset applies to a range: with no intro, song measure 8 is read
        // from measure 10 of the part, and with an intro of two from measure 8.
        regions.scratchStart = std::max(0, regions.songStart - introLength + 2);
    }
    if (regions.measureCount > kMaxMeasures) {
        message = "No more than 250 Band-in-a-Box measures can be generated";
        return false;
    }
    return true;
}

bool CBiabAccompaniment::GenerateBiabAccompaniment(CSong& song, const SBiabRequest& request,
                                                   const CTranscriptionOptions& options, std::string& message) {
    CUndoManager* undo = song.GetActiveUndoManager();
    CConductor* conductor = song.GetConductor();
    const bool newTake = request.selection.empty();
    const std::string styleTitle = fs::path(request.styleFilePath).stem().string();
    // Read before any lead-in is inserted; the chorus numbers and the rewritten sections below are
    // worked out from these original lengths.
    const std::array<int, 4> form = ReadFormSections(song);
    std::string takeName;
    const int take = NextTakeName(song, newTake, takeName, styleTitle);

    CStaffArrangement* arrangement = nullptr;
    if (newTake) {
        arrangement = CStaffArrangement::CreateStaffArrangement(undo, song.GetPartList(),
                                                                song.GetCurrentStaffArrangement());
        if (!arrangement) {
            message = "Internal error 871. Cannot create BIAB part";
            return false;
        }
        arrangement->ApplyMuteStatesToTracks(undo);
    }

    if (request.documentsFolder.empty() || !fs::is_directory(request.documentsFolder)) {
        message = "Cannot find temporary directory for BIAB BBIOFolder.txt";
        return false;
    }
    // Lives until this function returns, on whichever path, and takes the files with it. The parts
    // must therefore be read before the return.
    CExchangeFolder folder;
    const std::string pointer = (fs::path(request.documentsFolder) / CBiabExchange::kFolderFileName).string();
    // The tests run in this order because the folder's path is known only after Make, and the
    // pointer file must not name a folder the program could not read into its buffer.
    if (!folder.Make(request.temporaryBase) || folder.Path().size() > kMaxFolderPath ||
        !WriteFile(pointer, CBiabExchange::AsTextMode("BBIOFolder=" + folder.Path() + "\n"))) {
        message = "Cannot not create temporary file " + pointer;
        return false;
    }
    if (arrangement) arrangement->SetName(undo, takeName, true);

    // Two lead-in measures before a song without an intro of its own; they
    // open the intro, and the regenerated range moves with the music.
    SBiabRequest moved = request;
    // An intro of one measure is still lengthened, so it ends up with three. The first measure has
    // to exist because its meter and beat grouping are used for the inserted ones.
    if (request.leadIn && form[0] <= 1 && conductor && conductor->GetMeasureAt(0)) {
        conductor->InsertMeasures(undo, conductor->GetMeter(0), conductor->GetBeatGrouping(0), 0, 2, true, false, true,
                                  false, nullptr);
        for (int m = 0; m < 2; ++m) conductor->GetMeasureAt(m)->SetAccompanimentSection(undo, 1);
        // A range that starts at measure 0 keeps its start and so takes in the new lead-in; its
        // end moves in either case. A range of 0 to 8 becomes 0 to 10, and 4 to 8 becomes 6 to 10.
        if (moved.rangeStart.m_measure > 0) moved.rangeStart.m_measure += 2;
        moved.rangeEnd.m_measure += 2;
        // The song's sections follow the music to their new measures; a song
        // without sections is given none beyond its lead-in.
        if (form[0] + form[1] + form[2] + form[3] > 0) WriteFormSections(song, form[0] + 2, form[1], form[3], undo);
    }

    SBiabInputRecord record;
    record.song = &song;
    record.outputTextFile = (fs::path(folder.Path()) / CBiabExchange::kOutputFileName).string();
    record.executablePath = request.executablePath;
    record.firstCountedMeasure = request.leadIn ? 2 : 0;
    // Counted from 1, with the second section ahead of the chorus: a second section of 8 measures
    // and a main section of 16 give 9 to 24. The intro's length does not enter here.
    record.chorusBegin = form[1] + 1;
    record.chorusEnd = form[1] + form[2];
    const std::int32_t microseconds = conductor ? conductor->GetTempoAtTick(0, false, nullptr, nullptr) : 0;
    // Microseconds per beat become whole beats per minute, rounded down: 500000 gives 120 and
    // 700000 gives 85. Without a tempo 120 is used, which also avoids a division by zero.
    record.tempo = microseconds > 0 ? int(60000000 / microseconds) : 120;
    record.styleFilePath = request.styleFilePath;
    if (const CConductorMeasure* first = conductor ? conductor->GetMeasureAt(0) : nullptr)
        record.key = first->GetSoundingKey();
    if (!CBiabExchange::PrepareBiabInput(record, (fs::path(folder.Path()) / CBiabExchange::kInputFileName).string(),
                                         message))
        return false;

    // The run step gets the executable's folder rather than having the
    // process's working folder changed under every other thread.
    if (request.run) request.run({folder.Path(), fs::path(request.executablePath).parent_path().string()});

    SBiabRegions regions;
    // The sections are read again because a lead-in may have lengthened the intro since the first
    // reading. The list is opened right after this, so the run step must not return before the
    // program has finished writing; its own success is not reported, and a missing list shows up
    // as a failure to open it.
    if (!ComputeRegions(song, moved, ReadFormSections(song)[0], regions, message)) return false;
    const CMeterDef meter = conductor ? conductor->GetMeter(0) : CMeterDef(4, 4);
    if (!ReadBiabOutput(song, record.outputTextFile, takeName, take, arrangement, moved, regions, meter, options,
                        message))
        return false;
    // The new arrangement becomes current only after the parts were read successfully. Mute states
    // are applied a second time because the tracks did not exist the first time.
    if (arrangement) {
        song.SetCurrentStaffArrangement(undo, arrangement);
        // The take's new staves play as its part says.
        arrangement->ApplyMuteStatesToTracks(undo);
    }
    return true;
}

bool CBiabAccompaniment::ReadBiabOutput(CSong& song, const std::string& outputPath, const std::string& takeName,
                                        int takeNumber, CStaffArrangement* arrangement, const SBiabRequest& request,
                                        const SBiabRegions& regions, const CMeterDef& meter,
                                        const CTranscriptionOptions& options, std::string& message) {
    std::vector<SBiabOutputPart> parts;
    if (!CBiabExchange::ReadOutput(outputPath, parts, message)) return false;
    // All names are checked before the first is used in a path or a track is made, so one bad name
    // refuses the whole list with the song's tracks unchanged.
    for (const SBiabOutputPart& part : parts)
        if (!CBiabExchange::IsPlainPartName(part.name)) {
            message = "The accompaniment part name \"" + part.name + "\" is not a plain file name.";
            return false;
        }
    CUndoManager* undo = song.GetActiveUndoManager();
    CConductor* conductor = song.GetConductor();
    const bool newTake = request.selection.empty();
    // Every measure of the parts is taken to be as long as the song's first, so scratch positions
    // are plain multiples, whereas song positions are asked of the conductor.
    const LONG measureTicks = meter.GetMeasureTicks();
    const LONG scratchStart = LONG(regions.scratchStart) * measureTicks;
    const LONG scratchEnd = scratchStart + LONG(regions.measureCount) * measureTicks;
    // With measures of 1920 ticks and a new take without an intro, scratchStart is 3840 and the
    // shift is 0 - 3840, so a note at tick 3840 of the part lands at tick 0 of the song.
    const LONG shift = conductor->GetMeasureStartTick(regions.songStart) - scratchStart;
    const LONG songStart = conductor->GetMeasureStartTick(regions.songStart);
    const std::string label = "For " + takeName;
    const fs::path folder = fs::path(outputPath).parent_path();
    // The measures the song has before the parts are read: any the reading
    // adds after them that hold nothing go again.
    const int measuresBefore = conductor->GetMeasureCount();
    COutputDevice* device = request.midiConfig ? request.midiConfig->GetDefaultOutputDevice() : nullptr;
    int placed = 0;

    for (const SBiabOutputPart& part : parts) {
        const std::string path = (folder / (part.name + CBiabExchange::kPartExtension)).string();
        CSong scratch(nullptr, nullptr, nullptr, 0);
        scratch.SetUndoEnabled(0);
        CMidiImportOptions import;
        import.makeFullScorePart = false;
        import.makeTrackParts = false;
        import.quiet = true;
        // A part that cannot be loaded, or that has no notes, is skipped rather than failing the
        // take; the count of placed parts decides at the end.
        if (!LoadMidiFileIntoSong(path, scratch, import)) continue;
        CTrack* source = PlayedTrack(scratch);
        if (!source) continue;
        const std::string trackName = TrackNameOf(part);
        const bool piano = part.name == kPianoPart;

        CTrack* target = nullptr;
        // Regenerating the piano needs a new track too: the part arrives as one track and must be
        // split into hands before the selected staves can take their notes.
        if (newTake || piano) {
            target = conductor->CreateTrack(undo, false, Placement::After, nullptr);
            // The device has to be set before the search for a free channel, which asks by the
            // track's device name.
            if (device) target->SetOutputDeviceName(undo, device->GetName());
            if (part.channel == kPartDrumChannel) {
                target->SetMidiChannel(undo, kPartDrumChannel - 1);
                target->InitDrumFlag(undo);
            } else {
                int channel = 0;
                // When no channel is free the track keeps the one it was created with.
                if (song.FindFreeChannel(&channel, target->GetOutputDeviceName().c_str(), false))
                    target->SetMidiChannel(undo, channel);
            }
            // The two bank numbers are joined into one, the first counting 128 each: 1 and 3 give
            // 131.
            target->SetInstrumentSound(undo, part.bank0 * 128 + part.bank32, part.patch, false);
            // The slot is the first number of the part's row in the list. One outside the caller's
            // table leaves volume and pan as the new track has them.
            if (part.slot >= 0 && size_t(part.slot) < request.volumeAndPan.size()) {
                target->SetVolume(undo, request.volumeAndPan[size_t(part.slot)].first);
                target->SetPan(undo, request.volumeAndPan[size_t(part.slot)].second);
            }
        } else {
            target = Selected(request, part.name);
            if (!target) continue;
        }

        std::unique_ptr<CWrittenTrack> written;
        try {
            if (!newTake && !piano) {
                // The staff keeps its name, tag and take number; only its notes in the range
                // change.
                ReplaceRegion(*source, *target, scratchStart, scratchEnd, shift, regions, options, undo);
                ++placed;
                continue;
            }
            CopyNotes(*source, *target, scratchStart, scratchEnd, shift, undo);
            TranscribeTrack(options, {}, *target, undo, &written);
            NameTrack(*target, trackName, trackName, takeNumber, trackName, undo);

            SHandSplitResult hands;
            // The split works on the written form that TranscribeTrack has just filled in, so it
            // must follow the transcription. If a new take's piano is not split, it stays on one
            // staff like the other parts.
            if (piano && written && CHandSplitter::SplitHands(*target, undo, options, *written, hands)) {
                if (hands.rightWritten) FinishTrackTranscription(options, *hands.rightHand, *hands.rightWritten, undo);
                if (hands.leftWritten) FinishTrackTranscription(options, *hands.leftHand, *hands.leftWritten, undo);
                // The notes now live on the two hand tracks, so the undivided track would double
                // them.
                song.GetTrackList()->DeleteTrack(undo, target);
                if (!newTake) {
                    // The selected hands take the new hands' notes; the new
                    // tracks only carried them.
                    const LONG songEnd = songStart + (scratchEnd - scratchStart);
                    bool any = false;
                    for (auto [hand, tag] :
                         {std::pair{hands.rightHand, kRightTag}, std::pair{hands.leftHand, kLeftTag}})
                        if (CTrack* selected = Selected(request, tag)) {
                            // The hands already lie at song positions, hence songStart and songEnd
                            // with no shift. If just one hand is selected, the other's new notes
                            // disappear with its carrier track below.
                            ReplaceRegion(*hand, *selected, songStart, songEnd, 0, regions, options, undo);
                            any = true;
                        }
                    song.GetTrackList()->DeleteTrack(undo, hands.rightHand);
                    song.GetTrackList()->DeleteTrack(undo, hands.leftHand);
                    if (any) ++placed;
                    continue;
                }
                NameTrack(*hands.rightHand, "BBPiano RH", kRightTag, takeNumber, kRightTag, undo);
                NameTrack(*hands.leftHand, "BBPiano LH", kLeftTag, takeNumber, kLeftTag, undo);
                for (CTrack* hand : {hands.rightHand, hands.leftHand}) {
                    hand->SetInstrumentName(undo, label);
                    if (arrangement) arrangement->AddStaffDescription(undo, hand, Placement::After, nullptr);
                }
                const std::string brace = std::string(kPianoPart) + " #" + std::to_string(takeNumber);
                AddEngraveBracket(undo, *conductor, hands.rightHand, hands.leftHand, kEngraveBrace, &brace);
            } else if (!newTake) {
                // A piano part whose hands were not selected stays out.
                song.GetTrackList()->DeleteTrack(undo, target);
                // Other regenerated parts have left the loop body earlier, so this is reached only
                // by a piano that was not split; it does not count as placed.
                continue;
            } else {
                target->SetInstrumentName(undo, label);
                if (arrangement) arrangement->AddStaffDescription(undo, target, Placement::After, nullptr);
            }
            ++placed;
        } catch (const COndrelException& e) {
            // An error while transcribing ends the reading of all parts, not just this one, and
            // its text goes to the caller.
            message = e.GetMessage();
            return false;
        }
    }
    if (conductor->GetMeasureCount() > measuresBefore) song.RemoveTrailingEmptyMeasures(undo, measuresBefore);
    // Skipped parts are not errors by themselves; a run that placed none is.
    if (placed == 0) {
        message =
            "To re-generate part of a Band-in-a-Box accompaniment, select one or more staves in a previous "
            "'take'.\n\nTo generate a completely new Band-in-a-Box accompaniment, remove any selection before "
            "using the command.";
        return false;
    }
    return true;
}

}  // namespace KE
