#include "scrivel/midifile/ImportMidiFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "platform/core/InputFile.h"
#include "platform/core/TextCodec.h"
#include "scrivel/events/EventChordName.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventMarker.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/MidiMessageBuilder.h"
#include "scrivel/events/TempoContext.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/OutputDevice.h"
#include "scrivel/song/OutputDeviceConfig.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

namespace {

const char kReadErrorText[] = "Error reading MIDI file";
const char kSmpteErrorText[] = "Invalid MIDI file header: the file's SMPTE timing gives 0 ticks per frame";
constexpr std::int32_t kSmpteTimingError = 917;

// The text that marks a karaoke file.
const char kKaraokeMarker[] = "@KMIDI KARAOKE FILE";
const char kKaraokeTitleTag[] = "@T";

const char* const kXfChordTypes[35] = {
    "",      "6",     "maj7",   "maj7(#11)", "9",        "Maj7(9)", "6(9)", "aug", "m",     "m6",    "m7",   "m7b5",
    "m9",    "m7(9)", "m7(11)", "mMaj7",     "mMaj7(9)", "dim",     "dim7", "7",   "7sus4", "7b5",   "7(9)", "7(#11)",
    "7(13)", "7(b9)", "7(b13)", "7(#9)",     "maj7aug",  "7aug",    "1+8",  "1+5", "sus4",  "1+2+5", "N.C."};

const char* const kXfAccidentals[7] = {"bbb", "bb", "b", "", "#", "x", "###"};

bool isValidUtf8(const unsigned char* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + size_t(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        static const std::uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += size_t(extra) + 1;
    }
    return true;
}

std::string trimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n' ||
                             text.back() == '\f' || text.back() == '\v'))
        text.pop_back();
    return text;
}

}  // namespace

// ---------------------------------------------------------------- construction

CImportMidiFile::CImportMidiFile(CSong& song, bool useFileMeters, bool karaoke)
    : m_song(&song), m_useFileMeters(useFileMeters), m_karaoke(karaoke) {
    m_trackList = song.GetTrackList();
    m_conductor = song.GetConductor();
    KE_CHECK(m_trackList && m_conductor && m_conductor->GetEventStream());
    m_conductorStream = m_conductor->GetEventStream();
    // The file's meters, tempi and keys replace the song's.
    m_conductor->ClearTempoAndMeterEvents(nullptr, 1, 1, 1);
    m_currentTrack = m_conductor;
    m_meter = CMeterDef(4, 4);
    m_beatGrouping = m_meter.GetDefaultBeatGrouping();
}

CImportMidiFile::~CImportMidiFile() = default;

size_t CImportMidiFile::NextBlock(const BYTE*& data) {
    if (!m_file) return 0;
    // No bigger than the file: a small file then touches a page, not sixteen.
    constexpr std::uint64_t kChunk = 64 * 1024;
    const size_t want = size_t(std::clamp<std::uint64_t>(m_file->GetSize(), 1, kChunk));
    if (m_buffer.size() < want) m_buffer.resize(want);
    size_t got = 0;
    std::string error;
    if (!m_file->Read(m_buffer.data(), want, got, &error))
        RaiseEngineError(kMidiFileReadError, kReadErrorText, error.c_str());
    data = m_buffer.data();
    return got;
}

void CImportMidiFile::ReadAll() {
    ReadHeader();
    while (ReadTrack()) {
    }
}

int CImportMidiFile::GetMissingTrackChunks() const {
    return m_trackChunks < m_headerTrackChunks ? m_headerTrackChunks - m_trackChunks : 0;
}

// ---------------------------------------------------------------- tracks and builders

CImportMidiFile::STrackBuilder* CImportMidiFile::newTrack(int channel) {
    CTrack* track = m_trackList->AddTrack(nullptr, Placement::After, nullptr);
    if (!track) KE_INTERNAL_ERROR();
    track->SetMidiChannel(nullptr, channel);
    auto entry = std::make_unique<STrackBuilder>();
    entry->track = track;
    entry->builder = std::make_unique<CMidiMessageBuilder>(track->GetEventStream(), 0, 1.0);
    m_builderOf[track] = entry.get();
    m_tracks.push_back(std::move(entry));
    return m_tracks.back().get();
}

