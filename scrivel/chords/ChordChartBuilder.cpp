#include "scrivel/chords/ChordChartBuilder.h"

#include <algorithm>

#include "scrivel/chords/ChordDisplayForm.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

// A cursor past every measure: nothing more to place.
constexpr LONG kExhaustedMeasure = 10000;
// How far a cursor steps before it looks for its next text.
constexpr LONG kCursorStepTicks = 15;

CLocation exhausted() { return CLocation(kExhaustedMeasure, CSlice(0, kSliceDenominator)); }
bool isExhausted(const CLocation& cursor) { return cursor.m_measure >= kExhaustedMeasure; }

void padTo(std::string& text, std::size_t column) {
    if (text.size() < column) text.append(column - text.size(), ' ');
}

bool hasText(const SChordChartLine& line) { return !line.chordLine.empty() || !line.lyricLine.empty(); }

// One walk over the play order: the line being built, the layout marks the
// syllables left pending, and a cursor with its text for chords and lyrics.
class ChartWalk {
public:
    ChartWalk(CConductor& conductor, const CTrack* lyricTrack, std::vector<SChordChartLine>& lines,
              const CChordNameDisplayOptions& options)
        : m_conductor(conductor), m_lyricTrack(lyricTrack), m_lines(lines), m_options(options) {}

    void Segment(int first, int last, int verse) {
        m_verse = verse;
        m_chordAt = m_lyricAt = CLocation(first, CSlice(0, kSliceDenominator));
        fetchChord();
        fetchLyric();
        while (m_chordAt.m_measure <= last || m_lyricAt.m_measure <= last) Step();
        // Every pass shows, even one without chords and syllables; a line
        // without syllables keeps a blank lyric line under its chords.
        if (m_line.lyricLine.empty()) m_line.lyricLine = " ";
        // The last syllable's paragraph end ends the pass's paragraph too.
        m_line.breakKind = m_paragraphBefore || m_paragraphAfter ? 0 : 1;
        CChordChartBuilder::EmitChordChartLine(m_lines, m_line);
    }

private:
    void Step() {
        takeLeadingMarks();
        if (anyMark() && m_lyricAt <= m_chordAt) {
            if (hasText(m_line)) {
                m_line.breakKind = m_paragraphBefore || m_paragraphAfter ? 0 : 1;
                CChordChartBuilder::EmitChordChartLine(m_lines, m_line);
            }
            // A mark met at the start of a line has nothing left to break.
            m_lineBefore = m_paragraphBefore = m_lineAfter = m_paragraphAfter = false;
        }
        std::string& chords = m_line.chordLine;
        std::string& lyrics = m_line.lyricLine;
        if (m_chord.empty()) {
            CChordChartBuilder::AppendSpaces(1, lyrics);
            placeLyric();
        } else if (m_lyric.empty()) {
            CChordChartBuilder::AppendSpaces(2, chords);
            placeChord();
        } else if (m_chordAt == m_lyricAt) {
            padTo(chords, lyrics.size());
            padTo(lyrics, chords.size());
            const int s = std::max(CChordChartBuilder::SpacesNeeded(2, chords),
                                   CChordChartBuilder::SpacesNeeded(1, lyrics));
            CChordChartBuilder::AppendSpaces(s, chords);
            CChordChartBuilder::AppendSpaces(s, lyrics);
            placeChord();
            placeLyric();
        } else if (m_lyricAt < m_chordAt) {
            padTo(chords, lyrics.size());
            CChordChartBuilder::AppendSpaces(CChordChartBuilder::SpacesNeeded(1, lyrics), lyrics);
            placeLyric();
        } else {
            padTo(lyrics, chords.size());
            CChordChartBuilder::AppendSpaces(CChordChartBuilder::SpacesNeeded(2, chords), chords);
            placeChord();
        }

        const bool chordWasAfter = m_lyricAt < m_chordAt;
        const bool chordWasBefore = m_chordAt < m_lyricAt;
        const bool moveChord = m_chordAt <= m_lyricAt;
        const bool moveLyric = m_lyricAt <= m_chordAt;
        if (moveChord && advance(m_chordAt)) fetchChord();
        if (moveLyric && advance(m_lyricAt)) fetchLyric();
        if (chordWasAfter && m_chordAt < m_lyricAt) padTo(chords, lyrics.size());
        if (chordWasBefore && m_lyricAt < m_chordAt) padTo(lyrics, chords.size());
    }

