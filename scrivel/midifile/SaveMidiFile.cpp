#include "scrivel/midifile/SaveMidiFile.h"

#include <map>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "platform/core/AtomicFile.h"
#include "platform/core/TextCodec.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/OutputDevice.h"
#include "scrivel/song/OutputDeviceConfig.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE {

namespace {

const char kTransactionName[] = "Internal WriteTrack";
constexpr int kNoProgram = 128;

// Texts go out in Windows-1252 when they fit, else as UTF-8.
std::string fileText(const std::string& utf8) {
    return TextCodec::FitsWindows1252(utf8) ? TextCodec::Utf8ToWindows1252(utf8) : utf8;
}

// The export's additions go into a transaction that is rolled back; a song
// without undo has them taken out one by one instead.
class CExportEdit {
public:
    explicit CExportEdit(CSong* song) {
        if (song->IsUndoEnabled()) {
            m_undo = song->GetUndoManager();
            m_open = m_undo->BeginTransaction(kTransactionName, 0) != nullptr;
        }
    }
    ~CExportEdit() {
        if (m_open)
            m_undo->RollBackTransaction();
        else
            for (CMidiEvent* e : m_added) e->Delete(nullptr);
    }
    CExportEdit(const CExportEdit&) = delete;
    CExportEdit& operator=(const CExportEdit&) = delete;

    CUndoManager* Undo() const { return m_open ? m_undo : nullptr; }
    bool RollsBack() const { return m_open; }
    // An event the export made, to go again at the end.
    void Added(CMidiEvent* e) {
        if (!m_open) m_added.push_back(e);
    }

private:
    CUndoManager* m_undo = nullptr;
    bool m_open = false;
    std::vector<CMidiEvent*> m_added;
};

// Lyric events made from the track's engraved lyrics, written back in the
// karaoke conventions the importer reads: a closing "-" goes (the word goes
// on), "/" and "\\" become a line feed and a carriage return, and any other
// syllable ends its word with a space.
std::vector<CMidiEvent*> createLyricEventsFromEngraved(CTrack* track, CUndoManager* undo) {
    std::vector<CMidiEvent*> made;
    CConductor* conductor = track->GetSong() ? track->GetSong()->GetConductor() : nullptr;
    if (!conductor) return made;
    auto lineEnd = [](char c) { return c == '/' ? '\n' : '\r'; };
    auto isMarker = [](char c) { return c == '/' || c == '\\'; };
    for (int i = 0; i < track->GetMeasureCount(); ++i) {
        // A measure of nothing kept as its state holds no lyric.
        CTrackMeasure* measure = track->GetHeldMeasure(i);
        if (!measure && track->GetMeasureArray()->GetState(i)) continue;
        if (!measure) KE_INTERNAL_ERROR();
        for (CTrackMeasureSlice* slice = measure->GetFirstSlice(); slice; slice = slice->GetNext()) {
            CTrackMeasureSliceEngrave* lyric = slice->FindOrAddEngraveLyric(nullptr, CreateMissing::No);
            if (!lyric) continue;
            std::string text = lyric->GetText();
            const std::int32_t tick = conductor->GetTickOfLocation(slice->GetLocation());
            auto add = [&](const std::string& t) {
                made.push_back(new CEventLyric(undo, track->GetEventStream(), tick, t, true));
            };
            if (!text.empty() && text.back() == '-') {
                text.pop_back();
            } else if (!text.empty() && isMarker(text.back())) {
                const char last = text.back();
                text.pop_back();
                if (!text.empty() && isMarker(text.back())) {
                    add(std::string(1, lineEnd(last)));
                    text.back() = lineEnd(text.back());
                } else {
                    text.push_back(lineEnd(last));
                }
            } else {
                text.push_back(' ');
            }
            add(text);
        }
    }
    return made;
}

// Sound changes placed at their engraved positions, with their key-switch
// notes, by the engraved layer when it has joined.
void placeSoundChangesAtEngravedPositions(CTrack* track, CUndoManager* undo) {
    if (CEngrave::s_pfnPrepareSoundChanges) CEngrave::s_pfnPrepareSoundChanges(track, undo);
}

// The bank-select method of the track's output device, found by name in
// the configuration; "Normal" without a configuration or such a device.
int bankSelectMethodOf(const CTrack* track, COutputDeviceConfig* config) {
    COutputDevice* device = config ? config->FindOutputDevice(track->GetOutputDeviceName(), false) : nullptr;
    return device ? device->GetOptionWord() : 0;
}

}  // namespace

