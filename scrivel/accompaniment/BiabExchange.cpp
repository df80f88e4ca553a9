/*
 * Writes the text file that tells the accompaniment program what to play and reads back the text
 * list of parts it made. FormatInput walks the conductor's measures and turns style changes and
 * chord names into rows, which PrepareBiabInput saves. In the other direction ReadOutput loads the
 * list within a size limit and ParseOutput turns its rows into parts. The functions keep no state
 * between calls; failures come back as false with a message.
 */
#include "scrivel/accompaniment/BiabExchange.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/core/AtomicFile.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

constexpr LONG kTicksPerBeat = 480;

}  // namespace

// A CR goes before each LF even if one is there already, so the CR LF rows of FormatInput end in
// CR CR LF. Lines accepts that ending as well when reading.
std::string CBiabExchange::AsTextMode(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Only the meter of the first measure is examined; it must be a single group of three or four
// quarters. The bytes are cleared first, so they stay empty when this fails.
bool CBiabExchange::FormatInput(const SBiabInputRecord& record, std::string& bytes, std::string& message) {
    bytes.clear();
    CConductor* conductor = record.song ? record.song->GetConductor() : nullptr;
    if (!conductor || !conductor->GetMeasureAt(0)) {
        message = "PrepareBiabInput ERROR 8720";
        return false;
    }
    const CMeterDef meter = conductor->GetMeter(0);
    const int beats = meter.m_groups[0];
    if (meter.GetGroupCount() != 1 || meter.m_den != 4 || (beats != 4 && beats != 3)) {
        message = "The BIAB auto-accompaniment can be provided only for 4:4 or 3:4 meter.";
        return false;
    }
    std::string text;
    auto row = [&text](const std::string& r) { text += r + "\r\n"; };
    row("Mode=Song");
    row("ProgramName=Ondrel Cantrix");
    row("ProgramEXEName=" + record.executablePath);
    row("WindowHandleForMessages=" + std::to_string(record.windowHandle));
    row("ChorusBegin=" + std::to_string(record.chorusBegin));
    row("ChorusEnd=" + std::to_string(record.chorusEnd));
    row("Tempo=" + std::to_string(record.tempo));
    row("FullPathStyleName=" + record.styleFilePath);
    if (!record.partMarker.empty()) row("PartMarker=1," + record.partMarker);
    row("Key=" + record.key.GetPlainMajorName());

    // style and part follow what the program has been told so far, beginning with the style of the
    // header and part 1, so rows are written only where something changes.
    std::string style = record.styleFilePath;
    int part = 1;
    const int count = conductor->GetMeasureCount();
    for (int index = 0; index < count; ++index) {
        CConductorMeasure* measure = conductor->GetMeasureAt(index);
        // Measures before the first counted one get numbers below 1: with two of them, indexes 0,
        // 1 and 2 become -1, 0 and 1.
        const std::string m = std::to_string(index - record.firstCountedMeasure + 1);
        for (CTrackMeasureSlice* slice = measure ? measure->GetFirstSlice() : nullptr; slice;
             slice = slice->GetNext()) {
            // Styles are handled in a pass of their own so that a change is written before the
            // chords at the same place.
            for (CTrackMeasureSliceEngrave* object : slice->GetAttachedObjects()) {
                if (!object->IsAccompanimentStyle()) continue;
                const auto* cell = static_cast<const CEngraveBiabStyle*>(object);
                const int p = cell->GetVariation() == "B" ? 2 : 1;
                if (cell->GetStyleName() != style) {
                    style = cell->GetStyleName();
                    row("StyleChange=" + m + "," + style);
                    // After a change of style the part is stated even when it is the same as
                    // before; otherwise only a different part gets a row.
                    row("PartMarker=" + m + "," + std::to_string(p));
                } else if (p != part) {
                    row("PartMarker=" + m + "," + std::to_string(p));
                }
                part = p;
            }
            for (CTrackMeasureSliceEngrave* object : slice->GetAttachedObjects()) {
                if (!object->IsChordName()) continue;
                CChordNameFormat chord;
                // A chord name that cannot be parsed is left out, and the chord before it is the
                // last one the program was told.
                if (!chord.ParseWholeName(static_cast<const CEngraveChordName*>(object)->GetTextValue())) continue;
                // Beats count from 1 and fractions are dropped: 960 ticks into the measure is beat
                // 3, and so is 1200.
                const LONG beat = slice->GetValue().ToTicks() / kTicksPerBeat + 1;
                row("chord=" + m + "," + std::to_string(beat) + "," + chord.FormatName());
            }
        }
    }
    row("TimeSig=1," + std::to_string(beats));
    bytes = AsTextMode(text);
    return true;
}

// No file is written when the song cannot be formatted; the message then is FormatInput's.
bool CBiabExchange::PrepareBiabInput(const SBiabInputRecord& record, const std::string& path, std::string& message) {
    std::string bytes;
    if (!FormatInput(record, bytes, message)) return false;
    if (!CAtomicFile::Write(path, bytes)) {
        message = "Cannot not create temporary file " + path;
        return false;
    }
    return true;
}

namespace {

// scanf's "%i" at `pos`: blanks, a sign, then decimal, octal after 0 or
// hexadecimal after 0x; values beyond int are clamped.
bool ScanInt(std::string_view line, size_t& pos, int& value) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    size_t end = pos;
    while (
        end < line.size() && end - pos < 40 &&
        (std::isalnum(static_cast<unsigned char>(line[end])) || ((line[end] == '-' || line[end] == '+') && end == pos)))
        ++end;
    // strtoll needs a terminated string, which a view does not promise, so at most 40 characters
    // are copied. Base 0 gives the three notations: "0x10" is 16 and "010" is 8.
    const std::string digits(line.substr(pos, end - pos));
    if (digits.empty()) return false;
    char* stop = nullptr;
    errno = 0;
    const long long v = std::strtoll(digits.c_str(), &stop, 0);
    if (stop == digits.c_str()) return false;
    value = int(std::clamp<long long>(v, INT_MIN, INT_MAX));
    // Moves on only past what was converted: "12ab" gives 12 and leaves pos at the "a", where the
    // comma expected next is then missed.
    pos += size_t(stop - digits.c_str());
    return true;
}

bool Expect(std::string_view line, size_t& pos, char c) {
    if (pos >= line.size() || line[pos] != c) return false;
    ++pos;
    return true;
}

// "KEY=%i,%i,%s": both numbers and the word; false unless all three are there.
bool ScanRow(std::string_view line, std::string_view key, int& first, int& second, std::string& word) {
    // "ForcedChannel=3,10,BBDrums" gives 3, 10 and "BBDrums". The word ends at the first white
    // space. On failure the numbers may already have been overwritten, so callers must not rely on
    // them.
    if (line.substr(0, key.size()) != key) return false;
    size_t pos = key.size();
    if (!Expect(line, pos, '=') || !ScanInt(line, pos, first) || !Expect(line, pos, ',') ||
        !ScanInt(line, pos, second) || !Expect(line, pos, ','))
        return false;
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    size_t end = pos;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    if (end == pos) return false;
    word.assign(line.substr(pos, end - pos));
    return true;
}

// The lines of the text without their ends (LF, CR LF or CR CR LF); a NUL
// ends a line's text as it ends the program's strings.
std::vector<std::string_view> Lines(std::string_view text) {
    // The lines are views into the given text and are valid only as long as it is.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(0, line.find('\0'));
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Lines that fit no expected row are ignored, so a text without parts is a success with an empty
// list. A report of a missing style on any line reached fails the whole reading and drops the
// parts found before it.
bool CBiabExchange::ParseOutput(std::string_view text, std::vector<SBiabOutputPart>& parts, std::string& message) {
    parts.clear();
    const std::vector<std::string_view> lines = Lines(text);
    static constexpr std::string_view kNotFound = "is not found:";
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (const size_t at = line.find(kNotFound); at != std::string_view::npos) {
            std::string_view name = line.substr(at + kNotFound.size());
            name = name.substr(0, name.find(". "));
            // The last four characters are taken to be the extension, which the message adds
            // again: "JAZZ.STY. Choose" is cut to "JAZZ.STY" and then "JAZZ". The minimum keeps
            // shorter names from being cut past their start.
            name.remove_suffix(std::min<size_t>(4, name.size()));
            message = "BIAB style file not be found: " + std::string(name) + ".STY";
            parts.clear();
            return false;
        }
        SBiabOutputPart part;
        if (!ScanRow(line, "ForcedChannel", part.slot, part.channel, part.name)) continue;
        // Each of the three may be missing: a line that is not the one
        // expected is read again as the next.
        int* const values[3] = {&part.patch, &part.bank0, &part.bank32};
        static constexpr std::string_view kKeys[3] = {"Patch", "Bank0", "Bank32"};
        // The second number of each row is the value wanted; the first number and the word are not
        // used. If the Bank0 row is missing, bank0 becomes 0 and the same line is tried as Bank32.
        // The reset to 0 also clears a number left by a row that broke off after it.
        for (int k = 0; k < 3; ++k) {
            int first = 0;
            std::string word;
            if (i + 1 < lines.size() && ScanRow(lines[i + 1], kKeys[k], first, *values[k], word))
                ++i;
            else
                *values[k] = 0;
        }
        parts.push_back(std::move(part));
    }
    return true;
}

bool CBiabExchange::ReadOutput(const std::string& path, std::vector<SBiabOutputPart>& parts, std::string& message) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = "Cannot open temporary file " + path;
        return false;
    }
    // Asking for one byte beyond the limit tells a file of just the allowed size from a longer one
    // without measuring it first.
    std::string text(kMaxOutputBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    if (text.size() > kMaxOutputBytes) {
        message = "The accompaniment program's list " + path + " is too long to read.";
        return false;
    }
    return ParseOutput(text, parts, message);
}

// The name is joined to the exchange folder to open the part's file, so it must not lead to
// another place. Two dots in a row are refused anywhere, as in "a..b". The unsigned cast lets
// bytes above 127 pass, so accented names are accepted.
bool CBiabExchange::IsPlainPartName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return name.find("..") == std::string_view::npos;
}

}  // namespace KE