    void takeLeadingMarks() {
        if (!m_lyric.empty() && m_lyric.front() == '/') {
            m_lyric.erase(0, 1);
            m_lineBefore = true;
        }
        if (!m_lyric.empty() && m_lyric.front() == '\\') {
            m_lyric.erase(0, 1);
            m_paragraphBefore = true;
        }
    }
    bool anyMark() const { return m_lineBefore || m_paragraphBefore || m_lineAfter || m_paragraphAfter; }

    void placeChord() {
        if (m_chord.empty())
            m_chordAt = exhausted();
        else
            m_line.chordLine += m_chord;
    }
    void placeLyric() {
        if (m_lyric.empty()) {
            m_lyricAt = exhausted();
            return;
        }
        m_lineAfter = m_paragraphAfter = false;
        if (m_lyric.back() == '/') {
            m_lyric.pop_back();
            m_lineAfter = true;
        }
        if (!m_lyric.empty() && m_lyric.back() == '\\') {
            m_lyric.pop_back();
            m_paragraphAfter = true;
        }
        m_line.lyricLine += m_lyric;
    }

    // Steps a live cursor on; false when it is done. A location that did not
    // move on (the tick range's end) is done too, so the walk always ends.
    bool advance(CLocation& cursor) {
        if (isExhausted(cursor)) return false;
        const CLocation before = cursor;
        m_conductor.OffsetLocation(cursor, kCursorStepTicks);
        if (cursor <= before) cursor = exhausted();
        return !isExhausted(cursor);
    }
    // A cursor that finds nothing more is done at once rather than stepped on
    // to the end of the song.
    void fetchChord() {
        if (!CChordChartBuilder::NextChordNameText(m_conductor, m_chord, m_chordAt))
            m_chordAt = exhausted();
        else
            m_chord = CChordDisplayForm::Displayed(m_chord, m_options);
    }
    void fetchLyric() {
        if (!CChordChartBuilder::NextLyricText(m_lyricTrack, m_verse, m_lyric, m_lyricAt)) m_lyricAt = exhausted();
    }

    CConductor& m_conductor;
    const CTrack* m_lyricTrack;
    std::vector<SChordChartLine>& m_lines;
    // The chart names chords in the song's style, as its pages do.
    CChordNameDisplayOptions m_options;
    SChordChartLine m_line;
    int m_verse = 0;
    bool m_lineBefore = false;
    bool m_paragraphBefore = false;
    bool m_lineAfter = false;
    bool m_paragraphAfter = false;
    CLocation m_chordAt;
    CLocation m_lyricAt;
    std::string m_chord;
    std::string m_lyric;
};

// The first slice at or after the cursor whose object of the kind has a text.
template <class Text>
bool nextText(const CTrack* track, std::string& text, CLocation& cursor, Text textOf) {
    text.clear();
    if (!track || isExhausted(cursor)) return false;
    for (CTrackMeasureSlice* s = track->FindSliceAtOrAfter(cursor); s; s = track->GetNextSlice(s)) {
        text = textOf(s);
        if (!text.empty()) {
            cursor = s->GetLocation();
            return true;
        }
    }
    return false;
}

}  // namespace

bool CChordChartBuilder::BuildChordChartText(CSong& song, const CTrack* lyricTrack, std::vector<SChordChartLine>& lines,
                                             int verse) {
    CConductor* conductor = song.GetConductor();
    if (!conductor || conductor->GetMeasureCount() == 0) return true;
    CPlayOrderList order;
    conductor->BuildPlayOrder(nullptr, order, /*numberIsVisit=*/false, kActiveChain);
    ChartWalk walk(*conductor, lyricTrack, lines, CChordNameDisplayOptions(song.GetChordNameDisplayOptions()));
    for (const SPlayOrderEntry& segment : order.GetEntries()) {
        if (segment.first >= kContinueAtSongEnd) break;
        walk.Segment(segment.first, segment.last, verse >= 0 ? verse : segment.number);
    }
    return true;
}