CSaveMidiFile::CSaveMidiFile(CStaffArrangement* part, CSong* song, COutputDeviceConfig* midiConfig)
    : m_part(part), m_song(song), m_trackList(song->GetTrackList()), m_midiConfig(midiConfig) {
    KE_CHECK(m_trackList && song->GetConductor());
    POSITION pos = nullptr;
    for (CTrack* t = m_trackList->GetFirstTrack(pos); t; t = m_trackList->GetNextTrack(pos)) {
        int channel = t->GetMidiChannel();
        if (!t->IsConductor() && IsFileMidiChannel(channel)) m_channelUsed[channel] = true;
    }
    if (part) {
        // Hidden staves too: every staff of the part becomes a track of the file.
        for (CStaffDescription* staff = part->GetFirstStaffDescription(pos, 0); staff;
             staff = part->GetNextStaffDescription(pos, 0)) {
            CTrack* track = staff->GetTrack();
            if (!track) KE_INTERNAL_ERROR();
            if (!track->IsConductor()) m_tracks.push_back(track);
        }
    }
    if (CNamedSysExList* batches = GetSongSysExList(song)) batches->ClearWritten();
}

CSaveMidiFile::~CSaveMidiFile() = default;

std::int32_t CSaveMidiFile::GetLastEventTick() const {
    std::int32_t last = 0;
    for (const CTrack* track : m_tracks) {
        const CEventStream* stream = track->GetEventStream();
        if (stream && !stream->IsEmpty()) last = std::max(last, stream->GetTail()->GetTick());
    }
    return last;
}

size_t CSaveMidiFile::EstimateFileSize() const {
    // A note is written as two messages of about four bytes each; most other
    // events take less. Chunk headers and end-of-track markers come on top.
    constexpr size_t kBytesPerEvent = 8;
    constexpr size_t kBytesPerTrack = 64;
    size_t events = 0;
    auto count = [&](const CEventStream* stream) {
        if (stream) events += size_t(stream->CountEvents());
    };
    if (m_song && m_song->GetConductor()) count(m_song->GetConductor()->GetEventStream());
    for (const CTrack* track : m_tracks) count(track->GetEventStream());
    return events * kBytesPerEvent + size_t(GetTrackCount() + 1) * kBytesPerTrack;
}

void CSaveMidiFile::WriteTrack(int trackIndex, void*) {
    if (trackIndex == 0) {
        writeConductor();
        return;
    }
    if (trackIndex < 1 || trackIndex > int(m_tracks.size())) KE_INTERNAL_ERROR();
    writeStaffTrack(m_tracks[size_t(trackIndex - 1)]);
}

void CSaveMidiFile::writeTimeSignature(std::int32_t tick, int numerator, int denominator) {
    // The power of two of the denominator; 64 is the shortest note value a meter reads back with.
    int power = 0;
    for (int d = std::min(denominator, 64); d > 1 && d % 2 == 0; d /= 2) ++power;
    const BYTE data[4] = {BYTE(numerator), BYTE(power), 24, 8};
    WriteMetaEvent(tick, 0x58, data, 4);
}

// One key signature per tick: where the measures' key was added beside a key
// event of the same tick, the one the score shows is written, and an event
// the song already had that says the same key is kept for its mode.
std::unordered_set<CMidiEvent*> CSaveMidiFile::chooseKeySignatures(CEventStream* stream,
                                                                   const std::unordered_set<CMidiEvent*>& original) {
    std::map<std::int32_t, std::vector<CEventKeySig*>> byTick;
    for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
        if (auto* key = dynamic_cast<CEventKeySig*>(e)) byTick[e->GetTick()].push_back(key);
    auto sameKey = [](const CEventKeySig* a, const CEventKeySig* b) {
        return a->GetCount() == b->GetCount() && (a->GetCount() == 0 || a->GetKind() == b->GetKind());
    };
    std::unordered_set<CMidiEvent*> chosen;
    for (auto& [tick, list] : byTick) {
        CEventKeySig* shown = nullptr;
        for (CEventKeySig* key : list)
            if (!original.count(key)) shown = key;
        CEventKeySig* pick = shown ? shown : list.back();
        if (shown)
            for (CEventKeySig* key : list)
                if (original.count(key) && sameKey(key, shown)) pick = key;
        chosen.insert(pick);
    }
    return chosen;
}