CImportMidiFile::STrackBuilder* CImportMidiFile::builderFor(const CTrack* track) const {
    auto it = m_builderOf.find(track);
    return it == m_builderOf.end() ? nullptr : it->second;
}

void CImportMidiFile::OnHeader(int format, int trackCount, int fileDivision) {
    m_format = format;
    m_headerTrackChunks = trackCount;
    if (format == 0) {
        m_lyrics = newTrack(kAutoMidiChannel);
        m_lyrics->track->SetName(nullptr, "Lyrics", 0);
        m_lyrics->track->SetShortName(nullptr, "Lyrics");
        m_lyrics->named = true;
    }
    division = fileDivision;
}

// SMPTE timing counts ticks of real time. The song counts quarter notes, so
// the file's ticks are converted at the tempo the file starts with (or 120
// quarters a minute), and that tempo is kept for the whole song: the notes
// then sound at the times the file gives.
void CImportMidiFile::OnSmpteHeader(int format, int trackCount, int framesPerSecond, int ticksPerFrame) {
    if (framesPerSecond <= 0 || ticksPerFrame <= 0) RaiseEngineError(kSmpteTimingError, kSmpteErrorText, nullptr);
    // Code -29 is 29.97 frames a second (drop frame); hundredths of ticks a second:
    m_smpteTicksPerSecond = framesPerSecond == 29 ? std::int64_t(ticksPerFrame) * 2997
                                                  : std::int64_t(framesPerSecond) * ticksPerFrame * 100;
    OnHeader(format, trackCount, 1);
    setSmpteTempo(kDefaultTempo);
}

void CImportMidiFile::setSmpteTempo(std::int32_t microsecondsPerQuarter) {
    std::int64_t q = (m_smpteTicksPerSecond * microsecondsPerQuarter + 50000000) / 100000000;
    if (q < 1) q = 1;
    if (q > 0x7FFFFFFF) q = 0x7FFFFFFF;
    division = std::int32_t(q);
    // The tempo that makes `division` file ticks exactly one quarter note.
    std::int64_t tempo = (std::int64_t(division) * 100000000 + m_smpteTicksPerSecond / 2) / m_smpteTicksPerSecond;
    m_smpteTempo = std::int32_t(tempo < 1 ? 1 : (tempo > 0xFFFFFF ? 0xFFFFFF : tempo));
}

void CImportMidiFile::OnStartTrack() {
    if (m_trackChunks >= kMaxImportTracks)
        RaiseEngineError(kMidiFileTooManyTracksError, "The MIDI file has more than " +
                                                          std::to_string(kMaxImportTracks) + " tracks; at most " +
                                                          std::to_string(kMaxImportTracks) + " tracks can be read.");
    ++m_trackChunks;
    m_tempoContext = std::make_unique<CTempoContext>(m_conductor, 1.0);
    if (m_format != 0) {
        m_currentBuilder = newTrack(kAutoMidiChannel);
        m_currentTrack = m_currentBuilder->track;
    }
}

void CImportMidiFile::OnChannelMessage(int status, int data1, int data2) {
    int channel = status & 0x0F;
    if (m_format == 0) {
        STrackBuilder*& slot = m_channelBuilders[channel];
        if (!slot) slot = newTrack(channel);
        m_currentBuilder = slot;
        // The channel's own track, so that names and programs land where they belong.
        m_currentTrack = slot->track;
    } else if (m_currentTrack->GetMidiChannel() != channel) {
        m_currentTrack->SetMidiChannel(nullptr, channel);
    }
    if (status < 0x80 || status > 0xEF) KE_INTERNAL_ERROR();
    if (!m_currentBuilder) KE_INTERNAL_ERROR();
    CMidiMessageBuilder& b = *m_currentBuilder->builder;
    switch (status & 0xF0) {
    case 0x90:
        b.AddNoteOn(time, data1, data2);
        break;
    case 0x80:
        b.AddNoteOff(time, data1, data2);
        break;
    case 0xB0:
        b.AddControlChange(time, data1, data2);
        break;
    case 0xE0:
        b.AddPitchBend(time, data1, data2);
        break;
    case 0xC0:
        b.AddProgramChange(time, data1);
        // The track's first program other than 0 names it when the file does not.
        if (m_currentBuilder->firstProgram < 0 && data1 != 0) m_currentBuilder->firstProgram = data1;
        break;
    default:
        break;  // key and channel pressure are not kept
    }
}