void CChordChartBuilder::BuildChordSlashChart(CSong& song, std::vector<SChordChartLine>& lines, int measuresPerLine) {
    CConductor* conductor = song.GetConductor();
    if (!conductor || conductor->GetMeasureCount() == 0) return;
    const CChordNameDisplayOptions options(song.GetChordNameDisplayOptions());
    CPlayOrderList order;
    conductor->BuildPlayOrder(nullptr, order, /*numberIsVisit=*/false, kActiveChain);
    for (const SPlayOrderEntry& segment : order.GetEntries()) {
        if (segment.first >= kContinueAtSongEnd) break;
        SChordChartLine line;
        int inLine = 0;
        const int last = std::min(segment.last, int(conductor->GetMeasureCount()) - 1);
        for (int m = std::max(segment.first, 0); m <= last; ++m) {
            if (line.lyricLine.empty()) line.lyricLine = "|";
            CLocation beat(m, CSlice(0, kSliceDenominator));
            while (beat.m_measure == m) {
                CLocation next;
                conductor->StepLocationByBeat(next, beat, false);
                if (next <= beat) next = CLocation(m + 1, CSlice(0, kSliceDenominator));
                // Every chord that starts within the beat, one after the other.
                std::string names, text;
                CLocation cursor = beat;
                while (NextChordNameText(*conductor, text, cursor) && cursor < next) {
                    if (!names.empty()) names += ' ';
                    names += CChordDisplayForm::Displayed(text, options);
                    const CLocation at = cursor;
                    conductor->OffsetLocation(cursor, 1);
                    if (cursor <= at) break;
                }
                line.lyricLine += ' ';
                if (!names.empty()) {
                    // A long name before this one pushes the slash on.
                    if (!line.chordLine.empty()) padTo(line.lyricLine, line.chordLine.size() + 1);
                    padTo(line.chordLine, line.lyricLine.size());
                    line.chordLine += names;
                }
                line.lyricLine += '/';
                beat = next;
            }
            line.lyricLine += " |";
            if (++inLine == measuresPerLine || m == last) {
                line.breakKind = m == last ? 0 : 1;
                lines.push_back(line);
                line = SChordChartLine{};
                inLine = 0;
            }
        }
    }
}

bool CChordChartBuilder::NextChordNameText(const CConductor& conductor, std::string& text, CLocation& cursor) {
    return nextText(&conductor, text, cursor, [](CTrackMeasureSlice* s) {
        const CEngraveChordName* chord = FindOrAddEngraveChordName(s, nullptr, 0);
        return chord ? chord->GetTextValue() : std::string();
    });
}

bool CChordChartBuilder::NextLyricText(const CTrack* lyricTrack, int verse, std::string& text, CLocation& cursor) {
    return nextText(lyricTrack, text, cursor, [verse](CTrackMeasureSlice* s) {
        const CEngraveLyric* lyric = FindOrAddEngraveLyric(s, nullptr, 0);
        return lyric ? lyric->GetLine(verse) : std::string();
    });
}

void CChordChartBuilder::EmitChordChartLine(std::vector<SChordChartLine>& lines, SChordChartLine& current) {
    const std::string& chords = current.chordLine;
    const std::string& lyrics = current.lyricLine;
    std::size_t lead = 0;
    while (lead < chords.size() && lead < lyrics.size() && lyrics[lead] == ' ') ++lead;
    int introChords = 0;
    // A chord at the line's very start counts too: a one-letter chord there
    // ends at column 1.
    for (std::size_t j = 1; j <= lead; ++j)
        if (chords[j - 1] != ' ' && chords[j] == ' ') ++introChords;
    if (introChords > 2) {
        // The introduction's own line breaks only the line; the break the
        // line was emitted for follows its sung part.
        lines.push_back(SChordChartLine{1, chords.substr(0, lead), lyrics.substr(0, lead)});
        current.chordLine.erase(0, lead);
        current.lyricLine.erase(0, lead);
    }
    lines.push_back(current);
    current = SChordChartLine{};
}

void CChordChartBuilder::AppendSpaces(int count, std::string& text) {
    if (count > 0) text.append(static_cast<std::size_t>(count), ' ');
}

int CChordChartBuilder::SpacesNeeded(int n, const std::string& text) {
    if (text.empty()) return 0;
    int trailing = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == ' ' && trailing < n; ++it) ++trailing;
    if (trailing == static_cast<int>(text.size())) return 0;
    return n - trailing;
}

std::string CChordChartBuilder::FormatAsText(const std::vector<SChordChartLine>& lines) {
    std::string out;
    for (const SChordChartLine& line : lines) {
        if (!line.chordLine.empty()) out += line.chordLine + "\n";
        if (!line.lyricLine.empty()) out += line.lyricLine + "\n";
        if (line.breakKind == 0) out += "\n";
    }
    return out;
}

}  // namespace KE