void CSaveMidiFile::writeConductor() {
    CConductor* conductor = m_song->GetConductor();
    CEventStream* stream = conductor->GetEventStream();
    CExportEdit edit(m_song);

    std::unordered_set<CMidiEvent*> before;
    for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
        if (dynamic_cast<CEventKeySig*>(e)) before.insert(e);
    CreateKeySignatureEventsFromMeasures(edit.Undo(), conductor);
    if (!edit.RollsBack())
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
            if (dynamic_cast<CEventKeySig*>(e) && !before.count(e)) edit.Added(e);
    const std::unordered_set<CMidiEvent*> keys = chooseKeySignatures(stream, before);

    const std::string& copyright = m_song->GetCopyright();
    if (!copyright.empty()) {
        std::string text = fileText(copyright);
        WriteMetaEvent(0, 2, reinterpret_cast<const BYTE*>(text.data()), std::int64_t(text.size()));
    }

    // Time signatures of the measures merged with the tempo and key events; a
    // time signature goes before the events of its tick.
    const int measures = conductor->GetMeasureCount();
    int pending = measures > 0 ? 0 : -1;
    auto isWritten = [&keys](CMidiEvent* e) { return e->IsTempo() || keys.count(e) != 0; };
    CMidiEvent* e = stream->GetHead();
    while (e && !isWritten(e)) e = e->GetNext();
    for (;;) {
        while (pending >= 0) {
            CConductorMeasure* m = conductor->GetMeasureAt(pending);
            KE_CHECK(m);
            if (e && m->GetStartTick() > e->GetTick()) break;
            const CMeterDef meter = m->GetMeter();
            writeTimeSignature(m->GetStartTick(), meter.GetNumeratorSum(), meter.GetDenominator());
            int next = pending + 1;
            while (next < measures && conductor->GetMeasureAt(next)->GetMeter() == meter) ++next;
            pending = next < measures ? next : -1;
        }
        if (!e) break;
        e->WriteToMidiFile(*this, 0, nullptr);
        do e = e->GetNext();
        while (e && !isWritten(e));
    }
}

int CSaveMidiFile::chooseChannel(const CTrack* track) {
    int channel = track->GetMidiChannel();
    if (IsFileMidiChannel(channel)) return channel;
    for (int c = 0; c < kMidiChannelCount; ++c) {
        if (c == kDrumChannel || m_channelUsed[c]) continue;
        m_channelUsed[c] = true;
        return c;
    }
    m_outOfChannels = true;
    return 0;
}

void CSaveMidiFile::writeStaffTrack(CTrack* track) {
    const std::string& name = track->GetName();
    if (!name.empty()) {
        std::string text = fileText(name);
        WriteMetaEvent(0, 3, reinterpret_cast<const BYTE*>(text.data()), std::int64_t(text.size()));
    }
    if (CNamedSysExList* batches = GetSongSysExList(m_song))
        batches->WriteBatchesForDevice(*this, track->GetOutputDeviceName());

    const int channel = chooseChannel(track);
    // Without a device configuration the track's sound is still written, by the "Normal" method.
    if (track->GetProgram() != kNoProgram)
        WriteBankSelectAndProgram(0, channel, bankSelectMethodOf(track, m_midiConfig), track->GetBank() + 1,
                                  track->GetBank(), track->GetProgram());

    CExportEdit edit(m_song);
    std::vector<CMidiEvent*> madeLyrics = createLyricEventsFromEngraved(track, edit.Undo());
    std::unordered_set<CMidiEvent*> made(madeLyrics.begin(), madeLyrics.end());
    placeSoundChangesAtEngravedPositions(track, edit.Undo());

    CTrackPlaybackState state(track);
    state.ResetPlaybackState();
    std::int32_t lastEnd[128];
    bool sounding[128] = {};
    std::fill(std::begin(lastEnd), std::end(lastEnd), INT32_MIN);

    CEventStream* stream = track->GetEventStream();
    for (CMidiEvent* e = stream ? stream->GetHead() : nullptr; e;) {
        CMidiEvent* next = e->GetNext();
        if (e->IsNoteOff()) {
            auto* off = static_cast<CEventNoteOff*>(e);
            int pitch = off->GetNoteOn() ? off->GetNoteOn()->GetPitch() : -1;
            // The note-off of a note that a later note of its pitch already cut is dropped.
            if (pitch >= 0 && pitch < 128 && e->GetTick() >= lastEnd[pitch]) {
                off->WriteToMidiFile(*this, channel, &state);
                sounding[pitch] = false;
            }
        } else if (e->IsNoteOn()) {
            auto* on = static_cast<CEventNoteOn*>(e);
            int pitch = on->GetPitch();
            if (pitch >= 0 && pitch < 128) {
                // A note still sounding when its pitch strikes again is ended here.
                if (sounding[pitch] && lastEnd[pitch] >= on->GetTick())
                    WriteNoteOff(on->GetTick(), channel, pitch, 127);
                lastEnd[pitch] = std::max(lastEnd[pitch], on->GetEndTime());
                sounding[pitch] = true;
                on->WriteToMidiFile(*this, channel, &state);
            }
        } else {
            e->WriteToMidiFile(*this, channel, &state);
            if (e->IsLyric() && made.count(e) && !edit.RollsBack()) e->Delete(nullptr);
        }
        e = next;
    }
}