void CImportMidiFile::OnSysEx(int length, const BYTE* bytes, int&) {
    if (!m_currentBuilder) {
        if (m_format != 0 && m_currentTrack != m_conductor && m_currentTrack->GetMidiChannel() == kAutoMidiChannel) {
            m_currentBuilder = builderFor(m_currentTrack);
            m_currentTrack->SetMidiChannel(nullptr, 0);
        } else {
            m_currentBuilder = newTrack(0);
            m_currentTrack = m_currentBuilder->track;
        }
        KE_CHECK(m_currentBuilder);
        if (!m_channelBuilders[0]) m_channelBuilders[0] = m_currentBuilder;
    }
    m_currentBuilder->builder->AddSysEx(time, length, bytes);
}

// ---------------------------------------------------------------- meta events

CMidiEvent* CImportMidiFile::addPassThrough(CEventStream* stream, int type, int length, const BYTE* bytes) {
    // Longer data cannot be kept as an event; it is left out rather than failing the file.
    if (length < 0 || length > kMaxPassThroughLength) return nullptr;
    return new CEventPassThrough(nullptr, stream, time, type, length, bytes, true);
}

void CImportMidiFile::OnMetaMisc(int type, int length, const BYTE* bytes, int extra) {
    CEventStream* stream = extra ? m_conductorStream : m_currentTrack->GetEventStream();
    addPassThrough(stream, type, length, bytes);
}

void CImportMidiFile::OnSequencerSpecific(int length, const BYTE* bytes, int& pass, int& extra) {
    if (length >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0x6A) {
        pass = 1;
        extra = 1;
    } else if (length == 7 && bytes[0] == 0x43 && bytes[1] == 0x7B && bytes[2] == 0x01) {
        // XF chord: kept as it is in the track, and as a chord name in the conductor.
        pass = 1;
        new CEventChordName(nullptr, m_conductorStream, time, MakeXfChordName(bytes[3], bytes[4]), true);
    }
}

void CImportMidiFile::OnText(int type, const char* raw) {
    size_t rawLength = std::strlen(raw);
    std::string text = TextToUtf8(raw, rawLength);
    switch (type) {
    case 2:
        m_song->SetCopyright(nullptr, text);
        return;
    case 3:
    case 4: {
        // The shortest of the names a track gives itself wins.
        STrackBuilder* entry = m_currentTrack == m_conductor ? nullptr : builderFor(m_currentTrack);
        std::string name = trimRight(text);
        // Karaoke files tag their title ("@T") in the first chunk's name too:
        // the name is what follows, for the title and the staff alike.
        if (m_trackChunks == 1 && name.rfind(kKaraokeTitleTag, 0) == 0) name.erase(0, 2);
        // The first chunk's name (a format-0 file's only one) is the sequence's:
        // the song's title unless the file gives another.
        if (type == 3 && m_format <= 1 && m_trackChunks == 1 && m_sequenceName.empty()) m_sequenceName = name;
        if (!entry || name.empty()) return;
        if (!entry->named || name.size() < m_currentTrack->GetName().size()) {
            m_currentTrack->SetName(nullptr, name.c_str(), 0);
            entry->named = true;
        }
        return;
    }
    case 6:
        new CEventMarker(nullptr, m_conductorStream, time, text, true);
        return;
    case 1:
    case 5:
        break;
    default:
        return;
    }
    if (time == 0) {
        std::string field;
        if (rawLength >= 4 && !std::memcmp(raw, "XFhd", 4)) {
            OnMetaMisc(type, int(rawLength), reinterpret_cast<const BYTE*>(raw), 0);
            if (GetXfField(text, 3, field)) m_xfHeader3 = field;
            if (GetXfField(text, 4, field)) m_xfHeader4 = field;
            return;
        }
        if (rawLength >= 4 && !std::memcmp(raw, "XFln", 4)) {
            OnMetaMisc(type, int(rawLength), reinterpret_cast<const BYTE*>(raw), 0);
            if (GetXfField(text, 2, field)) m_xfTitle = field;
            if (GetXfField(text, 6, field)) m_xfPerformer = field;
            return;
        }
        if (text == kKaraokeMarker) m_karaoke = true;
    }
    if (m_karaoke && !text.empty() && text[0] == '@') return;
    STrackBuilder* entry = m_format == 0 ? m_lyrics : m_currentBuilder;
    if (!entry) return;
    // A second lyric syllable at one tick is the note's next verse (band and
    // karaoke files write the verses of a note so): it goes on a line of its
    // own. Text events and line marks still join the syllable they follow,
    // and so does the syllable after a lyric event of marks alone ("/", "\\").
    const bool syllable = type == 5 && text.find_first_not_of(" \t\r\n/\\") != std::string::npos;
    CMidiEvent* previous = entry->lastLyric;
    if (syllable && previous && entry->lastSyllableTick == time && previous->GetTick() == time)
        static_cast<CEventLyric*>(previous)->AppendText(nullptr, "\n");
    // The track's previous syllable is where the search for this tick starts.
    if (CMidiEvent* lyric = entry->builder->AddLyric(time, text, entry->lastLyric)) {
        entry->lastLyric = lyric;
        if (syllable) entry->lastSyllableTick = time;
    }
}

