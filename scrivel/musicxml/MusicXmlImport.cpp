#include "scrivel/musicxml/MusicXmlImport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <string_view>
#include <vector>

#include <tinyxml2.h>

#include "platform/core/InputFile.h"

#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/EngraveRehearsalMark.h"
#include "scrivel/engrave/EngraveSlur.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Placement.h"
#include "scrivel/musicxml/MusicXmlHarmony.h"
#include "scrivel/musicxml/MusicXmlMeasures.h"
#include "scrivel/musicxml/MusicXmlStaffMap.h"
#include "scrivel/musicxml/MusicXmlTextCheck.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/Slur.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TupletKinds.h"

namespace KE {

using tinyxml2::XMLElement;

namespace {

constexpr LONG kTicksPerQuarter = 480;
// Durations and divisions beyond these are no music a score holds.
constexpr long long kMaxDivisions = 1 << 20;
constexpr long long kMaxDuration = 1LL << 40;
constexpr int kMaxVerses = 16;
// The music font's segno, and the width a quarter note takes on a page (in
// layout units, 64 a staff space) for a slur's first arch.
constexpr int kMusicXmlSegnoSymbol = 37;
constexpr LONG kMusicXmlSlurWidthPerQuarter = 192;
constexpr int kMusicXmlSlurBelowStaff = 320;
// A dynamic mark's placements: over or under its chord, over the staff.
constexpr int kMusicXmlDynamicAboveChord = 1;
constexpr int kMusicXmlDynamicBelowChord = 2;
constexpr int kMusicXmlDynamicAboveStaff = 3;

[[noreturn]] void Fail(const std::string& message) { RaiseEngineError(kMusicXmlImportError, message.c_str(), ""); }

// An id as the user is shown it: short, and printable.
std::string Quoted(const char* id) {
    std::string shown;
    for (const char* c = id; *c && shown.size() < 40; ++c) shown += *c >= ' ' && *c < 127 ? *c : '?';
    return "\"" + shown + (std::strlen(id) > 40 ? "...\"" : "\"");
}

bool Is(const XMLElement* element, const char* name) { return std::strcmp(element->Name(), name) == 0; }

// The whole text (blanks around it allowed) as an integer.
bool ParseInteger(const char* text, long long& out) {
    if (!text) return false;
    std::string_view s(text);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
    return error == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool ChildInteger(const XMLElement* element, const char* name, long long& out) {
    const XMLElement* child = element->FirstChildElement(name);
    return child && ParseInteger(child->GetText(), out);
}

std::string ChildText(const XMLElement* element, const char* name) {
    const XMLElement* child = element->FirstChildElement(name);
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

// Whether the measure's first attributes stand before its notes and moves.
bool OpensMeasure(const XMLElement& measure) {
    for (const XMLElement* e = measure.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (Is(e, "attributes")) return true;
        if (Is(e, "note") || Is(e, "backup") || Is(e, "forward")) return false;
    }
    return true;
}

// The clef code of a `clef`; 0 when it names none the song keeps.
LONG ClefCodeOf(const XMLElement& clef) {
    const XMLElement* sign = clef.FirstChildElement("sign");
    long long line = 0, octave = 0;
    // A percussion clef is one clef on whichever line it is drawn (programs
    // write 2, or none).
    if (sign && sign->GetText() && std::strcmp(sign->GetText(), "percussion") == 0) return kClefPercussion;
    if (!sign || !sign->GetText() || !ChildInteger(&clef, "line", line)) return 0;
    if (clef.FirstChildElement("clef-octave-change") && !ChildInteger(&clef, "clef-octave-change", octave)) return 0;
    return line >= 0 && line <= 5 && octave >= -2 && octave <= 2
               ? FindClefFromXml(sign->GetText(), LONG(line), LONG(octave))
               : 0;
}

// The time signature a measure sets, read from its first attributes; null when none.
const XMLElement* MeterOf(const XMLElement& measure) {
    const XMLElement* attributes = measure.FirstChildElement("attributes");
    const XMLElement* time = attributes ? attributes->FirstChildElement("time") : nullptr;
    return time && time->FirstChildElement("beats") && time->FirstChildElement("beat-type") ? time : nullptr;
}

CMeterDef ReadTime(const XMLElement* time) {
    const std::string beats = ChildText(time, "beats");
    long long type = 0;
    if (!ChildInteger(time, "beat-type", type)) Fail("A time signature has no beat type.");
    if (type != 1 && type != 2 && type != 4 && type != 8 && type != 16 && type != 32 && type != 64)
        Fail("The time signature " + beats + "/" + std::to_string(type) + " has a beat type that is no note value.");
    CMeterDef meter;
    std::string trimmed;
    for (char c : beats)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') trimmed += c;
    // Every group the song's meter holds reads back, as long as the groups
    // together still fit the numerator's byte.
    bool fits = meter.ParseNumerator(trimmed);
    int sum = 0;
    for (BYTE group : meter.m_groups) sum += group;
    fits = fits && sum <= 255;
    if (!fits) Fail("The time signature \"" + beats + "\" has beats that cannot be read.");
    meter.m_den = BYTE(type);
    return meter;
}

// The note-head shape (a glyph code) a `notehead` names; 0 for none the
// song keeps. The pairs are the open and the filled form; a head that says
// nothing is filled below the half note, as MusicXML has it.
int NoteHeadShapeOf(const XMLElement& note) {
    const XMLElement* head = note.FirstChildElement("notehead");
    const char* name = head ? head->GetText() : nullptr;
    if (!name) return 0;
    static const struct {
        const char* name;
        int open;
    } kShapes[] = {{"x", 219}, {"cross", 221}, {"triangle", 223}, {"square", 225}, {"diamond", 227}};
    for (const auto& shape : kShapes) {
        if (std::strcmp(name, shape.name) != 0) continue;
        const char* filled = head->Attribute("filled");
        bool solid = true;
        if (filled)
            solid = std::strcmp(filled, "no") != 0;
        else {
            const std::string type = ChildText(&note, "type");
            solid = type != "half" && type != "whole" && type != "breve" && type != "long";
        }
        return shape.open + (solid ? 1 : 0);
    }
    return 0;
}

// The song's tuplet number for a note's time modification: the song writes
// triplets (3:2) and quintuplets (5:4), and a sextuplet (6:4) as triplets of
// the same ratio. 0 for a note in no tuplet, or in one the song cannot write
// (4:3, 2:3, 7:8).
int TupletNumberOf(const XMLElement& note) {
    const XMLElement* mod = note.FirstChildElement("time-modification");
    long long actual = 0, normal = 0;
    if (!mod || !ChildInteger(mod, "actual-notes", actual) || actual < 1 || actual > 1000) return 0;
    if (!mod->FirstChildElement("normal-notes"))
        normal = GetTupletNormalCount(int(std::min(actual, 13LL)));
    else if (!ChildInteger(mod, "normal-notes", normal) || normal < 1 || normal > 1000)
        return 0;
    const long long common = std::gcd(actual, normal);
    actual /= common;
    normal /= common;
    return (actual == 3 && normal == 2) || (actual == 5 && normal == 4) ? int(actual) : 0;
}

// A tuplet read from the notes: in one voice of one staff measure, from a
// tick to a tick, of `number` notes.
struct TupletSpan {
    CTrackMeasure* measure = nullptr;
    int voice = 0;
    LONG from = 0;
    LONG to = 0;
    int number = 0;
};

// The tuplet being read in one voice of a staff.
struct TupletRun {
    bool open = false;
    // Started by a `tuplet` start: it ends at the stop.
    bool marked = false;
    LONG from = 0;
    LONG to = 0;
    int number = 0;
    LONG shortest = 0;
};

// The measure's zones, remade from its tuplets as transcription writes them.
// A measure of one voice gets single zones; in a measure of two voices the
// voices are split over the whole measure, the first voice read being the
// upper one. A tuplet that overlaps one already placed in its voice is left
// out (its notes keep their ticks).
void WriteTupletZones(CTrackMeasure& measure, std::vector<TupletSpan> spans, bool twoVoices) {
    struct Stretch {
        LONG from, to;
        bool split;
        int number;
        std::vector<TupletSpan> upper, lower;
    };
    const LONG length = measure.GetLength().ToTicks();
    std::stable_sort(spans.begin(), spans.end(),
                     [](const TupletSpan& a, const TupletSpan& b) { return a.from < b.from; });
    std::vector<Stretch> stretches;
    if (twoVoices) {
        Stretch whole{0, length, true, 0, {}, {}};
        for (const TupletSpan& span : spans) {
            std::vector<TupletSpan>& list = span.voice == kVoiceLower ? whole.lower : whole.upper;
            if (span.to > span.from && (list.empty() || span.from >= list.back().to)) list.push_back(span);
        }
        stretches.push_back(whole);
        for (CTrackMeasureSlice* slice = measure.GetFirstSlice(); slice; slice = slice->GetNext())
            for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
                if (n->GetVoice() == kVoiceSingle) n->SetVoiceField(nullptr, kVoiceUpper);
    } else {
        for (const TupletSpan& span : spans)
            if (span.to > span.from && (stretches.empty() || span.from >= stretches.back().to))
                stretches.push_back({span.from, span.to, false, span.number, {}, {}});
    }
    struct Zone {
        LONG start;
        int group, number;
    };
    std::vector<Zone> zones;
    LONG cursor = 0;
    for (const Stretch& s : stretches) {
        if (cursor < s.from) zones.push_back({cursor, kVoiceSingle, 0});
        if (!s.split) {
            zones.push_back({s.from, kVoiceSingle, s.number});
        } else {
            for (int group : {kVoiceUpper, kVoiceLower}) {
                const std::vector<TupletSpan>& list = group == kVoiceUpper ? s.upper : s.lower;
                LONG at = s.from;
                for (const TupletSpan& t : list) {
                    if (at < t.from) zones.push_back({at, group, 0});
                    zones.push_back({t.from, group, t.number});
                    at = t.to;
                }
                if (list.empty() || at < s.to) zones.push_back({at, group, 0});
            }
        }
        cursor = s.to;
    }
    if (zones.empty()) return;
    if (cursor < length) zones.push_back({cursor, kVoiceSingle, 0});
    std::stable_sort(zones.begin(), zones.end(), [](const Zone& a, const Zone& b) {
        return a.start != b.start ? a.start < b.start : a.group < b.group;
    });
    CTrackMeasureZone* first = measure.GetFirstZone();
    if (!first) KE_INTERNAL_ERROR();
    while (CTrackMeasureZone* extra = first->GetNext()) extra->Delete(nullptr, 1);
    if (first->GetVoiceGroup() != zones[0].group) first->SetVoiceGroup(nullptr, zones[0].group);
    if (first->GetTupletNumber() != zones[0].number) first->SetTupletNumber(nullptr, zones[0].number);
    for (size_t i = 1; i < zones.size(); ++i)
        new CTrackMeasureZone(nullptr, &measure, CSlice::FromTicks(zones[i].start), zones[i].group, zones[i].number);
}

// Whether the slice has a note of the pitch in the voice: the song holds one
// such note, so a doubling of it is left out.
bool HoldsPitch(const CTrackMeasureSlice& slice, int pitch, int voice) {
    for (const CTrackMeasureNote* n = slice.GetFirstNote(); n; n = n->GetNextInSlice())
        if (n->GetPitch() == pitch && n->GetVoice() == voice) return true;
    return false;
}

// Where the chord being read starts and the voice its first note took.
struct ChordState {
    long long start = 0;
    int voice = 0;
    // The staff its first note went to: an overflow staff takes the whole chord.
    MusicXmlStaffMap::Staff* staff = nullptr;
    // Ticks the chord starts later than the file says: after grace notes on the beat.
    LONG shift = 0;
};

// A rest read in a voice of a staff measure.
struct RestRead {
    CTrackMeasure* measure = nullptr;
    LONG offset = 0;
    int voice = 0;
};

class CImporter {
public:
    CImporter(CSong& song) : m_song(song), m_staves(song), m_conductor(*song.GetConductor()) {}

    void Run(const tinyxml2::XMLDocument& document);
    // What the song lacks of the file, for the user; empty when nothing.
    std::string Warning() const;
    std::string DoubledAndGraceWarning() const;

private:
    void ReadPart(const XMLElement& scorePart, const XMLElement* root);
    void ReadMeasure(const XMLElement& measure, LONG index, CTrack* part);
    // Measures are read in order: a new measure is appended with those after
    // it that keep its meter, all at once, as each append costs the song's length.
    void AppendMeasuresUpTo(LONG index, const XMLElement& measure);
    // A first measure marked implicit that holds less than its meter is an
    // upbeat: the conductor's first measure becomes that short.
    void ReadPickup(const XMLElement& measure);
    long long ContentTicks(const XMLElement& measure) const;
    // "measure 3", with the file's own number when it differs.
    std::string MeasureName(LONG index) const;
    void NoteDoubled(LONG index);
    std::vector<MusicXmlStaffMap::Staff*> StavesNamed(const XMLElement& e, CTrack* part, long long number);
    // A transposing part: its notes are read at their sounding pitch.
    void ReadTranspose(const XMLElement& transpose, const std::vector<MusicXmlStaffMap::Staff*>& staves, LONG index);
    // With `clefs` its clefs are the measure's; otherwise the measure reads
    // them where they stand.
    void ReadAttributes(const XMLElement& attributes, LONG index, CTrack* part, bool clefs);
    // Clefs of attributes inside a measure: at its start they are the
    // measure's clef, inside it a change there, at its end the clef of the
    // measures that follow.
    void ReadClefChanges(const XMLElement& attributes, LONG index, CTrack* part, long long position);
    void ReadNote(const XMLElement& note, LONG index, CTrack* part, long long& position, ChordState& chord,
                  MusicXmlStaffMap::Staff*& current);
    void AddLyrics(const XMLElement& note, CTrack* track, LONG index, LONG offsetTicks);
    // Titles and credits of the score become the song's.
    void ReadTitles(const XMLElement& root);
    // Repeats and endings of a barline: the conductor's.
    void ReadBarline(const XMLElement& barline, LONG index);
    // The ending read last ends with the measure; `open` without a closing line.
    void CloseEnding(LONG index, bool open);
    // Dynamics, words, segno and coda, rehearsal marks and tempi, at the
    // position (in divisions) plus the direction's offset.
    void ReadDirection(const XMLElement& direction, LONG index, CTrack* part, long long position);
    // A `sound` with a tempo: the conductor's tempo from that tick on.
    void ReadSound(const XMLElement& sound, LONG index, long long position);
    void AddTempo(LONG index, long long position, double quartersPerMinute);
    // The tick offset in the measure of a position in divisions, inside it.
    LONG OffsetInMeasure(LONG index, long long position) const;
    // A `dynamics` as the song's dynamic mark at the slice.
    void AddDynamic(const XMLElement& dynamics, CTrack* track, LONG index, const CSlice& slice, int placement);
    // Slurs start and stop at notes (as do dynamics written with a note): a
    // slur is added once its stop is read.
    void ReadNotations(const XMLElement& note, CTrack* track, LONG index, LONG offsetTicks);
    struct OpenSlur {
        CTrack* track;
        CLocation at;
        bool below;
    };
    std::map<std::pair<CTrack*, std::string>, OpenSlur> m_slurs;
    // An ending read from its start: the measure and its numbers.
    struct OpenEnding {
        LONG index = -1;
        int mask = 0;
    };
    OpenEnding m_ending;
    bool m_repeatsRead = false;
    bool m_tempoRead = false;
    // The song's voice for a note (not a chord's further note) of the file's
    // `voice`, from `start` for `duration` divisions; -1 when the note names
    // none. The staff's first voice of the measure is the song's single (or
    // upper) voice, its second the lower one; a note of a further voice joins
    // the one of the two it overlaps no note of (`extra` is then set).
    int VoiceNamed(const XMLElement& note, MusicXmlStaffMap::Staff*& staff, LONG index, long long start,
                   long long duration, bool& extra);
    // Per staff, for the measure being read: the file's voices in the order
    // met, and the spans (in divisions) the notes of the song's upper and
    // lower voice take.
    struct StaffVoices {
        std::vector<std::string> ids;
        std::vector<std::pair<long long, long long>> spans[2];
    };
    std::map<MusicXmlStaffMap::Staff*, StaffVoices> m_voices;
    // Notes of further voices that both voices of their staff play over:
    // moved to a staff of their own, or (on that staff) cut short.
    long m_voicesMoved = 0;
    long m_voicesCut = 0;
    // The drum keys of the part's instruments; a part that plays on the drum
    // channel or names drum keys becomes a drum track.
    void ReadDrumInstruments(const XMLElement& scorePart, CTrack* track);
    // A chord symbol at the position (in divisions) becomes the conductor's
    // chord name there.
    void ReadHarmony(const XMLElement& harmony, LONG index, long long position);
    // The note or rest (the first note of a chord) from offset for ticks in
    // a voice of a staff measure: it continues, starts or ends a tuplet.
    void ReadTupletMember(const XMLElement& note, CTrackMeasure* measure, int voice, LONG offset, LONG ticks);
    void EndTuplet(TupletRun& run, CTrackMeasure* measure, int voice);
    // Ties are joined once a part is read, each chain at once: joined one
    // piece at a time, a note tied through many measures costs their square.
    void AddTie(CEngraveNote* earlier, CEngraveNote* later);
    void JoinTies();

    CSong& m_song;
    MusicXmlStaffMap m_staves;
    CConductor& m_conductor;
    long long m_divisions = kTicksPerQuarter;
    CMeterDef m_meter{4, 4};
    CMeterDef m_grouping = CMeterDef(4, 4).GetDefaultBeatGrouping();
    bool m_meterRead = false;
    bool m_transposed = false;
    // The number the file gives the measure being read.
    std::string m_label;
    // The measures where a doubled note was left out, first ones named.
    std::vector<std::string> m_doubled;
    long m_doubledCount = 0;
    bool m_doubledElsewhere = false;
    LONG m_lastAppended = 0;
    int m_unnamed = 0;
    int m_parts = 0;
    // The rests of the measure being read.
    std::vector<RestRead> m_rests;
    // The tuplets of the measure being read, per staff measure and voice.
    std::map<std::pair<CTrackMeasure*, int>, TupletRun> m_runs;
    std::vector<TupletSpan> m_tuplets;
    std::set<CTrackMeasure*> m_twoVoices;
    // Instrument id to drum key, for the part being read.
    std::map<std::string, int, std::less<>> m_drumKeys;
    // Tremolos read, laid over their notes once every note is in place.
    struct TremoloMark {
        CTrack* track;
        CLocation at;
        int type;
        LONG step;
    };
    std::vector<TremoloMark> m_tremolos;
    void ReadTremolo(const XMLElement& note, CTrack* track, const CLocation& at);
    void AddTremolos();
    // Grace notes wait for the note they lead to, per staff; the last chord
    // read in each voice of a staff is the one grace notes before the beat
    // take their time from.
    struct GraceChord {
        std::vector<std::pair<int, int>> heads;  // pitch, spelling letter (-1 none)
        bool slash = false;
        double stealPrevious = -1, stealFollowing = -1;
    };
    struct LastChord {
        LONG start = -1, end = -1;
        std::vector<CEngraveNote*> notes;
        bool tied = false;
    };
    std::map<MusicXmlStaffMap::Staff*, std::vector<GraceChord>> m_graces;
    std::map<std::pair<MusicXmlStaffMap::Staff*, int>, LastChord> m_lastChords;
    long m_gracesLeftOut = 0;
    void ReadGrace(const XMLElement& note, MusicXmlStaffMap::Staff* staff, bool inChord, int midi, int letter);
    // The grace notes waiting on the staff, placed before the main note that
    // starts at the tick in the voice (or, on the beat, from it: the main
    // note then starts the ticks returned later).
    LONG PlaceGraces(MusicXmlStaffMap::Staff* staff, int voice, LONG mainTick, LONG mainEnd);
    void DropGraces(MusicXmlStaffMap::Staff* staff);
    // The notes of tuplets the song cannot write as such
    // (with the first such ratio, for the user).
    long m_plainTupletNotes = 0;
    std::string m_plainTupletRatio;
    void CountUnwrittenTuplet(const XMLElement& note);
    // The ties of the part being read: each piece to the one it continues, and back.
    std::map<CEngraveNote*, CEngraveNote*> m_tiedTo, m_tiedFrom;
    // A note of the part being read whose tie waits for the note it stops on,
    // with where it went (which may not be where the file wrote it) and the
    // staff and voice the file gave it. Kept by the tick it ends and its pitch.
    struct OpenTie {
        CEngraveNote* note = nullptr;
        MusicXmlStaffMap::Staff* staff = nullptr;
        long long fileStaff = 1;
        std::string fileVoice;
    };
    std::map<std::pair<LONG, int>, std::vector<OpenTie>> m_openTies;
    // Takes the open tie that a note at the tick continues: the one of the
    // note's own voice and staff in the file first. Null note when none.
    OpenTie TakeOpenTie(LONG tick, int pitch, long long fileStaff, const std::string& fileVoice);
    static void TieTypesOf(const XMLElement& note, bool& start, bool& stop);
};

void CImporter::Run(const tinyxml2::XMLDocument& document) {
    const XMLElement* root = document.FirstChildElement("score-partwise");
    if (!root) {
        if (document.FirstChildElement("score-timewise"))
            Fail("The file is a timewise MusicXML score; only partwise scores can be read.");
        Fail("The file is not a MusicXML score (it has no score-partwise element).");
    }
    const XMLElement* list = root->FirstChildElement("part-list");
    if (!list) Fail("The MusicXML score has no part list.");
    // The music of a part the list does not name would be lost without a word.
    std::set<std::string> listed;
    for (const XMLElement* e = list->FirstChildElement("score-part"); e; e = e->NextSiblingElement("score-part"))
        if (const char* id = e->Attribute("id")) listed.insert(id);
    for (const XMLElement* part = root->FirstChildElement("part"); part; part = part->NextSiblingElement("part")) {
        const char* id = part->Attribute("id");
        if (!id) Fail("A part of the MusicXML score has no id.");
        if (!listed.count(id))
            Fail("The MusicXML score has a part " + Quoted(id) + " that its part list does not name.");
    }
    for (const XMLElement* e = list->FirstChildElement("score-part"); e; e = e->NextSiblingElement("score-part"))
        ReadPart(*e, root);
    ReadTitles(*root);
    // A listed part without music is an empty staff beside the others; with
    // no measure in any part there is no song to show.
    if (m_conductor.GetMeasureCount() == 0)
        Fail("The MusicXML score holds no music: none of its listed parts has a measure.");
    AddTremolos();
    if (m_repeatsRead) m_conductor.CompileBranchInstructions(nullptr, /*copyToActive=*/true);
    if (m_tempoRead) AddTempoMarks(m_song, nullptr);
    m_song.GetPartList()->EnsureAllTracks(nullptr, m_song.GetTrackList());
    // A file with a transposing part was written at its instruments' pitches:
    // it opens as written.
    if (m_transposed) m_song.SetConcertPitchForAllParts(nullptr, true);
}

void CImporter::ReadPart(const XMLElement& scorePart, const XMLElement* root) {
    if (++m_parts > kMaxMusicXmlParts)
        Fail("The MusicXML score has more than " + std::to_string(kMaxMusicXmlParts) + " parts.");
    std::string name = ChildText(&scorePart, "part-name");
    if (!scorePart.FirstChildElement("part-name")) name = "Inst #" + std::to_string(++m_unnamed);
    // After every track made so far, extra staves included.
    std::vector<CTrack*> tracks;
    m_song.GetTrackList()->CollectTracks(tracks, false);
    CTrack* track = m_conductor.CreateTrack(nullptr, true, Placement::After, tracks.empty() ? nullptr : tracks.back());
    track->SetName(nullptr, name.c_str(), 0);
    m_staves.AddPart(track);
    ReadDrumInstruments(scorePart, track);
    const char* id = scorePart.Attribute("id");
    if (!id) return;
    const XMLElement* part = root->FirstChildElement("part");
    while (part && !(part->Attribute("id") && std::strcmp(part->Attribute("id"), id) == 0))
        part = part->NextSiblingElement("part");
    // A listed part without music is an empty staff.
    if (!part) return;
    long long index = 0;
    for (const XMLElement* m = part->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure"), ++index) {
        if (const XMLElement* attributes = m->FirstChildElement("attributes")) {
            long long staves = 0;
            if (ChildInteger(attributes, "staves", staves)) {
                if (staves < 1 || staves > MusicXmlStaffMap::kMaxStavesPerPart)
                    Fail("A part of the MusicXML score has " + std::to_string(staves) + " staves.");
                for (LONG n = 2; n <= staves; ++n) m_staves.GetStaff(track, n);
            }
            if (const XMLElement* time = MeterOf(*m)) {
                m_meter = ReadTime(time);
                m_grouping = m_meter.GetDefaultBeatGrouping();
            }
        }
        // Measures stand in document order: the number is only a label, and
        // may repeat, restart or hold letters.
        if (index >= kMaxMusicXmlMeasures)
            Fail("A part of the MusicXML score has more than " + std::to_string(kMaxMusicXmlMeasures) + " measures.");
        const bool first = index == 0 && !m_meterRead;
        m_label = m->Attribute("number") ? m->Attribute("number") : "";
        AppendMeasuresUpTo(LONG(index), *m);
        if (first) ReadPickup(*m);
        // Every staff gets its measures up to this one.
        std::vector<CTrack*> tracks;
        m_song.GetTrackList()->CollectTracks(tracks, false);
        if ((index + 1) * static_cast<long long>(tracks.size()) > kMaxMusicXmlStaffMeasures)
            Fail("The MusicXML score is too large: " + std::to_string(tracks.size()) + " staves of " +
                 std::to_string(index + 1) + " measures.");
        for (MusicXmlStaffMap::Staff* staff : m_staves.StavesOf(track)) m_staves.ApplyToMeasure(*staff, LONG(index));
        if (const XMLElement* attributes = m->FirstChildElement("attributes"))
            ReadAttributes(*attributes, LONG(index), track, OpensMeasure(*m));
        ReadMeasure(*m, LONG(index), track);
    }
    // An ending the part leaves open runs to its last measure.
    if (index > 0) CloseEnding(LONG(index - 1), true);
    m_slurs.clear();
    m_openTies.clear();
    JoinTies();
}

CImporter::OpenTie CImporter::TakeOpenTie(LONG tick, int pitch, long long fileStaff, const std::string& fileVoice) {
    auto it = m_openTies.find({tick, pitch});
    if (it == m_openTies.end()) return {};
    std::vector<OpenTie>& open = it->second;
    const auto rank = [&](const OpenTie& t) {
        return (t.fileVoice == fileVoice ? 0 : 2) + (t.fileStaff == fileStaff ? 0 : 1);
    };
    auto best = std::min_element(open.begin(), open.end(),
                                 [&](const OpenTie& a, const OpenTie& b) { return rank(a) < rank(b); });
    const OpenTie taken = *best;
    open.erase(best);
    if (open.empty()) m_openTies.erase(it);
    return taken;
}

void CImporter::TieTypesOf(const XMLElement& note, bool& start, bool& stop) {
    // The sounding tie and the drawn one say the same; files often write only one.
    start = stop = false;
    const auto read = [&](const XMLElement* parent, const char* name) {
        for (const XMLElement* t = parent ? parent->FirstChildElement(name) : nullptr; t;
             t = t->NextSiblingElement(name)) {
            const char* type = t->Attribute("type");
            start = start || (type && std::strcmp(type, "start") == 0);
            stop = stop || (type && std::strcmp(type, "stop") == 0);
        }
    };
    read(&note, "tie");
    read(note.FirstChildElement("notations"), "tied");
}

void CImporter::AddTie(CEngraveNote* earlier, CEngraveNote* later) {
    // As a tie joined at once would be: each piece continues one note and is
    // continued by one, and the earlier ends where the later starts.
    if (earlier == later || earlier->GetEndLocation() != later->GetStartLocation() || m_tiedFrom.count(earlier) ||
        m_tiedTo.count(later))
        return;
    // A note already of several pieces is joined at once, as it always was.
    if (earlier->GetNextNotePiece() || earlier->GetPrevNotePiece() || later->GetNextNotePiece()) {
        later->JoinTiedPiece(nullptr, earlier, 1);
        return;
    }
    m_tiedTo[later] = earlier;
    m_tiedFrom[earlier] = later;
}

void CImporter::JoinTies() {
    for (const auto& [first, unused] : m_tiedFrom) {
        if (m_tiedTo.count(first)) continue;
        std::vector<CEngraveNote*> chain{first};
        for (auto next = m_tiedFrom.find(first); next != m_tiedFrom.end(); next = m_tiedFrom.find(next->second))
            chain.push_back(next->second);
        CEngraveNote::JoinTiedChain(nullptr, chain);
    }
    m_tiedTo.clear();
    m_tiedFrom.clear();
}

void CImporter::AppendMeasuresUpTo(LONG index, const XMLElement& measure) {
    if (m_conductor.GetMeasureCount() == 0) {
        // The song's first measure takes the file's first time signature.
        m_conductor.AppendMeasures(1, FinalBarline::Stays, &m_meter, &m_grouping);
        m_meterRead = true;
        m_lastAppended = 0;
    }
    if (index == 0 && !m_meterRead && m_conductor.GetMeasureCount() == 1) {
        // The song's first measure takes the file's first time signature.
        m_meterRead = true;
        // Nothing follows it yet, so no start tick moves.
        m_conductor.GetMeasureAt(0)->SetMeterAndGrouping(nullptr, m_meter, m_grouping);
        return;
    }
    m_meterRead = true;
    if (index <= m_lastAppended) return;
    LONG count = 1;
    for (const XMLElement* next = measure.NextSiblingElement("measure");
         next && index + count < kMaxMusicXmlMeasures && !MeterOf(*next); next = next->NextSiblingElement("measure"))
        ++count;
    m_conductor.AppendMeasures(int(count), FinalBarline::Stays, &m_meter, &m_grouping);
    m_lastAppended = index + count - 1;
}

// How far the measure's notes, rests and forwards reach, in ticks: chord
// notes and grace notes take no time of their own.
long long CImporter::ContentTicks(const XMLElement& measure) const {
    long long divisions = m_divisions;
    if (const XMLElement* attributes = measure.FirstChildElement("attributes")) {
        long long read = 0;
        if (ChildInteger(attributes, "divisions", read) && read > 0 && read <= kMaxDivisions) divisions = read;
    }
    long long position = 0, reach = 0;
    for (const XMLElement* e = measure.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const bool note = Is(e, "note");
        if (note && (e->FirstChildElement("chord") || e->FirstChildElement("grace"))) continue;
        if (!note && !Is(e, "backup") && !Is(e, "forward")) continue;
        long long duration = 0;
        if (!ChildInteger(e, "duration", duration) || duration < 0 || duration > kMaxDuration) continue;
        position = Is(e, "backup") ? std::max(0LL, position - duration) : std::min(kMaxDuration, position + duration);
        reach = std::max(reach, position);
    }
    return reach * kTicksPerQuarter / divisions;
}

std::string CImporter::MeasureName(LONG index) const {
    const std::string number = std::to_string(index + 1);
    // Only a short printable label is repeated to the user.
    const bool plain = std::all_of(m_label.begin(), m_label.end(), [](char c) { return c >= ' ' && c < 127; });
    if (m_label.empty() || m_label == number || m_label.size() > 32 || !plain) return "measure " + number;
    return "measure " + number + " (numbered \"" + m_label + "\")";
}

void CImporter::NoteDoubled(LONG index) {
    ++m_doubledCount;
    const std::string name = MeasureName(index);
    if (!m_doubled.empty() && m_doubled.back() == name) return;
    if (m_doubled.size() < 8)
        m_doubled.push_back(name);
    else
        m_doubledElsewhere = true;
}

std::string CImporter::Warning() const {
    std::string text = DoubledAndGraceWarning();
    if (m_voicesMoved > 0)
        text += std::string(text.empty() ? "" : " ") +
                (m_voicesMoved == 1 ? "A note of a third or further voice, with no room beside the two voices of its "
                                      "staff, is written on a staff of its own below it."
                                    : std::to_string(m_voicesMoved) +
                                          " notes of third or further voices, with no room beside the two voices of "
                                          "their staff, are written on a staff of their own below it.");
    if (m_voicesCut > 0)
        text += std::string(text.empty() ? "" : " ") +
                (m_voicesCut == 1
                     ? "A note of a third or further voice of a staff sounds whole but is written shorter: "
                       "both voices of its staff play over it."
                     : std::to_string(m_voicesCut) +
                           " notes of third or further voices of a staff sound whole but are written "
                           "shorter: both voices of their staff play over them.");
    if (m_plainTupletNotes > 0)
        text += std::string(text.empty() ? "" : " ") +
                (m_plainTupletNotes == 1
                     ? "A note of a tuplet the song cannot show as one ("
                     : std::to_string(m_plainTupletNotes) + " notes of tuplets the song cannot show as such (") +
                m_plainTupletRatio + ") " +
                (m_plainTupletNotes == 1 ? "is written as a plain note." : "are written as plain notes.");
    return text;
}

std::string CImporter::DoubledAndGraceWarning() const {
    std::string graces;
    if (m_gracesLeftOut == 1)
        graces = "A grace note with no room before or on its note was left out.";
    else if (m_gracesLeftOut > 1)
        graces = std::to_string(m_gracesLeftOut) + " grace notes with no room before or on their notes were left out.";
    if (m_doubledCount == 0) return graces;
    if (!graces.empty()) graces = " " + graces;
    std::string where;
    for (const std::string& name : m_doubled) where += (where.empty() ? "" : ", ") + name;
    if (m_doubledElsewhere) where += " and later";
    if (m_doubledCount == 1)
        return "A note that doubles another of the same pitch in its voice was left out (" + where + ")." + graces;
    return std::to_string(m_doubledCount) +
           " notes that double others of the same pitch in their voice were left out (" + where + ")." + graces;
}

void CImporter::ReadPickup(const XMLElement& measure) {
    const char* implicit = measure.Attribute("implicit");
    if (!implicit || std::strcmp(implicit, "yes") != 0) return;
    const long long ticks = ContentTicks(measure);
    if (ticks <= 0 || ticks >= m_meter.GetMeasureTicks()) return;
    // The upbeat counts in the meter's beat unit, or in a shorter one when
    // it is no whole number of beats.
    const long long whole = 4 * kTicksPerQuarter;
    int unit = m_meter.m_den;
    while (unit < 64 && ticks * unit % whole != 0) unit *= 2;
    if (ticks * unit % whole != 0 || ticks * unit / whole > 99) return;
    const CMeterDef pickup(int(ticks * unit / whole), unit);
    CConductorMeasure* first = m_conductor.GetMeasureAt(0);
    // Nothing follows it yet, so no start tick moves.
    first->SetMeterAndGrouping(nullptr, pickup, pickup.GetDefaultBeatGrouping());
    first->SetUpbeat(nullptr, true);
    // The pickup is bar 0, as on a MIDI file's pages.
    if (m_song.GetFirstMeasureNumber() == 1) m_song.SetFirstMeasureNumber(0);
}

// A key or transpose without a staff number holds for every staff of the part.
std::vector<MusicXmlStaffMap::Staff*> CImporter::StavesNamed(const XMLElement& e, CTrack* part, long long number) {
    if (!e.Attribute("number")) return m_staves.StavesOf(part);
    MusicXmlStaffMap::Staff* staff = m_staves.GetStaff(part, LONG(number));
    return staff ? std::vector<MusicXmlStaffMap::Staff*>{staff} : std::vector<MusicXmlStaffMap::Staff*>{};
}

void CImporter::ReadTranspose(const XMLElement& transpose, const std::vector<MusicXmlStaffMap::Staff*>& staves,
                              LONG index) {
    long long chromatic = 0, diatonic = 0, octaves = 0;
    if (!ChildInteger(&transpose, "chromatic", chromatic) || chromatic < -24 || chromatic > 24) return;
    if (transpose.FirstChildElement("octave-change") &&
        (!ChildInteger(&transpose, "octave-change", octaves) || octaves < -2 || octaves > 2))
        return;
    if (!transpose.FirstChildElement("diatonic") || !ChildInteger(&transpose, "diatonic", diatonic) || diatonic < -14 ||
        diatonic > 14) {
        // The letters an interval of that many semitones spans most often.
        diatonic = MusicXmlTransposeSteps(LONG(chromatic));
    }
    for (MusicXmlStaffMap::Staff* staff : staves) {
        staff->transposeSemitones = LONG(chromatic + 12 * octaves);
        staff->transposeSteps = LONG(diatonic);
        m_transposed = m_transposed || staff->transposeSemitones != 0;
        if (staff->trackTransposed) continue;
        // The track holds one transposition: the first one read. Its written
        // keys, already set, stay as the file wrote them.
        staff->trackTransposed = true;
        CTrack* track = staff->staffTrack;
        std::vector<CKeySigDef> written;
        for (int i = 0; i <= int(index); ++i)
            if (const CTrackMeasure* m = track->GetMeasure(i, nullptr, CreateMissing::No))
                written.push_back(m->GetWrittenKey());
            else
                written.emplace_back();
        track->SetTransposition(nullptr, staff->transposeSemitones);
        for (int i = 0; i <= int(index); ++i)
            if (CTrackMeasure* m = track->GetMeasure(i, nullptr, CreateMissing::No))
                m->SetKeySignature(nullptr, int(written[size_t(i)].m_count), int(written[size_t(i)].m_kind), true);
    }
}

void CImporter::ReadAttributes(const XMLElement& attributes, LONG index, CTrack* part, bool clefs) {
    for (const XMLElement* e = attributes.FirstChildElement(); e; e = e->NextSiblingElement()) {
        long long number = 1;
        if (e->Attribute("number") && !ParseInteger(e->Attribute("number"), number)) continue;
        if (Is(e, "clef")) {
            if (!clefs) continue;
            const LONG code = ClefCodeOf(*e);
            MusicXmlStaffMap::Staff* staff = m_staves.GetStaff(part, LONG(number));
            if (!code || !staff) continue;
            for (MusicXmlStaffMap::Staff* s = staff; s; s = s->overflow) {
                s->clef = code;
                s->staffTrack->GetMeasure(int(index), nullptr, CreateMissing::Yes)->SetClef(nullptr, int(code));
            }
        } else if (Is(e, "key")) {
            long long fifths = 0;
            if (!ChildInteger(e, "fifths", fifths) || fifths < -7 || fifths > 7) continue;
            for (MusicXmlStaffMap::Staff* staff : StavesNamed(*e, part, number)) {
                staff->keyKind = fifths < 0 ? kKeyFlats : kKeySharps;
                staff->keyCount = LONG(fifths < 0 ? -fifths : fifths);
                m_staves.ApplyToMeasure(*staff, index);
            }
        } else if (Is(e, "transpose")) {
            ReadTranspose(*e, StavesNamed(*e, part, number), index);
        } else if (Is(e, "divisions")) {
            long long divisions = 0;
            if (!ParseInteger(e->GetText(), divisions) || divisions <= 0 || divisions > kMaxDivisions)
                Fail("The MusicXML score has divisions of \"" + std::string(e->GetText() ? e->GetText() : "") +
                     "\"; a positive whole number up to " + std::to_string(kMaxDivisions) + " is needed.");
            m_divisions = divisions;
        }
    }
}

void CImporter::ReadClefChanges(const XMLElement& attributes, LONG index, CTrack* part, long long position) {
    const long long offset = position * kTicksPerQuarter / m_divisions;
    const LONG length = m_conductor.GetMeasureAt(int(index))->GetMeter().GetMeasureTicks();
    for (const XMLElement* e = attributes.FirstChildElement("clef"); e; e = e->NextSiblingElement("clef")) {
        long long number = 1;
        if (e->Attribute("number") && !ParseInteger(e->Attribute("number"), number)) continue;
        const LONG code = ClefCodeOf(*e);
        MusicXmlStaffMap::Staff* staff = m_staves.GetStaff(part, LONG(number));
        if (!code || !staff) continue;
        staff->clef = code;
        if (offset >= length) continue;
        CTrackMeasure* measure = staff->staffTrack->GetMeasure(int(index), nullptr, CreateMissing::Yes);
        if (offset <= 0) {
            measure->SetClef(nullptr, int(code));
            continue;
        }
        const CSlice at = CSlice::FromTicks(LONG(offset));
        if (CTrackMidMeasureClef* change = measure->FindMidMeasureClef(at, false))
            change->SetClef(int(code));
        else
            new CTrackMidMeasureClef(nullptr, CTrackMidMeasureClef::AsClefPosition(at), int(code), measure);
    }
}

void CImporter::ReadMeasure(const XMLElement& measure, LONG index, CTrack* part) {
    for (MusicXmlStaffMap::Staff* staff : m_staves.StavesOf(part)) staff->cursor = -1;
    MusicXmlStaffMap::Staff* current = m_staves.GetStaff(part, 1);
    long long position = 0;
    ChordState chord;
    m_runs.clear();
    m_tuplets.clear();
    m_twoVoices.clear();
    m_rests.clear();
    m_voices.clear();
    const bool opens = OpensMeasure(measure);
    for (const XMLElement* e = measure.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (Is(e, "note")) {
            ReadNote(*e, index, part, position, chord, current);
            continue;
        }
        if (Is(e, "harmony")) {
            ReadHarmony(*e, index, position);
            continue;
        }
        if (Is(e, "direction")) {
            ReadDirection(*e, index, part, position);
            continue;
        }
        if (Is(e, "barline")) {
            ReadBarline(*e, index);
            continue;
        }
        if (Is(e, "sound")) {
            ReadSound(*e, index, position);
            continue;
        }
        // The measure's first attributes were read with the measure, their
        // clefs too when nothing stood before them.
        if (Is(e, "attributes")) {
            if (e != measure.FirstChildElement("attributes") || !opens) ReadClefChanges(*e, index, part, position);
            continue;
        }
        const bool backup = Is(e, "backup");
        if (!backup && !Is(e, "forward")) continue;
        long long duration = 0;
        if (!ChildInteger(e, "duration", duration)) continue;
        if (duration < 0 || duration > kMaxDuration)
            Fail(std::string("A ") + e->Name() + " in measure " + std::to_string(index + 1) + " has the duration " +
                 std::to_string(duration) + ".");
        // A backup past the measure's start stops at its start.
        position = backup ? std::max(0LL, position - duration) : std::min(kMaxDuration, position + duration);
        chord = {position, 0, nullptr};
        // The cursor is the furthest point reached: a backup leaves it, so
        // the notes that follow overlap what was read and take a voice of
        // their own.
        if (current && position > current->cursor) current->cursor = position;
    }
    // Grace notes that no note follows in the measure have nothing to lead to.
    for (MusicXmlStaffMap::Staff* staff : m_staves.StavesOf(part)) DropGraces(staff);
    for (auto& [key, run] : m_runs) EndTuplet(run, key.first, key.second);
    std::map<CTrackMeasure*, std::vector<TupletSpan>> byMeasure;
    for (const TupletSpan& span : m_tuplets) byMeasure[span.measure].push_back(span);
    // Two voices without tuplets are written as two voices all the same.
    for (CTrackMeasure* staffMeasure : m_twoVoices) byMeasure[staffMeasure];
    for (auto& [staffMeasure, spans] : byMeasure)
        WriteTupletZones(*staffMeasure, spans, m_twoVoices.count(staffMeasure) > 0);
    // A voice of two that rests where its notes leave no rest (before its
    // first note) keeps the rest the file shows.
    for (const RestRead& r : m_rests)
        if (m_twoVoices.count(r.measure))
            if (CTrackMeasureSlice* slice = r.measure->FindOrCreateSlice(CSlice::FromTicks(r.offset), nullptr,
                                                                         CreateMissing::Yes))
                slice->SetRestMark(r.voice == kVoiceLower ? kVoiceLower : kVoiceUpper, 1);
}

void CImporter::ReadHarmony(const XMLElement& harmony, LONG index, long long position) {
    const std::string text = ChordSymbolOfMusicXmlHarmony(harmony);
    if (text.empty()) return;
    long long offset = 0;
    if (harmony.FirstChildElement("offset") && !ChildInteger(&harmony, "offset", offset)) return;
    const long long at = position + offset;
    if (at < 0 || at > kMaxDuration) return;
    const LONG ticks = LONG(at * kTicksPerQuarter / m_divisions);
    if (ticks >= m_conductor.GetMeasureAt(int(index))->GetMeter().GetMeasureTicks()) return;
    CEngraveChordName* name = FindOrAddEngraveChordNameAt(&m_conductor, int(index), CSlice::FromTicks(ticks), nullptr,
                                                          1);
    if (!name) KE_INTERNAL_ERROR();
    name->SetText(nullptr, text);
    // As written in the file: the respelling pass leaves it.
    name->SetSpellingFixed(nullptr, 1);
}

void CImporter::EndTuplet(TupletRun& run, CTrackMeasure* measure, int voice) {
    if (run.open && run.to > run.from) m_tuplets.push_back({measure, voice, run.from, run.to, run.number});
    run = TupletRun();
}

void CImporter::ReadTupletMember(const XMLElement& note, CTrackMeasure* measure, int voice, LONG offset, LONG ticks) {
    if (voice != kVoiceSingle) m_twoVoices.insert(measure);
    TupletRun& run = m_runs[{measure, voice}];
    const int actual = TupletNumberOf(note);
    if (actual == 0) {
        EndTuplet(run, measure, voice);
        return;
    }
    bool start = false, stop = false;
    if (const XMLElement* notations = note.FirstChildElement("notations"))
        for (const XMLElement* t = notations->FirstChildElement("tuplet"); t; t = t->NextSiblingElement("tuplet")) {
            const char* type = t->Attribute("type");
            start = start || (type && std::strcmp(type, "start") == 0);
            stop = stop || (type && std::strcmp(type, "stop") == 0);
        }
    if (run.open && (start || run.number != actual || run.to != offset)) EndTuplet(run, measure, voice);
    if (!run.open) {
        run.open = true;
        run.marked = start;
        run.from = offset;
        run.number = actual;
        run.shortest = ticks;
    }
    run.to = offset + ticks;
    run.shortest = std::min(run.shortest, ticks);
    if (stop) {
        EndTuplet(run, measure, voice);
        return;
    }
    // Without tuplet marks a tuplet ends where its notes fill as much as
    // its number of its shortest notes (three triplet eighths, or a triplet
    // quarter and eighth).
    if (!run.marked && run.shortest > 0 && (run.to - run.from) % (LONG(run.number) * run.shortest) == 0)
        EndTuplet(run, measure, voice);
}

void CImporter::ReadNote(const XMLElement& note, LONG index, CTrack* part, long long& position, ChordState& chord,
                         MusicXmlStaffMap::Staff*& current) {
    long long staffNumber = 1;
    if (note.FirstChildElement("staff") && !ChildInteger(&note, "staff", staffNumber)) return;
    MusicXmlStaffMap::Staff* staff = m_staves.GetStaff(part, LONG(staffNumber));
    if (!staff)
        Fail("A note in measure " + std::to_string(index + 1) + " names staff " + std::to_string(staffNumber) + ".");
    current = staff;
    long long duration = 0;
    const bool hasDuration = ChildInteger(&note, "duration", duration);
    if (hasDuration && (duration < 0 || duration > kMaxDuration))
        Fail("A note in measure " + std::to_string(index + 1) + " has the duration " + std::to_string(duration) + ".");
    // A chord's further notes start with its first note and share its voice:
    // they overlap that note, which would otherwise move them to another voice.
    const bool inChord = note.FirstChildElement("chord") != nullptr;
    const long long start = inChord ? chord.start : position;
    int voice = 0;
    bool extraVoice = false;
    if (inChord) {
        voice = chord.voice;
        if (chord.staff && chord.staff->overflowOf == staff) {
            staff = chord.staff;
            ++m_voicesMoved;
        }
    } else if (const int named = VoiceNamed(note, staff, index, start, hasDuration ? duration : 0, extraVoice);
               named >= 0) {
        voice = named;
    } else if (start < staff->cursor || (staff->staffNumber > 1 && start == staff->cursor))
        voice = ChildText(&note, "stem") == "up" ? 1 : 2;
    const XMLElement* pitch = note.FirstChildElement("pitch");
    long long octave = 0;
    std::string step = pitch ? ChildText(pitch, "step") : "";
    bool pitched = pitch && !step.empty() && ChildInteger(pitch, "octave", octave);
    // A drum note is read at the place it is shown; without one it sits on
    // the middle line, B4 under the clefs drums use.
    if (const XMLElement* unpitched = pitch ? nullptr : note.FirstChildElement("unpitched")) {
        step = unpitched->FirstChildElement("display-step") ? ChildText(unpitched, "display-step") : "B";
        octave = 4;
        pitched = !step.empty() && (!unpitched->FirstChildElement("display-octave") ||
                                    ChildInteger(unpitched, "display-octave", octave));
    }
    const bool rest = !pitched && note.FirstChildElement("rest");
    long long midi = -1;
    const char letter = pitched ? step[0] : 'C';
    // The letter the file spells the note with, counted from the key's tonic
    // letter: it keeps an F# from becoming a Gb. -1 for none.
    int spelling = -1;
    if (pitched) {
        long long alter = 0;
        if (pitch && pitch->FirstChildElement("alter")) {
            // Microtones round to the nearest semitone.
            const double value = pitch->FirstChildElement("alter")->DoubleText(0.0);
            alter = value >= -2 && value <= 2 ? static_cast<long long>(value < 0 ? value - 0.5 : value + 0.5) : 99;
        }
        static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};
        const int semitone = letter >= 'A' && letter <= 'G' ? kSemitones[letter - 'A'] : 0;
        // Octaves outside the MIDI range give no note.
        midi = octave >= -1 && octave <= 10 ? semitone + octave * 12 + alter + 12 + staff->transposeSemitones : -1;
        // A drum note plays its instrument's key wherever it is shown.
        if (const XMLElement* instrument = pitch ? nullptr : note.FirstChildElement("instrument"))
            if (const char* id = instrument->Attribute("id"))
                if (auto it = m_drumKeys.find(std::string_view(id)); it != m_drumKeys.end()) midi = it->second;
        if (pitch && letter >= 'A' && letter <= 'G') {
            static const int kLetterIndex[] = {5, 6, 0, 1, 2, 3, 4};
            // A transposed note is spelled at its sounding pitch, in the sounding key.
            CKeySigDef key(staff->keyCount, staff->keyKind);
            if (staff->transposeSemitones != 0) key.Transpose(staff->transposeSemitones);
            const int sounding = int(((kLetterIndex[letter - 'A'] + staff->transposeSteps) % 7 + 7) % 7);
            spelling = (sounding - int(key.GetTonicLetterIndex()) + 7) % 7;
        }
    }
    // A grace note takes no time of the measure: it waits for its note.
    if (note.FirstChildElement("grace")) {
        if (midi >= 0 && midi <= 127) ReadGrace(note, staff, inChord, int(midi), spelling);
        return;
    }
    if (!hasDuration || (!pitched && !rest)) return;
    const CConductorMeasure* cm = m_conductor.GetMeasureAt(int(index));
    const LONG length = cm->GetMeter().GetMeasureTicks();
    const LONG measureStart = cm->GetStartTick();
    long long offset = start * kTicksPerQuarter / m_divisions;
    long long ticks = duration * kTicksPerQuarter / m_divisions;
    // A note a tie stops on continues the note the tie started from, on the
    // staff and in the voice that note went to: a tie holds a note of a
    // further voice, a chord's note or a note written on another staff of
    // the part to the note it continues.
    bool tieStart = false, tieStop = false;
    TieTypesOf(note, tieStart, tieStop);
    const std::string fileVoice = ChildText(&note, "voice");
    MusicXmlStaffMap::Staff* const home = staff;
    const int homeVoice = voice;
    OpenTie tiedFrom;
    if (tieStop && pitched && midi >= 0 && midi <= 127 && offset < length && ticks > 0) {
        tiedFrom = TakeOpenTie(measureStart + LONG(offset), int(midi), staffNumber, fileVoice);
        if (tiedFrom.note && tiedFrom.staff != staff) {
            if (tiedFrom.staff->overflowOf == staff) ++m_voicesMoved;
            if (staff->overflowOf == tiedFrom.staff) --m_voicesMoved;
            staff = tiedFrom.staff;
            voice = tiedFrom.note->GetVoice();
        }
    }
    CTrack* track = staff->staffTrack;
    const bool inMeasure = offset < length && ticks > 0;
    LastChord& last = m_lastChords[{staff, voice}];
    if (!inChord) {
        // Grace notes lead to a note; before a rest they have none.
        if (pitched && inMeasure && midi >= 0 && midi <= 127) {
            const LONG end = LONG(std::min<long long>(offset + ticks, length));
            const LONG moved = PlaceGraces(staff, voice, measureStart + LONG(offset), measureStart + end) -
                               (measureStart + LONG(offset));
            offset += moved;
            ticks -= moved;
            chord.shift = moved;
        } else {
            DropGraces(staff);
            chord.shift = 0;
        }
        last = LastChord();
        if (inMeasure)
            last = {measureStart + LONG(offset),
                    measureStart + LONG(std::min<long long>(offset + ticks, length)),
                    {},
                    false};
    } else {
        offset += chord.shift;
        ticks -= chord.shift;
    }
    if (rest && inMeasure && !inChord && !extraVoice)
        m_rests.push_back({track->GetMeasure(int(index), nullptr, CreateMissing::Yes), LONG(offset), voice});
    if (pitched && inMeasure) {
        // Every note is kept at the time the file gives it, also in a tuplet
        // the song cannot write as one (4 in the time of 3): its notes are then
        // written as plain values.
        if (!inChord) CountUnwrittenTuplet(note);
        if (midi >= 0 && midi <= 127) {
            const LONG end = LONG(std::min<long long>(offset + ticks, length));
            CTrackMeasure* tm = track->GetMeasure(int(index), nullptr, CreateMissing::Yes);
            CTrackMeasureSlice* slice = tm->FindOrCreateSlice(CSlice::FromTicks(LONG(offset)), nullptr,
                                                              CreateMissing::Yes);
            const CLocation writtenEnd = m_conductor.GetLocationOfTick(measureStart + end);
            CEngraveNote* added = nullptr;
            if (HoldsPitch(*slice, int(midi), voice))
                NoteDoubled(index);
            else
                added = CEngraveNote::CreateNote(nullptr, slice, writtenEnd, voice, int(midi),
                                                 measureStart + LONG(offset), 64, measureStart + end, 64);
            if (added) {
                if (const int shape = NoteHeadShapeOf(note)) added->SetNoteHeadShape(nullptr, shape);
                if (spelling >= 0) added->SetSpellingLetter(nullptr, spelling, 0);
                last.notes.push_back(added);
            }
            last.tied = last.tied || tieStop || tieStart;
            if (added && tieStop) {
                CEngraveNote* earlier = tiedFrom.note;
                // A stop whose start the file left out (or whose note was left
                // out) continues a note of the staff ending here, in any voice.
                if (!earlier) {
                    const CLocation here(index, CSlice::FromTicks(LONG(offset)));
                    CTrackMeasureNote* from = track->FindNoteEndingAt(here, int(midi), voice);
                    if (!from) from = track->FindNoteEndingAt(here, int(midi), kVoiceAny);
                    earlier = dynamic_cast<CEngraveNote*>(from);
                }
                if (earlier) AddTie(earlier, added);
            }
            if (added && tieStart)
                m_openTies[{measureStart + end, int(midi)}].push_back({added, staff, staffNumber, fileVoice});
            ReadNotations(note, track, index, LONG(offset));
            if (!inChord) {
                AddLyrics(note, track, index, LONG(offset));
                ReadTremolo(note, track, CLocation(index, CSlice::FromTicks(LONG(offset))));
            }
        }
    }
    if (inMeasure && !inChord)
        ReadTupletMember(note, track->GetMeasure(int(index), nullptr, CreateMissing::Yes), voice, LONG(offset),
                         LONG(std::min<long long>(ticks, length - offset)));
    if (inChord) return;
    // The chord's further notes stay on the staff the file writes them on,
    // unless the tie took its first note to an overflow staff of that staff, or back.
    if (staff != home && staff != home->overflow && staff != home->overflowOf) {
        staff = home;
        voice = homeVoice;
    }
    chord = {start, voice, staff, chord.shift};
    position = std::min(kMaxDuration, start + duration);
    if (position > staff->cursor) staff->cursor = position;
}

void CImporter::ReadGrace(const XMLElement& note, MusicXmlStaffMap::Staff* staff, bool inChord, int midi, int letter) {
    std::vector<GraceChord>& chords = m_graces[staff];
    if (!inChord || chords.empty()) {
        const XMLElement* grace = note.FirstChildElement("grace");
        GraceChord chord;
        const char* slash = grace->Attribute("slash");
        chord.slash = slash && std::strcmp(slash, "yes") == 0;
        // Percentages of the note before or after; a value outside 0..100 says nothing.
        const auto percent = [&](const char* name) {
            const double value = grace->DoubleAttribute(name, -1);
            return value >= 0 && value <= 100 ? value : -1;
        };
        chord.stealPrevious = percent("steal-time-previous");
        chord.stealFollowing = percent("steal-time-following");
        chords.push_back(chord);
    }
    // More grace notes than a measure can hold before one note are no music.
    constexpr size_t kMostGraceChords = 16;
    if (chords.size() > kMostGraceChords || chords.back().heads.size() >= 16) {
        ++m_gracesLeftOut;
        if (chords.back().heads.empty()) chords.pop_back();
        return;
    }
    chords.back().heads.emplace_back(midi, letter);
}

void CImporter::DropGraces(MusicXmlStaffMap::Staff* staff) {
    auto it = m_graces.find(staff);
    if (it == m_graces.end()) return;
    for (const GraceChord& chord : it->second) m_gracesLeftOut += long(chord.heads.size());
    m_graces.erase(it);
}

LONG CImporter::PlaceGraces(MusicXmlStaffMap::Staff* staff, int voice, LONG mainTick, LONG mainEnd) {
    auto it = m_graces.find(staff);
    if (it == m_graces.end()) return mainTick;
    const std::vector<GraceChord> graces = std::move(it->second);
    m_graces.erase(it);
    if (graces.empty()) return mainTick;
    // A grace note the file gives no time is played as a 32nd.
    constexpr LONG kGraceTicks = 60;
    const LONG count = LONG(graces.size());
    const LastChord& last = m_lastChords[{staff, voice}];
    CTrack* track = staff->staffTrack;
    const CLocation mainAt = m_conductor.GetLocationOfTick(mainTick);
    bool onBeat = graces.front().stealFollowing >= 0;
    LONG each = 0;
    if (!onBeat) {
        // Before the beat they take their time from what comes before them in
        // the voice (a note not tied on, or a rest), at most a third of it,
        // and stay in their note's measure unless that note starts it.
        LONG from = -1;
        if (last.end == mainTick && !last.tied)
            from = last.start;
        else if (last.end >= 0 && last.end < mainTick)
            from = last.end;
        if (from >= 0 && from < mainTick) {
            each = graces.front().stealPrevious >= 0
                       ? LONG(graces.front().stealPrevious * double(std::max<LONG>(last.end - last.start, 0)) / 100 +
                              0.5)
                       : kGraceTicks;
            each = std::min(each, (mainTick - from) / (3 * count));
            if (mainAt.m_slice.ToTicks() > 0) each = std::min(each, mainAt.m_slice.ToTicks() / count);
            // A group before the beat may not start on a beat.
            for (int tries = 0; tries < 8 && each > 0; ++tries) {
                const CLocation start = m_conductor.GetLocationOfTick(mainTick - count * each);
                const LONG beat = m_conductor.GetMeasureAt(int(start.m_measure))->GetMeter().GetBeatUnitTicks();
                if (beat <= 0 || start.m_slice.ToTicks() % beat != 0) break;
                --each;
            }
        }
        onBeat = each <= 0;
    }
    if (onBeat) {
        // On the beat they take their time from their note, at most a third of it.
        const LONG length = mainEnd - mainTick;
        each = graces.front().stealFollowing >= 0 ? LONG(graces.front().stealFollowing * double(length) / 100 + 0.5)
                                                  : kGraceTicks;
        each = std::min(each, length / (3 * count));
    }
    if (each <= 0) {
        for (const GraceChord& chord : graces) m_gracesLeftOut += long(chord.heads.size());
        return mainTick;
    }
    const LONG first = onBeat ? mainTick : mainTick - count * each;
    const CLocation start = m_conductor.GetLocationOfTick(first);
    if (!onBeat)
        // The note before gives up the time: written and played.
        for (CEngraveNote* note : last.notes)
            if (note->GetEndLocation() == mainAt) {
                note->SetWrittenEnd(nullptr, start, 0, nullptr);
                note->SetReleaseTime(nullptr, first, 1);
            }
    for (LONG i = 0; i < count; ++i) {
        const LONG tick = first + i * each;
        const CLocation at = m_conductor.GetLocationOfTick(tick);
        const CLocation end = m_conductor.GetLocationOfTick(tick + each);
        CTrackMeasureSlice* slice = track->GetMeasure(int(at.m_measure), nullptr, CreateMissing::Yes)
                                        ->FindOrCreateSlice(at.m_slice, nullptr, CreateMissing::Yes);
        for (const auto& [pitch, letter] : graces[size_t(i)].heads) {
            if (HoldsPitch(*slice, pitch, voice)) continue;
            CEngraveNote* added = CEngraveNote::CreateNote(nullptr, slice, end, voice, pitch, tick, 64, tick + each,
                                                           64);
            if (added && letter >= 0) added->SetSpellingLetter(nullptr, letter, 0);
        }
    }
    const LONG main = onBeat ? mainTick + count * each : mainTick;
    CTrackGraceNotes::AddGraceNoteGroup(nullptr, *track, start, m_conductor.GetLocationOfTick(main),
                                        onBeat ? kGraceOnBeat : kGraceBeforeBeat, kGraceStemAuto,
                                        graces.front().slash ? 1 : 0);
    return main;
}

int CImporter::VoiceNamed(const XMLElement& note, MusicXmlStaffMap::Staff*& staff, LONG index, long long start,
                          long long duration, bool& extra) {
    extra = false;
    std::string id = ChildText(&note, "voice");
    id.erase(
        std::remove_if(id.begin(), id.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }),
        id.end());
    if (id.empty()) return -1;
    StaffVoices& voices = m_voices[staff];
    auto found = std::find(voices.ids.begin(), voices.ids.end(), id);
    // A staff holds few voices; a file naming many more is read as if it named none.
    if (found == voices.ids.end() && voices.ids.size() >= 64) return -1;
    const size_t order = size_t(found - voices.ids.begin());
    if (found == voices.ids.end()) voices.ids.push_back(id);
    const long long end = start + std::max(duration, 1LL);
    const bool sounds = note.FirstChildElement("pitch") || note.FirstChildElement("unpitched");
    int group = order == 0 ? 0 : 1;
    if (order >= 2) {
        extra = true;
        // Where the note lies over no other note, or starts and ends with one
        // (a chord); the voice its stem points to first. Where both voices
        // play, the one that leaves it the most of its length: it is written
        // up to the next note there.
        const auto room = [&](int g) {
            long long until = end;
            for (const auto& [from, to] : voices.spans[g])
                if (from < end && start < to && (from != start || to != end))
                    until = std::min(until, from > start ? from : start);
            return until;
        };
        const std::string stem = ChildText(&note, "stem");
        const int first = stem == "up" ? 0 : stem == "down" ? 1 : int(order % 2);
        group = room(first) >= room(1 - first) ? first : 1 - first;
        // Where neither has room, the note goes to a staff of its own below,
        // in the voice its own voice takes there: no note is cut short.
        if (sounds && room(group) < end && !staff->overflowOf) {
            const bool made = !staff->overflow;
            MusicXmlStaffMap::Staff& overflow = m_staves.GetOverflow(*staff);
            if (made)
                for (LONG i = 0; i <= index; ++i) m_staves.ApplyToMeasure(overflow, i);
            ++m_voicesMoved;
            staff = &overflow;
            bool further = false;
            return VoiceNamed(note, staff, index, start, duration, further);
        }
        if (sounds && room(group) < end) ++m_voicesCut;
        // A rest of a further voice says nothing the two voices do not.
        if (sounds) voices.spans[group].emplace_back(start, end);
        return group == 0 ? kVoiceUpper : kVoiceLower;
    }
    if (sounds) voices.spans[group].emplace_back(start, end);
    return group == 0 ? (voices.ids.size() > 1 ? kVoiceUpper : kVoiceSingle) : kVoiceLower;
}

void CImporter::ReadTitles(const XMLElement& root) {
    const auto text = [](const XMLElement* e) {
        std::string t = e && e->GetText() ? e->GetText() : "";
        for (char& c : t)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        while (!t.empty() && t.back() == ' ') t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        // A title is a line of a page, not a page of text.
        if (t.size() > 256) t.resize(256);
        return t;
    };
    const XMLElement* work = root.FirstChildElement("work");
    std::string title = text(work ? work->FirstChildElement("work-title") : nullptr);
    const std::string movement = text(root.FirstChildElement("movement-title"));
    if (title.empty()) title = movement;
    // Credits are what a page shows: a title credit stands in for a missing title.
    for (const XMLElement* credit = root.FirstChildElement("credit"); credit && title.empty();
         credit = credit->NextSiblingElement("credit"))
        if (ChildText(credit, "credit-type") == "title") title = text(credit->FirstChildElement("credit-words"));
    std::string composer, lyricist, arranger, rights;
    if (const XMLElement* identification = root.FirstChildElement("identification")) {
        for (const XMLElement* c = identification->FirstChildElement("creator"); c;
             c = c->NextSiblingElement("creator")) {
            const char* type = c->Attribute("type");
            std::string* into = !type                                ? nullptr
                                : std::strcmp(type, "composer") == 0 ? &composer
                                : std::strcmp(type, "lyricist") == 0 ? &lyricist
                                : std::strcmp(type, "poet") == 0     ? &lyricist
                                : std::strcmp(type, "arranger") == 0 ? &arranger
                                                                     : nullptr;
            if (into && into->empty()) *into = text(c);
        }
        rights = text(identification->FirstChildElement("rights"));
    }
    if (!composer.empty()) m_song.SetMusicAuthor(nullptr, composer);
    if (!lyricist.empty()) m_song.SetLyricist(nullptr, lyricist);
    if (!arranger.empty()) m_song.SetArranger(nullptr, arranger);
    if (!rights.empty()) m_song.SetCopyright(nullptr, rights);
    if (title.empty()) return;
    m_song.SetTitle(nullptr, title);
    // The title heads the first page, as for a song read from a MIDI file.
    AddImportedSongPageTexts(m_song, nullptr);
}

void CImporter::ReadBarline(const XMLElement& barline, LONG index) {
    CConductorMeasure* measure = m_conductor.GetMeasureAt(int(index));
    if (!measure) return;
    if (const XMLElement* repeat = barline.FirstChildElement("repeat")) {
        const char* direction = repeat->Attribute("direction");
        if (direction && std::strcmp(direction, "forward") == 0 && !measure->IsRepeatStart())
            measure->SetRepeatStart(nullptr, true, false);
        if (direction && std::strcmp(direction, "backward") == 0 && !measure->IsRepeatEnd())
            measure->SetRepeatEnd(nullptr, true, false);
        m_repeatsRead = true;
    }
    const XMLElement* ending = barline.FirstChildElement("ending");
    const char* type = ending ? ending->Attribute("type") : nullptr;
    if (type && std::strcmp(type, "start") == 0) {
        // "1, 2" or "1 2": the passes that play the ending.
        int mask = 0;
        long long number = 0;
        bool digits = false;
        for (const char* c = ending->Attribute("number") ? ending->Attribute("number") : "";; ++c) {
            if (*c >= '0' && *c <= '9') {
                number = std::min(number * 10 + (*c - '0'), 1000LL);
                digits = true;
                continue;
            }
            if (digits && number >= 1 && number <= 16) mask |= 1 << (number - 1);
            number = 0;
            digits = false;
            if (!*c) break;
        }
        m_ending = mask ? OpenEnding{index, mask} : OpenEnding();
        return;
    }
    if (type && (std::strcmp(type, "stop") == 0 || std::strcmp(type, "discontinue") == 0))
        CloseEnding(index, std::strcmp(type, "discontinue") == 0);
}

void CImporter::CloseEnding(LONG index, bool open) {
    if (m_ending.index < 0 || index < m_ending.index) return;
    // The ending runs from its start to here; every part says so, the first is read.
    CConductorMeasure* first = m_conductor.GetMeasureAt(int(m_ending.index));
    if (first->GetEndingMask() == 0) {
        first->SetEndingMask(nullptr, m_ending.mask, false);
        first->SetEndingLength(nullptr, int(index - m_ending.index + 1));
        first->SetOpenEnding(nullptr, open);
        m_repeatsRead = true;
    }
    m_ending = OpenEnding();
}

LONG CImporter::OffsetInMeasure(LONG index, long long position) const {
    const LONG length = m_conductor.GetMeasureAt(int(index))->GetMeter().GetMeasureTicks();
    const long long ticks = std::clamp<long long>(position, 0, kMaxDuration) * kTicksPerQuarter / m_divisions;
    return LONG(std::clamp<long long>(ticks, 0, std::max<LONG>(length - 1, 0)));
}

void CImporter::AddTempo(LONG index, long long position, double quartersPerMinute) {
    // Slower than 10 or faster than 1000 quarters a minute is no tempo a song plays.
    if (!(quartersPerMinute >= 10 && quartersPerMinute <= 1000)) return;
    const LONG tick = m_conductor.GetMeasureAt(int(index))->GetStartTick() + OffsetInMeasure(index, position);
    const auto micros = std::int32_t(60000000.0 / quartersPerMinute + 0.5);
    CEventStream* stream = m_conductor.GetEventStream();
    if (!stream) return;
    m_tempoRead = true;
    // Every part may say it: one tempo a tick.
    for (CMidiEvent* e = stream->GetHead(); e && e->GetTick() <= tick; e = e->GetNext())
        if (e->IsTempo() && e->GetTick() == tick) {
            static_cast<CEventTempo*>(e)->SetTempo(nullptr, micros);
            return;
        }
    new CEventTempo(nullptr, stream, tick, micros, false);
}

void CImporter::ReadSound(const XMLElement& sound, LONG index, long long position) {
    double tempo = 0;
    if (sound.QueryDoubleAttribute("tempo", &tempo) == tinyxml2::XML_SUCCESS) AddTempo(index, position, tempo);
}

void CImporter::ReadDirection(const XMLElement& direction, LONG index, CTrack* part, long long position) {
    long long offset = 0;
    if (direction.FirstChildElement("offset") && !ChildInteger(&direction, "offset", offset)) offset = 0;
    const long long at = std::clamp<long long>(position + offset, 0, kMaxDuration);
    long long staffNumber = 1;
    if (direction.FirstChildElement("staff") && !ChildInteger(&direction, "staff", staffNumber)) staffNumber = 1;
    MusicXmlStaffMap::Staff* staff = m_staves.GetStaff(part, LONG(staffNumber));
    if (!staff) staff = m_staves.GetStaff(part, 1);
    CTrack* track = staff->staffTrack;
    const CSlice slice = CSlice::FromTicks(OffsetInMeasure(index, at));
    const char* placement = direction.Attribute("placement");
    const bool above = placement && std::strcmp(placement, "above") == 0;
    bool tempoSaid = false;
    if (const XMLElement* sound = direction.FirstChildElement("sound")) {
        tempoSaid = sound->Attribute("tempo") != nullptr;
        ReadSound(*sound, index, at);
    }
    for (const XMLElement* type = direction.FirstChildElement("direction-type"); type;
         type = type->NextSiblingElement("direction-type"))
        for (const XMLElement* e = type->FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (Is(e, "dynamics")) {
                AddDynamic(*e, track, index, slice, above ? kMusicXmlDynamicAboveStaff : kDynamicBelowStaff);
            } else if (Is(e, "words") || Is(e, "coda")) {
                std::string text = Is(e, "coda") ? "Coda" : (e->GetText() ? e->GetText() : "");
                for (char& c : text)
                    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
                if (text.find_first_not_of(' ') == std::string::npos || text.size() > 256) continue;
                CTrackMeasure* measure = track->GetMeasure(int(index), nullptr, CreateMissing::Yes);
                auto* words = new CEngraveFreeText(nullptr, measure, slice);
                words->SetText(nullptr, text);
            } else if (Is(e, "segno")) {
                CTrackMeasure* measure = track->GetMeasure(int(index), nullptr, CreateMissing::Yes);
                auto* sign = new CEngraveFreeText(nullptr, measure, slice);
                sign->MarkAsSymbol(nullptr);
                sign->SetSymbol(nullptr, kMusicXmlSegnoSymbol);
            } else if (Is(e, "rehearsal")) {
                const std::string text = e->GetText() ? e->GetText() : "";
                if (text.empty() || text.size() > 64) continue;
                if (CEngraveRehearsalMark* mark = FindOrAddEngraveRehearsalMarkAt(&m_conductor, int(index), slice,
                                                                                  nullptr, 1))
                    mark->SetText(nullptr, text);
            } else if (Is(e, "metronome") && !tempoSaid) {
                // A metronome mark without a sound tempo: the tempo it shows.
                static const struct {
                    const char* name;
                    double quarters;
                } kUnits[] = {{"whole", 4}, {"half", 2}, {"quarter", 1}, {"eighth", 0.5}, {"16th", 0.25}};
                const std::string unit = ChildText(e, "beat-unit");
                double quarters = 0;
                for (const auto& u : kUnits)
                    if (unit == u.name) quarters = u.quarters;
                if (e->FirstChildElement("beat-unit-dot")) quarters *= 1.5;
                const double perMinute = e->FirstChildElement("per-minute")
                                             ? e->FirstChildElement("per-minute")->DoubleText(0)
                                             : 0;
                if (quarters > 0 && perMinute > 0) AddTempo(index, at, perMinute * quarters);
                tempoSaid = true;
            }
        }
}

void CImporter::AddDynamic(const XMLElement& dynamics, CTrack* track, LONG index, const CSlice& slice, int placement) {
    static const char* const kNames[] = {"pppp", "ppp",  "pp", "p",  "mp",  "mf", "f", "ff",
                                         "fff",  "ffff", "sp", "sf", "sfz", "fz", "fp"};
    int code = 0;
    for (const XMLElement* d = dynamics.FirstChildElement(); d && !code; d = d->NextSiblingElement()) {
        const std::string name = Is(d, "other-dynamics") ? (d->GetText() ? d->GetText() : "") : d->Name();
        for (int i = 0; i < 15 && !code; ++i)
            if (name == kNames[i]) code = i + 1;
    }
    if (!code) return;
    if (CEngraveDynamicMark* mark = FindOrAddEngraveDynamicMarkAt(track, int(index), slice, nullptr, 1)) {
        mark->SetCodeValue(code);
        mark->SetPlacementValue(placement);
    }
}

void CImporter::ReadNotations(const XMLElement& note, CTrack* track, LONG index, LONG offsetTicks) {
    const XMLElement* notations = note.FirstChildElement("notations");
    if (!notations) return;
    const CLocation here(index, CSlice::FromTicks(offsetTicks));
    // A dynamic written with the note, over it or under it.
    if (const XMLElement* dynamics = notations->FirstChildElement("dynamics")) {
        const char* placement = dynamics->Attribute("placement");
        AddDynamic(*dynamics, track, index, here.m_slice,
                   placement && std::strcmp(placement, "above") == 0 ? kMusicXmlDynamicAboveChord
                                                                     : kMusicXmlDynamicBelowChord);
    }
    for (const XMLElement* slur = notations->FirstChildElement("slur"); slur; slur = slur->NextSiblingElement("slur")) {
        const char* type = slur->Attribute("type");
        const std::string number = slur->Attribute("number") ? slur->Attribute("number") : "1";
        if (!type || number.size() > 8) continue;
        const auto key = std::make_pair(track, number);
        if (std::strcmp(type, "start") == 0) {
            const char* placement = slur->Attribute("placement");
            const char* orientation = slur->Attribute("orientation");
            const bool below = (placement && std::strcmp(placement, "below") == 0) ||
                               (orientation && std::strcmp(orientation, "under") == 0);
            // A chord's notes may each say so: the first start holds.
            m_slurs.emplace(key, OpenSlur{track, here, below});
            continue;
        }
        if (std::strcmp(type, "stop") != 0) continue;
        const auto open = m_slurs.find(key);
        if (open == m_slurs.end()) continue;
        const OpenSlur start = open->second;
        m_slurs.erase(open);
        if (!(start.at < here)) continue;
        // Its ends over the staff, or under it.
        const int height = start.below ? kMusicXmlSlurBelowStaff : 0;
        CEngraveSlur* added = CEngraveSlur::Add(nullptr, track, int(start.at.m_measure), start.at.m_slice, height);
        if (!added) continue;
        added->SetEndLocation(nullptr, here);
        added->SetEndY(nullptr, height);
        // The default arch of a slur of about that width (a quarter note
        // takes some three staff spaces), fitted again when it is edited.
        const LONG span = m_conductor.GetTickOfLocation(here) - m_conductor.GetTickOfLocation(start.at);
        const auto width = LONG(std::clamp<long long>(
            static_cast<long long>(span) * kMusicXmlSlurWidthPerQuarter / kTicksPerQuarter, 96, 2400));
        CPoint first, second;
        CSlur::DefaultControlPoints(width, height, height, !start.below, first, second);
        added->SetControlPointOf(nullptr, 1, int(first.x), int(first.y));
        added->SetControlPointOf(nullptr, 0, int(second.x), int(second.y));
    }
}

void CImporter::CountUnwrittenTuplet(const XMLElement& note) {
    const XMLElement* mod = note.FirstChildElement("time-modification");
    long long actual = 0, normal = 1;
    if (!mod || TupletNumberOf(note) || !ChildInteger(mod, "actual-notes", actual)) return;
    if (mod->FirstChildElement("normal-notes") && !ChildInteger(mod, "normal-notes", normal)) return;
    if (actual == normal || actual <= 0 || normal <= 0) return;
    // A two-chord tremolo's notes are written 2 in the time of 1: their
    // duration already says how long they are, and the tremolo shows them.
    const XMLElement* notations = note.FirstChildElement("notations");
    const XMLElement* ornaments = notations ? notations->FirstChildElement("ornaments") : nullptr;
    if (actual == 2 && normal == 1 && ornaments && ornaments->FirstChildElement("tremolo")) return;
    ++m_plainTupletNotes;
    if (m_plainTupletRatio.empty() && actual < 1000 && normal < 1000)
        m_plainTupletRatio = std::to_string(actual) + " in the time of " + std::to_string(normal);
}

void CImporter::ReadTremolo(const XMLElement& note, CTrack* track, const CLocation& at) {
    const XMLElement* notations = note.FirstChildElement("notations");
    const XMLElement* ornaments = notations ? notations->FirstChildElement("ornaments") : nullptr;
    const XMLElement* tremolo = ornaments ? ornaments->FirstChildElement("tremolo") : nullptr;
    long long marks = 0;
    if (!tremolo || !ParseInteger(tremolo->GetText(), marks) || marks < 1 || marks > 8) return;
    const char* type = tremolo->Attribute("type");
    const bool pair = type && std::strcmp(type, "start") == 0;
    if (type && !pair && std::strcmp(type, "single") != 0) return;
    // The notes repeat at the value of all the lines across the stem: the
    // marks, and for a pair the beams its note value has of its own.
    long long lines = marks;
    if (pair) {
        static const char* const kBeamed[] = {"eighth", "16th", "32nd", "64th", "128th"};
        const std::string value = ChildText(&note, "type");
        for (int i = 0; i < 5; ++i)
            if (value == kBeamed[i]) lines += i + 1;
    }
    if (lines > 5) return;
    m_tremolos.push_back({track, at, pair ? kOrnamentTremoloPair : kOrnamentTremoloSingle, kTicksPerQuarter >> lines});
}

void CImporter::AddTremolos() {
    CUndoManager* undo = m_song.GetUndoManager();
    // A tremolo the notes have no room for stays written out.
    for (const TremoloMark& t : m_tremolos)
        MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(*undo, *t.track, t.at, t.type, 16, 16, t.step);
}

void CImporter::ReadDrumInstruments(const XMLElement& scorePart, CTrack* track) {
    m_drumKeys.clear();
    bool drums = false;
    for (const XMLElement* midi = scorePart.FirstChildElement("midi-instrument"); midi;
         midi = midi->NextSiblingElement("midi-instrument")) {
        long long channel = 0, key = 0;
        drums = drums || (ChildInteger(midi, "midi-channel", channel) && channel == kDrumChannel + 1);
        if (!ChildInteger(midi, "midi-unpitched", key) || key < 1 || key > 128) continue;
        drums = true;
        if (const char* id = midi->Attribute("id")) m_drumKeys[id] = int(key - 1);
    }
    if (!drums) return;
    track->SetMidiChannel(nullptr, kDrumChannel);
    track->InitDrumFlag(nullptr);
}

void CImporter::AddLyrics(const XMLElement& note, CTrack* track, LONG index, LONG offsetTicks) {
    for (const XMLElement* lyric = note.FirstChildElement("lyric"); lyric; lyric = lyric->NextSiblingElement("lyric")) {
        long long verse = 1;
        if (lyric->Attribute("number") && !ParseInteger(lyric->Attribute("number"), verse)) continue;
        if (verse < 1 || verse > kMaxVerses) continue;
        std::string text;
        for (const XMLElement* t = lyric->FirstChildElement("text"); t; t = t->NextSiblingElement("text"))
            if (t->GetText()) text += (text.empty() ? "" : " ") + std::string(t->GetText());
        if (text.empty()) continue;
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        const std::string syllabic = ChildText(lyric, "syllabic");
        if (syllabic == "begin" || syllabic == "middle") text += "-";
        if (CEngraveLyric* cell = FindOrAddEngraveLyricAt(track, int(index), CSlice::FromTicks(offsetTicks), nullptr,
                                                          1))
            cell->SetLine(nullptr, int(verse - 1), text);
    }
}

}  // namespace

CEngineResult ImportMusicXmlDocument(CSong& song, const tinyxml2::XMLDocument& document) {
    try {
        CImporter importer(song);
        importer.Run(document);
        const std::string warning = importer.Warning();
        return warning.empty() ? CEngineResult::Success() : CEngineResult::Warning(kMusicXmlImportError, warning);
    } catch (...) {
        return CEngineResult::FromCurrentException("MusicXML file", kMusicXmlImportError,
                                                   "The MusicXML file could not be read.");
    }
}

CEngineResult LoadMusicXmlIntoSong(const char* data, size_t size, std::unique_ptr<CSong>& song) {
    song.reset();
    if (size > kMaxMusicXmlFileSize)
        return CEngineResult::Failure(
            kMusicXmlImportError, "The MusicXML file is too large.",
            std::to_string(size) + " bytes; at most " + std::to_string(kMaxMusicXmlFileSize) + " are read.");
    std::string converted, error;
    if (ConvertMusicXmlUtf16(data, size, converted, error)) {
        if (!error.empty()) return CEngineResult::Failure(kMusicXmlImportError, error);
        data = converted.data();
        size = converted.size();
    }
    if (const std::string refused = CheckMusicXmlText(data, size); !refused.empty())
        return CEngineResult::Failure(kMusicXmlImportError, refused);
    // The measures of a part are counted before the document is built, which
    // costs far more than the count: a part over the limit is refused here.
    {
        const std::string_view text(data, size);
        const auto tagAt = [&text](size_t at, std::string_view name) {
            const size_t end = at + name.size();
            return end < text.size() &&
                   (text[end] == '>' || text[end] == '/' || std::isspace((unsigned char)text[end]));
        };
        long long measures = 0;
        for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
            if (text.compare(at, 5, "<part") == 0 && tagAt(at, "<part"))
                measures = 0;
            else if (text.compare(at, 8, "<measure") == 0 && tagAt(at, "<measure") && ++measures > kMaxMusicXmlMeasures)
                return CEngineResult::Failure(kMusicXmlImportError, "A part of the MusicXML score has more than " +
                                                                        std::to_string(kMaxMusicXmlMeasures) +
                                                                        " measures.");
        }
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(data, size) != tinyxml2::XML_SUCCESS)
        return CEngineResult::Failure(kMusicXmlImportError, "The MusicXML file is not well-formed XML.",
                                      document.ErrorStr() ? document.ErrorStr() : "");
    // MusicXML declares no entities of its own; a file that does is refused
    // rather than read with its references left standing.
    for (const tinyxml2::XMLNode* node = document.FirstChild(); node; node = node->NextSibling())
        if (node->ToUnknown() && node->Value() && std::strstr(node->Value(), "ENTITY"))
            return CEngineResult::Failure(kMusicXmlImportError,
                                          "The MusicXML file declares entities, which MusicXML files do not use.");
    // With the default fonts, as a new song has them: without them no text is drawn.
    auto made = std::make_unique<CSong>(nullptr, nullptr, nullptr, 1);
    CEngineResult result = ImportMusicXmlDocument(*made, document);
    if (result) song = std::move(made);
    return result;
}

CEngineResult LoadMusicXmlFileIntoSong(const std::string& path, std::unique_ptr<CSong>& song) {
    song.reset();
    // Only a regular file: a pipe or a device is refused before it is read.
    CInputFile file;
    std::string error;
    if (!file.Open(path, &error))
        return CEngineResult::Failure(kFileOpenError, "The MusicXML file cannot be opened: " + error + ".");
    if (file.GetSize() > kMaxMusicXmlFileSize)
        return CEngineResult::Failure(
            kMusicXmlImportError, "The MusicXML file is too large.",
            std::to_string(file.GetSize()) + " bytes; at most " + std::to_string(kMaxMusicXmlFileSize) + " are read.");
    std::vector<std::uint8_t> bytes;
    if (!file.ReadAll(bytes, &error))
        return CEngineResult::Failure(kFileOpenError, "The MusicXML file cannot be read: " + error + ".");
    return LoadMusicXmlIntoSong(reinterpret_cast<const char*>(bytes.data()), bytes.size(), song);
}

}  // namespace KE