namespace {

// Writes the file into `buffer`. With a sink the header and each track chunk
// go to it as soon as made and the buffer is emptied; without one the buffer
// is the whole file.
CEngineResult saveSong(CSong& song, std::vector<std::uint8_t>& buffer, const MidiFileSink* sink,
                       const CMidiExportOptions& options, bool* outOfChannels) {
    buffer.clear();
    if (outOfChannels) *outOfChannels = false;
    try {
        CStaffArrangement* part = options.part ? options.part : song.GetCurrentStaffArrangement();
        int numerator = options.tempoNumerator, denominator = options.tempoDenominator;
        if (numerator <= 0 || denominator <= 0) numerator = denominator = 1;
        std::int64_t division = std::int64_t(CMidiFile::kSongDivision) * numerator / denominator;
        // Bit 15 would make it SMPTE timing.
        division = std::clamp<std::int64_t>(division, 1, 0x7FFF);
        // Sound changes are written by the method of the device each track plays on.
        if (options.midiConfig) song.ResolveTrackOutputDevices(*options.midiConfig, false);
        CSaveMidiFile writer(part, &song, options.midiConfig);
        // Reading makes measures by the file's meters as far as its last
        // event, each file tick worth 480 / division song ticks.
        const std::int32_t lastTick = writer.GetLastEventTick();
        if (lastTick > 0) {
            const std::int64_t measures = song.GetConductor()->GetLocationOfTick(lastTick - 1).m_measure + 1;
            const std::int64_t read = (measures * CMidiFile::kSongDivision + division - 1) / division;
            if (read > kMaxImportMeasures)
                return CEngineResult::Failure(kMidiFileTooLongError,
                                              "The song is too long to be written as a MIDI file: a file that needs "
                                              "more than 30000 measures cannot be read.");
        }
        if (!sink) {
            // Growing by doubling would briefly hold up to three times the file.
            buffer.reserve(writer.EstimateFileSize());
            writer.WriteFile(1, writer.GetTrackCount(), int(division), buffer, options.midiConfig);
        } else {
            // WriteFile's header and chunks, each handed on as made.
            writer.WriteHeader(1, writer.GetTrackCount(), int(division), buffer);
            for (int i = 0; i < writer.GetTrackCount(); ++i) {
                writer.WriteTrackChunk(i, buffer, options.midiConfig);
                if (!(*sink)(buffer.data(), buffer.size()))
                    return CEngineResult::Failure(kFileWriteError, "The song cannot be written as a MIDI file.",
                                                  "the output refused the bytes");
                buffer.clear();
            }
        }
        if (outOfChannels) *outOfChannels = writer.GetOutOfChannels();
    } catch (...) {
        buffer.clear();
        return CEngineResult::FromCurrentException("song", kFileWriteError,
                                                   "The song cannot be written as a MIDI file.");
    }
    return CEngineResult::Success();
}

}  // namespace

CEngineResult SaveSongAsMidiFile(CSong& song, std::vector<std::uint8_t>& file, const CMidiExportOptions& options,
                                 bool* outOfChannels) {
    return saveSong(song, file, nullptr, options, outOfChannels);
}

CEngineResult SaveSongAsMidiFile(CSong& song, const MidiFileSink& sink, const CMidiExportOptions& options,
                                 bool* outOfChannels) {
    std::vector<std::uint8_t> chunk;
    return saveSong(song, chunk, &sink, options, outOfChannels);
}

CEngineResult SaveSongAsMidiFile(CSong& song, const std::string& path, const CMidiExportOptions& options) {
    CEngineResult result = CEngineResult::Success();
    bool refused = false;
    std::string error;
    const bool written = CAtomicFile::Write(
        path,
        [&](const CAtomicFile::Append& append) {
            result = SaveSongAsMidiFile(
                song,
                [&](const std::uint8_t* bytes, size_t size) {
                    refused = !append(bytes, size);
                    return !refused;
                },
                options);
            return bool(result);
        },
        &error);
    if (written) return result;
    // The file's own error says more than the export's.
    if (refused || result) return CEngineResult::Failure(kFileWriteError, error);
    return result;
}

}  // namespace KE