// Measures are counted here and made at the end, once it is known how far the music goes.
void CImportMidiFile::addMeasuresUpTo(std::int32_t tick, EMeasuresUpTo which) {
    std::int64_t length = m_meter.GetMeasureTicks();
    if (length <= 0) KE_INTERNAL_ERROR();
    std::int64_t n;
    if (which == EMeasuresUpTo::holding)
        n = tick > m_measuredTicks ? (tick - m_measuredTicks - 1) / length + 1 : 0;
    else
        n = tick > m_measuredTicks ? (tick - m_measuredTicks) / length : 0;
    if (n <= 0) return;
    m_measureCount += n;
    m_measuredTicks += n * length;
    if (m_runs.empty() || m_runs.back().meter != m_meter || m_runs.back().grouping != m_beatGrouping)
        m_runs.push_back({0, m_meter, m_beatGrouping});
    m_runs.back().count += n;
}

void CImportMidiFile::makeMeasures(std::int32_t lastTick) {
    // The measures that start before the music ends; a meter change after it makes none.
    std::int64_t keep = 0, start = 0;
    for (const SMeasureRun& run : m_runs) {
        std::int64_t length = run.meter.GetMeasureTicks();
        if (start >= lastTick) break;
        std::int64_t n = std::min<std::int64_t>(run.count, (lastTick - start + length - 1) / length);
        keep += n;
        start += n * length;
    }
    if (keep > kMaxImportMeasures)
        RaiseEngineError(kMidiFileTooLongError, "MIDI file is too long: it would need more than 30000 measures",
                         nullptr);
    if (keep == 0) return;
    // All runs first, then the final barline and the play order once.
    CConductorMeasureArray* measures = m_conductor->GetConductorMeasures();
    std::int64_t made = 0;
    for (size_t i = 0; i < m_runs.size() && made < keep; ++i) {
        made = std::min(keep, made + m_runs[i].count);
        measures->Append(nullptr, m_runs[i].meter, m_runs[i].grouping, int(made));
    }
    m_conductor->MoveFinalBarlineToEnd(nullptr, 0, 1);
    m_conductor->CompileBranchInstructions(nullptr, /*copyToActive=*/true);
}

void CImportMidiFile::OnTimeSignature(int numerator, int denominatorPower, int, int) {
    if (!m_useFileMeters) return;
    // A meter of no beats has no measure to make.
    if (numerator <= 0) return;
    if (denominatorPower > 6) denominatorPower = 6;
    CMeterDef meter(numerator, 1 << denominatorPower);
    if (meter.GetMeasureTicks() >= kMaxImportMeasureTicks) meter = CMeterDef(4, 4);
    // The old meter's whole measures up to here; a change inside a measure takes effect at its start.
    addMeasuresUpTo(time, EMeasuresUpTo::endingBefore);
    m_meter = meter;
    m_beatGrouping = meter.GetDefaultBeatGrouping();
}

void CImportMidiFile::OnTempo(std::int32_t microsecondsPerQuarter) {
    if (microsecondsPerQuarter <= 0) return;
    if (m_smpteTicksPerSecond) {
        // The first tempo at the very start sets the conversion; the others
        // cannot change the real times the file gives.
        if (!m_smpteTempoFixed && m_trackChunks == 1 && rawTime == 0) setSmpteTempo(microsecondsPerQuarter);
        m_smpteTempoFixed = true;
        return;
    }
    auto* tempo = new CEventTempo(nullptr, m_conductorStream, time, microsecondsPerQuarter, true);
    if (m_tempoContext) m_tempoContext->AppendTempo(tempo);
}

