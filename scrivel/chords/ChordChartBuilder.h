#pragma once
// CChordChartBuilder: the song's chord symbols set over the syllables of one
// lyric track as plain text for a fixed-pitch font, following the play order
// through repeats and endings. Each chart line is a chord line over a lyric
// line, each chord at the column of the syllable it falls on.
//
// Syllables may carry layout marks: a leading "/" starts a new line before
// the syllable, a leading "\" a new paragraph; a trailing "/" or "\" ends
// the line or the paragraph after it. The marks are not shown.
#include <string>
#include <vector>

#include "scrivel/foundation/Location.h"

namespace KE {

class CConductor;
class CSong;
class CTrack;

struct SChordChartLine {
    // 1: the line ends a line; 0: it ends a paragraph.
    int breakKind = 1;
    std::string chordLine;
    std::string lyricLine;
};

class CChordChartBuilder {
public:
    // Appends the chart of the whole play order to `lines`. Each pass shows
    // the verse its play-order segment selects, or `verse` (from 0) in every
    // pass when it is not negative. Without a lyric track the chart holds
    // the chords alone. Always true.
    static bool BuildChordChartText(CSong& song, const CTrack* lyricTrack, std::vector<SChordChartLine>& lines,
                                    int verse = -1);

    // For a song without lyrics: each line holds `measuresPerLine` measures
    // of beat slashes ("| / / / / |") with each chord name over the slash of
    // the beat it falls in, through the play order; a pass ends a paragraph.
    static void BuildChordSlashChart(CSong& song, std::vector<SChordChartLine>& lines, int measuresPerLine = 4);

    // From the cursor's slice onward, the first chord symbol with a text: sets
    // the text and the cursor to its slice. Without one the text is emptied,
    // the cursor is left and the answer is false.
    static bool NextChordNameText(const CConductor& conductor, std::string& text, CLocation& cursor);
    // The same for the track's lyrics, taking the line of the verse.
    static bool NextLyricText(const CTrack* lyricTrack, int verse, std::string& text, CLocation& cursor);

    // Appends the current line (an introduction of more than two chords before
    // the first syllable becoming a line of its own) and empties it.
    static void EmitChordChartLine(std::vector<SChordChartLine>& lines, SChordChartLine& current);
    static void AppendSpaces(int count, std::string& text);
    // How many spaces the text needs to end in n of them (0 for an empty
    // text, and for a text of fewer than n characters, all spaces).
    static int SpacesNeeded(int n, const std::string& text);

    // The chart as plain text: the chord line and the lyric line of each chart
    // line (each when not empty), every one followed by a line break, and an
    // empty line after the end of a paragraph.
    static std::string FormatAsText(const std::vector<SChordChartLine>& lines);
};

}  // namespace KE