void CImportMidiFile::OnKeySignature(int sharpsFlats, int minor) {
    int sf = static_cast<std::int8_t>(BYTE(sharpsFlats));
    if (sf < -7 || sf > 7) return;
    int count = sf < 0 ? -sf : sf;
    int kind = sf > 0 ? kKeySharps : kKeyFlats;
    auto* key = new CEventKeySig(nullptr, m_conductorStream, time, count, kind, true,
                                 minor ? CEventKeySig::kMinor : CEventKeySig::kMajor);
    m_readKeys.push_back({key, m_format != 0 ? m_currentBuilder : nullptr});
    if (!m_keySeen) {
        m_keySeen = true;
        m_song->SetImportKey(count, kind, minor ? 0 : 1);
        m_conductor->SetKeyFromFile(1);
    }
}

// The first track chunk with key signatures gives the song's keys. A later
// chunk whose keys differ (a transposing instrument written in its own key)
// keeps them on its own track, where the transcription reads them for that
// track's staff alone; read as the song's, they would change every staff's key.
void CImportMidiFile::keepTrackKeys() {
    if (m_readKeys.empty() || !m_readKeys.front().chunk) return;
    std::map<STrackBuilder*, std::vector<CEventKeySig*>> byChunk;
    for (const SReadKey& k : m_readKeys)
        if (k.chunk) byChunk[k.chunk].push_back(k.event);
    const std::vector<CEventKeySig*>& song = byChunk[m_readKeys.front().chunk];
    auto sameKeys = [](const std::vector<CEventKeySig*>& a, const std::vector<CEventKeySig*>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CEventKeySig* x, const CEventKeySig* y) {
            return x->GetTick() == y->GetTick() && x->GetCount() == y->GetCount() &&
                   (x->GetCount() == 0 || x->GetKind() == y->GetKind());
        });
    };
    for (auto& [chunk, keys] : byChunk) {
        if (chunk == m_readKeys.front().chunk || !chunk->track || sameKeys(keys, song)) continue;
        for (CEventKeySig* key : keys) {
            key->Clone(nullptr, chunk->track->GetEventStream(), 0);
            key->Delete(nullptr);
        }
    }
    m_readKeys.clear();
}

// ---------------------------------------------------------------- finishing

// An empty track goes once all are finished, in one walk of the list.
void CImportMidiFile::deleteTrack(STrackBuilder& entry) {
    m_builderOf.erase(entry.track);
    m_emptyTracks.insert(entry.track);
    entry.track = nullptr;
}

void CImportMidiFile::finishTrack(STrackBuilder& entry, BankAndProgram bankAndProgram) {
    CTrack* track = entry.track;
    CEventStream* stream = track->GetEventStream();
    if (stream->IsEmpty()) {
        deleteTrack(entry);
        return;
    }
    // Files that mark continued words themselves get no second hyphen.
    if (entry.builder->LyricsUseHyphens()) {
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext()) {
            if (!e->IsLyric()) continue;
            auto* lyric = static_cast<CEventLyric*>(e);
            // Each verse (line) of the lyric ends its own syllable.
            // Built anew in one walk: thousands of verses at one tick are common in damaged files.
            const std::string& text = lyric->GetText();
            std::string kept;
            bool changed = false;
            for (size_t start = 0;;) {
                const size_t end = text.find('\n', start);
                const size_t stop = end == std::string::npos ? text.size() : end;
                const bool hyphen = stop - start > 1 && text[stop - 1] == '-';
                if (hyphen && !changed) {
                    kept.reserve(text.size());
                    kept.assign(text, 0, start);
                    changed = true;
                }
                if (changed) {
                    kept.append(text, start, stop - start - (hyphen ? 1 : 0));
                    if (end != std::string::npos) kept += '\n';
                }
                if (end == std::string::npos) break;
                start = end + 1;
            }
            if (changed) lyric->SetText(nullptr, kept);
        }
    }
    addMeasuresUpTo(stream->GetTail()->GetTick(), EMeasuresUpTo::holding);
    entry.builder->CloseAbsorbedNotes();
    // The walks over the track's events run only when the builder saw what they look for.
    const bool unpaired = entry.builder->MayHoldUnpairedNotes();
    if (bankAndProgram == BankAndProgram::ToSoundChanges) {
        // Without unpaired notes nothing after the last bank select or program change is touched.
        if (unpaired)
            stream->DeleteUnpairedNotesAndConvertSounds(nullptr, entry.madeSounds);
        else if (entry.builder->MayHoldBankOrProgram())
            stream->DeleteUnpairedNotesAndConvertSounds(nullptr, entry.madeSounds,
                                                        entry.builder->GetLastBankOrProgramTick());
        entry.soundsConverted = true;
    } else if (unpaired) {
        stream->DeleteUnpairedNotes(nullptr);
    }
    if (stream->IsEmpty()) {
        deleteTrack(entry);
        return;
    }
    if (entry.named) {
        track->SetShortName(nullptr, track->GetName());
    } else {
        std::string name, abbreviation;
        if (GetGMProgramNames(entry.firstProgram < 0 ? 0 : entry.firstProgram, name, abbreviation)) {
            track->SetName(nullptr, name.c_str(), 0);
            track->SetShortName(nullptr, abbreviation);
        }
    }
    // A track of words or texts alone: its name is information about the song.
    if (!track->HasSoundingEvents() && !track->GetName().empty()) {
        std::string info = m_song->GetOtherInformation();
        if (!info.empty()) info += "\n";
        m_song->SetOtherInformation(nullptr, info + track->GetName());
    }
}

const std::vector<SMadeSoundChange>* CImportMidiFile::GetMadeSoundChanges(const CTrack* track) const {
    const STrackBuilder* entry = builderFor(track);
    return entry && entry->soundsConverted ? &entry->madeSounds : nullptr;
}

void CImportMidiFile::FinishTracks(BankAndProgram bankAndProgram) {
    // The lyrics of a format-0 file follow the instruments.
    if (m_lyrics && m_lyrics->track) m_trackList->MoveTrackBefore(nullptr, m_lyrics->track, nullptr);
    POSITION pos = nullptr;
    std::vector<STrackBuilder*> order;
    for (CTrack* t = m_trackList->GetFirstTrack(pos); t; t = m_trackList->GetNextTrack(pos))
        if (STrackBuilder* entry = builderFor(t)) order.push_back(entry);
    for (STrackBuilder* entry : order) finishTrack(*entry, bankAndProgram);
    m_trackList->DeleteTracks(nullptr, m_emptyTracks);
    m_emptyTracks.clear();
    keepTrackKeys();
    std::int32_t lastTick = 0;
    for (STrackBuilder* entry : order)
        if (entry->track) lastTick = std::max(lastTick, entry->track->GetEventStream()->GetTail()->GetTick());
    makeMeasures(lastTick);
    if (m_smpteTicksPerSecond) {
        // Only the tempo that the times were converted at.
        for (CMidiEvent* e = m_conductorStream->GetHead(); e;) {
            CMidiEvent* next = e->GetNext();
            if (e->IsTempo()) e->Delete(nullptr);
            e = next;
        }
        new CEventTempo(nullptr, m_conductorStream, 0, m_smpteTempo, false);
    }
    if (!m_xfTitle.empty() && m_song->GetTitleText().empty()) m_song->SetTitle(nullptr, m_xfTitle);
    if (!m_sequenceName.empty() && m_song->GetTitleText().empty()) m_song->SetTitle(nullptr, m_sequenceName);
}

// ---------------------------------------------------------------- event records

void CImportMidiFile::ReadEventRecords() {
    OnStartTrack();
    BYTE r[12];
    for (;;) {
        for (int i = 0; i < 12; ++i) {
            int c = GetChar();
            if (c < 0) {
                OnEndTrack();
                return;
            }
            r[i] = BYTE(c);
        }
        std::int64_t tick = std::int32_t(std::uint32_t(r[0]) | std::uint32_t(r[1]) << 8 | std::uint32_t(r[2]) << 16 |
                                         std::uint32_t(r[3]) << 24);
        if (tick < 0) tick = 0;
        std::int64_t duration = std::uint32_t(r[8]) | std::uint32_t(r[9]) << 8;
        int status = r[4];
        if (status < 0x80 || status > 0xEF) continue;
        auto toTicks = [this](std::int64_t fileTicks) {
            std::int64_t t = fileTicks * kSongDivision / (division > 0 ? division : kSongDivision);
            return std::int32_t(t > 0x7FFFFFFF ? 0x7FFFFFFF : t);
        };
        time = toTicks(tick);
        OnChannelMessage(status, r[5] & 0x7F, r[6] & 0x7F);
        if ((status & 0xF0) == 0x90) {
            std::int32_t start = time;
            time = toTicks(tick + duration);
            OnChannelMessage(0x80 | (status & 0x0F), r[5] & 0x7F, 0);
            time = start;
        }
    }
}

// ---------------------------------------------------------------- XF and text

bool CImportMidiFile::GetXfField(const std::string& text, int n, std::string& field) {
    size_t i = 4;
    if (text.size() < i) return false;
    for (int k = 0; k < n; ++k) {
        size_t colon = text.find(':', i);
        if (colon == std::string::npos) return false;
        i = colon + 1;
    }
    size_t end = text.find(':', i);
    field = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    return true;
}

std::string CImportMidiFile::MakeXfChordName(int root, int type) {
    if (type == 34) return "(N.C.)";
    if (type < 0 || type > 34) type = 0;
    static const char letters[] = " CDEFGAB";
    int nibble = (root >> 4) & 0x0F;
    std::string text(1, letters[root & 7]);
    text += kXfAccidentals[nibble <= 6 ? nibble : 3];
    text += kXfChordTypes[type];
    return text;
}

std::string CImportMidiFile::TextToUtf8(const char* bytes, size_t length) {
    if (isValidUtf8(reinterpret_cast<const unsigned char*>(bytes), length)) return std::string(bytes, length);
    return TextCodec::Windows1252ToUtf8(std::string_view(bytes, length));
}

// ---------------------------------------------------------------- loading a song

namespace {

// The track plays on the configuration's default output device.
// Braces over organ and harp staves, made by the engraved layer when it has joined.
void buildDefaultBrackets(CConductor* conductor) {
    if (CEngrave::s_pfnBuildDefaultBrackets)
        CEngrave::s_pfnBuildDefaultBrackets(nullptr, *conductor, {"ORG", "HARP", "HRP"});
}

// The track takes the sound its file starts with, and the sound changes that
// repeat it go: CTrack::SetInstrumentSound with updateEvents, from the list of
// the finish's walk rather than another walk of millions of events.
void takeFirstSound(CTrack& track, const std::vector<SMadeSoundChange>& made) {
    const int bank = made.front().event->GetBank(), program = made.front().event->GetProgram();
    track.SetInstrumentSound(nullptr, bank, program, false);
    for (const SMadeSoundChange& sound : made) {
        if (sound.event->GetBank() == bank && sound.event->GetProgram() == program)
            sound.event->Delete(nullptr);
        else if (sound.afterNote)
            break;
    }
}

void loadInto(CImportMidiFile& importer, CSong& song, const CMidiImportOptions& options) {
    importer.ReadAll();
    importer.FinishTracks(CImportMidiFile::BankAndProgram::ToSoundChanges);

    CTrackList* tracks = song.GetTrackList();
    POSITION pos = nullptr;
    for (CTrack* track = tracks->GetFirstTrack(pos); track; track = tracks->GetNextTrack(pos)) {
        const std::vector<SMadeSoundChange>* made = importer.GetMadeSoundChanges(track);
        CEventInstrumentSoundChange* first = made ? (made->empty() ? nullptr : made->front().event)
                                                  : track->GetEventStream()->ConvertBankAndProgramToSoundChanges(
                                                        nullptr);
        const bool unnamed = track->GetName().empty();
        if (options.midiConfig) track->AssignDefaultOutputDevice(options.midiConfig, false);
        // Without a device configuration the track still takes the sound its file starts with.
        if (first && made)
            takeFirstSound(*track, *made);
        else if (first)
            track->SetInstrumentSound(nullptr, first->GetBank(), first->GetProgram(), 1);
        // A staff without a name of its own is named after the sound it plays,
        // not after the device's first sound it was given on the way.
        if (options.midiConfig && unnamed && first)
            track->SetName(nullptr, track->GetProgramName(*options.midiConfig).c_str(), 0);
        track->InitDrumFlag(nullptr);
        if (options.eventFilter) track->GetEventStream()->ApplyEventFilter(nullptr, options.eventFilter, true, 0, 0);
    }
    int overflow = 0;
    tracks->AssignAutoChannels(nullptr, &overflow);

    CConductor* conductor = song.GetConductor();
    buildDefaultBrackets(conductor);
    conductor->EnsureInitialTempo(nullptr);

    CListStaffArrangement* parts = song.GetPartList();
    parts->EnsureAllTracks(nullptr, tracks);
    std::vector<CTrack*> list;
    tracks->CollectTracks(list, 0);
    if (list.size() == 1 && parts->GetHead()) parts->GetHead()->SetName(nullptr, list[0]->GetName(), 0);
    if (options.makeFullScorePart) parts->CreateConductorsScore(nullptr, &song, options.fullScoreTemplate, 1);
    if (options.makeTrackParts) parts->CreatePartPerTrack(nullptr, &song, options.trackPartTemplate, 1);
}

// The damage of a file cut short (what was read is kept) and a header of an
// unknown format (read as format 1): the user is told.
CEngineResult midiImportWarning(const CImportMidiFile& importer, const std::string& shownName, bool quiet) {
    const int missing = importer.GetMissingTrackChunks();
    const int format = importer.GetFormat();
    const bool unknownFormat = format < 0 || format > 2;
    if (missing == 0 && !unknownFormat) return CEngineResult::Success();
    const std::string name = shownName.empty() ? std::string() : " \"" + shownName + "\"";
    std::string text;
    if (unknownFormat)
        text = "The MIDI file" + name + " gives format " + std::to_string(format) +
               " in its header, which is not a MIDI file format (0, 1 or 2); it has been read as format 1.";
    if (missing > 0)
        text += std::string(text.empty() ? "" : " ") + "The MIDI file" + name + " is damaged: it ends before " +
                std::to_string(missing) + (missing == 1 ? " track" : " tracks") +
                " that its header announces. The tracks that could be read have been opened.";
    if (!quiet) ShowHostMessage(text.c_str());
    return CEngineResult::Warning(missing > 0 ? kMidiFileTracksMissing : kMidiFileUnknownFormat, text);
}

// Reads through the importer set up by the caller; every failure becomes the result.
CEngineResult load(CSong& song, const CMidiImportOptions& options, bool* karaoke, const std::string& shownName,
                   const std::function<void(CImportMidiFile&)>& setInput) {
    if (!song.GetTrackList() || !song.GetConductor())
        return CEngineResult::Failure(kInternalErrorCode,
                                      "The song to read the MIDI file into has no conductor track.");
    try {
        song.GetTrackList()->RemoveNonConductorTracks(nullptr, 1);
        CImportMidiFile importer(song, options.useFileMeters, options.karaoke);
        setInput(importer);
        loadInto(importer, song, options);
        if (karaoke) *karaoke = importer.GetKaraoke();
        return midiImportWarning(importer, shownName, options.quiet);
    } catch (...) {
        return CEngineResult::FromCurrentException("MIDI file", kMidiFileReadError, kReadErrorText);
    }
}

}  // namespace

CEngineResult LoadMidiFileIntoSong(const std::string& path, CSong& song, const CMidiImportOptions& options,
                                   bool* karaoke) {
    CInputFile file;
    std::string error;
    if (!file.Open(path, &error)) return CEngineResult::Failure(kMidiFileReadError, kReadErrorText, error);
    // An untitled song is named after its file, as the program names it.
    if (song.GetFileName(1).empty()) {
        const size_t slash = path.find_last_of("\\/"), dot = path.find_last_of('.');
        song.SetFileName(
            dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path, 0);
    }
    return load(song, options, karaoke, path, [&](CImportMidiFile& importer) { importer.SetFile(&file); });
}

CEngineResult LoadMidiFileIntoSong(const void* data, size_t size, CSong& song, const CMidiImportOptions& options,
                                   bool* karaoke) {
    return load(song, options, karaoke, std::string(), [&](CImportMidiFile& importer) {
        static const BYTE nothing = 0;
        importer.SetInput(data ? data : &nothing, data ? size : 0);
    });
}

}  // namespace KE
