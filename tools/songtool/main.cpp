// songtool: the command-line road from a song or MIDI file to its description
// and to other formats. Used by the end-to-end tests and for batch work.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "scrivel/chords/ChordChartBuilder.h"
#include "scrivel/engrave/EngraveLayer.h"
#ifdef SONGTOOL_DRAWS_PAGES
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#endif
#include "scrivel/foundation/EngineResult.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/midifile/SaveMidiFile.h"
#ifdef SONGTOOL_DRAWS_PAGES
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/symbols/SymbolsLayer.h"
#endif
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "tools/songtool/ChordNaming.h"
#include "tools/songtool/MidiProgram.h"
#include "tools/songtool/PageOutput.h"
#include "tools/songtool/PageProgram.h"
#include "tools/songtool/Road.h"
#include "tools/songtool/SongDump.h"

namespace {

// Goes to standard output for --help and to standard error when the command line fits no command.
// It is also the reference for the JSON that dump prints and for the options that parseArgs
// accepts, so a new member, option, range or file type has to be changed here as well as in the
// code. The resolution limits, for example, are typed out here while the parser takes them from
// kMinDpi and kMaxDpi.
const char kHelp[] =
    "usage: songtool dump FILE [--chords STYLE [--chord-bass TRACK]]\n"
    "       songtool convert [--dpi N] IN OUT [--chords STYLE [--chord-bass TRACK]]\n"
    "       (with the transcription options below anywhere after the command)\n"
    "       songtool midi [--setup FILE]\n"
    "       songtool chart FILE [--verse N]\n"
    "       songtool play FILE [--port NAME] [--from M] [--to M] [--tempo PERCENT] [--metronome]\n"
    "       songtool record OUT --seconds N [--port NAME]\n"
    "\n"
    "dump prints a JSON description of the song read from FILE (.mid, .kar, .rmi, .ond,\n"
    "or a MusicXML partwise file .xml or .musicxml):\n"
    "  {\"tracks\": [{\"name\": str, \"channel\": int, \"program\": int,\n"
    "               \"notes\": [[tick, pitch, velocity, duration], ...],\n"
    "               \"lyrics\": [[tick, text], ...]}, ...],\n"
    "   \"measures\": [{\"start\": tick, \"meter\": \"4/4\"}, ...],\n"
    "   \"tempi\": [[tick, microsecondsPerQuarter], ...],\n"
    "   \"keys\": [[measureIndex, accidentals], ...],\n"
    "   \"chordNames\": [[tick, text], ...],\n"
    "   \"written\": [{\"track\": str, \"staves\": [{\"name\": str, \"shown\": bool, \"lyrics\": n,\n"
    "       \"measures\": [\n"
    "       {\"measure\": index, \"meter\": \"4/4\", \"clef\": \"treble\", \"key\": accidentals,\n"
    "        \"events\": [{\"voice\": v, \"at\": tick, \"value\": \"1/8\", \"dots\": n,\n"
    "                    [\"grace\": true,] [\"tuplet\": \"3:2\",] [\"measureRest\": true,] \"beam\": b,\n"
    "                    \"rest\": true | [\"clef\": \"bass\",] \"notes\": [{\"pitch\": p, \"name\": \"F#4\",\n"
    "                        \"accidental\": \"#\", \"tieIn\": bool, \"tieOut\": bool}, ...]}, ...]},\n"
    "       ...]}, ...]}, ...]}\n"
    "Ticks are 480 per quarter note; measure indexes count from 0; accidentals are\n"
    "positive for sharps and negative for flats; the conductor track is not listed.\n"
    "A MIDI file is transcribed first, as opening it in the program does; a track\n"
    "holds the notes of one MIDI channel. \"keys\" lists the file's key events, or,\n"
    "once they have been spread over the measures, the measures where the key changes.\n"
    "\"lyrics\" are the track's lyrics, on their events or on the written notes.\n"
    "\"chordNames\" are the chord symbols of the file (XF chords), on their events or\n"
    "on the conductor's slices.\n"
    "\"written\" is the written score as the pages show it: for each track of the file\n"
    "its staves (two, \"X RH\" and \"X LH\", when a keyboard track was split into hands;\n"
    "\"shown\" is false for a staff the part hides, whose measures are listed without events;\n"
    "\"lyrics\" counts the syllables that stand under the staff),\n"
    "for each measure its clef (\"treble\", \"bass\", \"percussion\" or the clef code) and\n"
    "key, and its chords and rests in time order: the voice (0 single, 1 upper, 2\n"
    "lower), the position in ticks from the measure start, the written value as a\n"
    "fraction of a whole note (\"1/4\" a quarter, \"2/1\" a breve) with its dots, the\n"
    "tuplet as notes:normal notes (the value is the written one; a triplet eighth is\n"
    "\"1/8\" in \"3:2\"; a grace note is marked \"grace\"; the rest of an empty\n"
    "measure, drawn as a whole rest, is \"1/1\" with \"measureRest\" and fills the\n"
    "measure), the beam group (an index in the\n"
    "measure, -1 for none), the clef it is read in when a clef change inside the\n"
    "measure makes it differ from the measure's, and the notes highest first, each\n"
    "with its pitch, its\n"
    "spelled name (middle C is C4), the accidental shown (\"\" none, \"#\", \"x\", \"n\",\n"
    "\"b\", \"bb\", in parentheses as a courtesy) and whether it is tied from the note\n"
    "before and to the note after.\n"
    "\n"
    "convert reads IN and writes OUT in the format its extension names (.ond, .mid,\n"
    ".xml or .musicxml for MusicXML, .pdf, .svg, .png). A MIDI file written to .ond,\n"
    ".xml, .musicxml, .pdf, .svg or .png is transcribed first, as in dump; MIDI to MIDI\n"
    "copies the performance. MusicXML is written from the song's current part engraved\n"
    "and laid out as for pages. For .pdf, .svg and .png the song's current part is\n"
    "engraved, laid out on the paper of its page options and every page is drawn:\n"
    "one PDF of all pages,\n"
    "or one file per page numbered from 1 (out.svg gives out-1.svg, out-2.svg ...;\n"
    "out.png gives out-1.png ...). --dpi N sets the resolution of PNG pages\n"
    "(10 to 600, default 150).\n"
    "\n"
    "midi looks for the computer's MIDI ports (the ALSA sequencer, else a running JACK\n"
    "server) as the program does at start, chooses the MIDI configuration to use and\n"
    "prints the whole MIDI set-up: ports, configurations, devices with their banks,\n"
    "programs and drum maps. --setup FILE reads the set-up from FILE instead of\n"
    "MidiDev.cfg in the program's data folder; the file is read, never written.\n"
    "With no MIDI port at all it says so on standard error and still prints the set-up.\n"
    "\n"
    "chart prints the chord chart of the song read from FILE (as for dump): the chord\n"
    "symbols over the syllables of the first track that has lyrics, along the play\n"
    "order, so that a repeated section comes once per pass. Each chart line is a line\n"
    "of chords, each at the column of the syllable it falls on, over a line of\n"
    "syllables (one blank when there are none); an empty line ends a paragraph.\n"
    "A syllable beginning with \"/\" starts a new chart line, one beginning with \"\\\"\n"
    "a new paragraph; at its end they end the line or the paragraph after it.\n"
    "More than two chords before the first syllable of a line get a line of their own.\n"
    "Each pass shows the verse the play order gives it; --verse N (1 to 99) shows\n"
    "verse N in every pass.\n"
    "\n"
    "play reads a MIDI file (.mid, .kar, .rmi) and plays it to the end through the MIDI\n"
    "configuration chosen as for midi, on the default output port (the first software\n"
    "synthesizer, else the first instrument) or on the output port --port NAME names\n"
    "(as midi lists it). --from M and --to M play from the start of measure M and up to\n"
    "the end of measure M (counted from 1, repeats played); --tempo PERCENT plays at that\n"
    "percentage of the song's tempo (1 to 100000, default 100); --metronome clicks\n"
    "the beats. Ctrl-C stops it with no note left sounding (exit status 130).\n"
    "Without any MIDI output port it says so and the exit status is 2.\n"
    "\n"
    "record records what is played into a MIDI input port for N seconds (1 to 86400)\n"
    "and saves the take as played (keys still held ended) as the MIDI file OUT (.mid or\n"
    ".midi), then transcribes it as convert does. It listens on the first input port or on\n"
    "the input port --port NAME names (as midi lists it). Ctrl-C ends the take early\n"
    "and still saves it. Without any MIDI input port it says so and the exit status is\n"
    "2; a take that cannot be saved is reported and the exit status is 1.\n"
    "\n"
    "Chord names (dump, and convert to a written score: .ond, .xml, .musicxml, .pdf,\n"
    "  .svg or .png):\n"
    "  --chords STYLE   names the chords that the notes of all tracks but drum tracks\n"
    "                   make and writes them as chord symbols (listed under\n"
    "                   \"chordNames\"), in place of the song's own; a song whose notes\n"
    "                   make no chord keeps its own.\n"
    "                   STYLE is the chord style that decides which chords may be named:\n"
    "                   Easy (triads, sevenths, diminished and half-diminished chords),\n"
    "                   Rock and Country (those, sixths and suspended sevenths), Jazz\n"
    "                   (all but sixths and augmented chords), Classical (Easy's and\n"
    "                   augmented chords), Latino (Easy's, sixths, major sevenths and\n"
    "                   suspended sevenths) or Default (Easy's, major sevenths, augmented\n"
    "                   and suspended sevenths)\n"
    "  --chord-bass TRACK  with --chords: a symbol over a lowest note of TRACK that is\n"
    "                   another note of its chord than the root gets it as a slash bass\n"
    "                   (C/E); TRACK is a track's number as dump lists them (from 1)\n"
    "                   or its name\n"
    "\n"
    "Transcription options (dump, convert and chart):\n"
    "  --style NAME     rhythm style: Standard (default), Swing or Syncopated\n"
    "  --shortest V     the shortest rest kept: 4 (quarter), 8 (eighth), 16 (sixteenth)\n"
    "                   or all (default): a shorter rest goes to the note before it\n"
    "  --hands on|off   split keyboard staves that hold both hands into \"RH\" and \"LH\"\n"
    "                   staves (default on)\n"
    "  --key K|detect   give every measure K accidentals (-7 to 7, flats negative)\n"
    "                   instead of the file's key events or the detected key (default detect)\n"
    "\n"
    "On failure the exit status is 1, the error goes to standard error and no OUT is left.\n"
    "A damaged file that can be read in part is used as far as it goes, with a warning\n"
    "on standard error.\n";

// What a path's extension says about it; the contents are not looked at. The page formats have no
// value here: .pdf, .svg and .png come out as unknown, and convert recognises them separately
// through PageFormatOf.
enum class Kind { midi, song, musicxml, unknown };

// The same path can give two answers: "a.kar" is midi when read and unknown when written. A caller
// must pass the direction it means, since readSong and writeSong switch on the result.
Kind kindOf(const std::string& path, bool forWriting) {
    std::string ext;
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    // The dot counts only when it stands after the last slash, so "takes.v2/song" has no extension
    // and ends as unknown, while "takes.v2/song.MID" gives "MID", then "mid" once lowered.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot + 1);
    // The cast matters: tolower is defined only for unsigned char values and EOF, and a plain char
    // holding a byte of a non-ASCII name may be negative.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "mid" || ext == "midi") return Kind::midi;
    // These two are accepted as input only; asked to write one, the function falls through to
    // unknown and convert refuses the name before it reads anything.
    if (!forWriting && (ext == "kar" || ext == "rmi")) return Kind::midi;
    if (ext == "ond") return Kind::song;
    if (ext == "xml" || ext == "musicxml") return Kind::musicxml;
    return Kind::unknown;
}

// A failure with the file's name in front of its message (a warning names
// the file itself).
KE::CEngineResult named(const std::string& path, KE::CEngineResult result) {
    // A successful result passes through unchanged, so callers can wrap every call in this one
    // without first testing how it went.
    if (!result.ok) result.message = path + ": " + result.message;
    return result;
}

// Loads by extension and hands the song over through `song`. A MIDI file is only read here: dump,
// chart and convert call TranscribeForRoad themselves afterwards, because convert leaves that step
// out when it copies MIDI to MIDI. A result that is ok may still carry a warning, which callers
// keep in order to report it at the end.
KE::CEngineResult readSong(const std::string& path, std::unique_ptr<KE::CSong>& song) {
    // The engine shows nothing itself: a damaged file's warning comes back in the result.
    switch (kindOf(path, false)) {
    case Kind::song: {
        KE::CSongLoadOptions options;
        options.quiet = true;
        return KE::CSong::LoadFromFile(path, options, song);
    }
    case Kind::midi:
        return songtool::ReadMidiForRoad(path, song);
    case Kind::musicxml:
#ifdef SONGTOOL_DRAWS_PAGES
        return KE::LoadMusicXmlFileIntoSong(path, song);
#else
        // Without the drawing layers a MusicXML file leaves the switch and gets the failure below,
        // just like an unknown kind. In that build main() passes such files to the page program
        // before this is reached.
        break;
#endif
    case Kind::unknown:
        break;
    }
    // Shared end of the cases that have no reader, so `song` is left as the caller passed it.
    return KE::CEngineResult::Failure(
        KE::kFileOpenError, "unknown kind of file (expected .mid, .midi, .kar, .rmi, .ond, .xml or .musicxml)");
}

// Writes the formats that hold a whole song in one file. Page formats would end in the failure at
// the bottom, so convert tests for them first and calls WritePages instead. The messages carry no
// file name; the caller adds it with named().
KE::CEngineResult writeSong(KE::CSong& song, const std::string& path) {
    switch (kindOf(path, true)) {
    case Kind::song:
        return song.SaveToFile(path);
    case Kind::midi:
        return KE::SaveSongAsMidiFile(song, path);
    case Kind::musicxml:
#ifdef SONGTOOL_DRAWS_PAGES
        return songtool::WriteMusicXml(song, path);
#else
        break;
#endif
    case Kind::unknown:
        break;
    }
    return KE::CEngineResult::Failure(KE::kFileWriteError,
                                      "unknown kind of file to write (expected .mid, .midi, .ond, .xml or .musicxml)");
}

// Output that did not reach its file (a full disk, a closed pipe) is a failure.
KE::CEngineResult writeOut(const std::string& text) {
    // Cleared so that a value left by some earlier call is not reported as the cause. If it is
    // still 0 after a failure, the message falls back to "write error".
    errno = 0;
    const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    // fwrite may only have filled the stream's buffer, so a full disk can show up first in the
    // flush. The flush runs even after a short write, and both outcomes are tested together below.
    const bool flushed = std::fflush(stdout) == 0;
    // The stream's error mark stays set once raised, so this also catches a failure from an
    // earlier write to standard output. That is what lets dump call this with an empty text as its
    // final check.
    if (written == text.size() && flushed && !std::ferror(stdout)) return KE::CEngineResult::Success();
    // Taken before the failure is built, since making its strings may change errno.
    const int err = errno;
    return KE::CEngineResult::Failure(KE::kFileWriteError, "cannot write to standard output",
                                      err ? std::strerror(err) : "write error");
}

// A write that failed wins; otherwise the writer's warning is as much the
// user's business as the reader's, so neither is dropped.
KE::CEngineResult combine(KE::CEngineResult read, const KE::CEngineResult& written) {
    // Settles two cases at once: a failed write returns its own failure, and a write without a
    // warning returns the read result, with whatever warning that holds. Past this line the write
    // succeeded and has a warning.
    if (!written || !written.HasWarning()) return written ? read : written;
    if (!read.HasWarning()) return written;
    // Both sides have warnings here. The read result is kept as the base and the writer's text
    // goes on a new line after its detail, or becomes the detail when there was none, so finish
    // prints the two in one message.
    read.detail = read.detail.empty() ? written.Text() : read.detail + "\n" + written.Text();
    return read;
}

// A damaged file that was read in part is used; the result carries its warning.
KE::CEngineResult dump(const std::string& path, const songtool::RoadOptions& road,
                       const songtool::ChordOptions& chords) {
    // The order of the steps is fixed: read, transcribe if the input is MIDI, name chords if
    // asked, then print. Each failure returns before any JSON has gone out, so standard output
    // stays empty unless the song was ready to be described.
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result = named(path, readSong(path, song));
    if (!result) return result;
    if (kindOf(path, false) == Kind::midi) {
        // Nothing but the dump reads the song, unless chord symbols are
        // written through a score first.
        songtool::RoadOptions compact = road;
        // True only when no chord style was given. The same condition is passed to DumpSongAsJson
        // below, and the two have to stay in step, because both rest on nothing else holding the
        // song's measures.
        compact.keepBlankMeasuresAsState = chords.style.empty();
        KE::CEngineResult transcribed = named(path, songtool::TranscribeForRoad(*song, compact));
        if (!transcribed) return transcribed;
    }
#ifdef SONGTOOL_DRAWS_PAGES
    // Chord symbols are written through the score: main() hands them to songtool-pages.
    if (!chords.style.empty()) {
        // Has to follow the transcription: for a MIDI file, that is what makes the score the
        // symbols are written through.
        KE::CEngineResult chordNames = named(path, songtool::NameChordsForRoad(*song, chords));
        if (!chordNames) return chordNames;
    }
#endif
    // Written as it is made: a large song's text never stands whole in memory.
    bool written = true;
    // Keeps the cause of the first failed write. By the time the dump returns, errno may have been
    // changed by other calls.
    int err = 0;
    songtool::DumpSongAsJson(
        *song,
        [&](std::string& piece) {
            errno = 0;
            // After one short write nothing more is sent, so the output has no gap followed by
            // later text. The dump still runs to its end, because a sink has no way to stop it.
            if (written && std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) {
                written = false;
                err = errno;
            }
            // Done even when writing has failed. The dump goes on appending to this same string,
            // so leaving it full would send old text again and let it grow to the size of the
            // whole description.
            piece.clear();
        },
        chords.style.empty());
    if (!written) {
        // The stream is flushed so that what was accepted before the failure still goes out where
        // it can; the outcome is not tested because a failure is returned anyway.
        std::fflush(stdout);
        return KE::CEngineResult::Failure(KE::kFileWriteError, "cannot write to standard output",
                                          err ? std::strerror(err) : "write error");
    }
    // Writes no text: it flushes the last buffered pieces and turns an error at that point into a
    // failure. Without it, a disk that fills on the final flush would go unnoticed here. The read
    // result goes in as well, so a damaged file's warning is still reported.
    return combine(result, writeOut(""));
}

// The first track with a syllable: the chart's lyrics.
const KE::CTrack* lyricTrackOf(const KE::CSong& song) {
    // Tracks are tried in the order the list collects them, and the search ends at the first lyric
    // whose text is not empty.
    std::vector<KE::CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    for (KE::CTrack* track : tracks) {
        for (int m = 0; m < track->GetMeasureCount(); ++m) {
            // Asks for the measure without creating it, so looking for lyrics adds nothing to the
            // song. A measure that is not there comes back as null and the slice loop below is
            // passed over.
            KE::CTrackMeasure* measure = track->GetMeasure(m, nullptr, KE::CreateMissing::No);
            for (KE::CTrackMeasureSlice* s = measure ? measure->GetFirstSlice() : nullptr; s; s = s->GetNext())
                for (const KE::CTrackMeasureSliceEngrave* o : s->GetAttachedObjects())
                    if (o->IsLyric() && !o->GetText().empty()) return track;
        }
    }
    // No track has a syllable. The chart is still built; as the help text says, its syllable lines
    // are then blank.
    return nullptr;
}

// The chord chart of the song, as text; verse -1 lets each pass take its own.
KE::CEngineResult chart(const std::string& path, const songtool::RoadOptions& road, int verse) {
    // Works like dump, but always collects the whole text before writing it, and passes the road
    // options on unchanged rather than asking for blank measures to be kept as state.
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result = named(path, readSong(path, song));
    if (!result) return result;
    if (kindOf(path, false) == Kind::midi) {
        KE::CEngineResult transcribed = named(path, songtool::TranscribeForRoad(*song, road));
        if (!transcribed) return transcribed;
    }
    std::vector<KE::SChordChartLine> lines;
    // The verse counts from 0 here: main() subtracts 1 from the number typed, so --verse 2 arrives
    // as 1, and leaving the option out arrives as -1.
    KE::CChordChartBuilder::BuildChordChartText(*song, lyricTrackOf(*song), lines, verse);
    return combine(result, writeOut(KE::CChordChartBuilder::FormatAsText(lines)));
}

KE::CEngineResult convert(const std::string& in, const std::string& out, const songtool::PageOutputOptions& pages,
                          const songtool::RoadOptions& road, const songtool::ChordOptions& chords) {
    // Refuse an output kind we cannot write before reading anything.
    songtool::PageFormat format{};
    // Must be asked before kindOf, which knows no page format: "out.pdf" is drawn here although
    // kindOf calls it unknown. `format` is used further down only when this is true.
    const bool drawn = songtool::PageFormatOf(out, format);
    if (!drawn && kindOf(out, true) == Kind::unknown)
        return named(out, KE::CEngineResult::Failure(
                              KE::kFileWriteError,
                              "unknown kind of file to write (expected .mid, .midi, .ond, .pdf, .svg or .png) "
                              "and not MusicXML (.xml or .musicxml)"));
    // Stays unknown for page output, so the tests below pair it with `drawn`.
    const Kind outKind = kindOf(out, true);
    // False only for MIDI output, since unknown kinds have already been refused. It decides both
    // whether --chords is allowed and whether MIDI input is transcribed: "a.mid" to "b.mid" gives
    // false and the performance is copied untouched, while "a.mid" to "b.ond" gives true.
    const bool writtenScore = drawn || outKind == Kind::song || outKind == Kind::musicxml;
    // Chord symbols stand in the written score, which a MIDI file does not hold.
    if (!chords.style.empty() && !writtenScore)
        return named(out, KE::CEngineResult::Failure(KE::kFileWriteError,
                                                     "--chords needs a written score to write: convert to .ond, "
                                                     ".xml, .musicxml, .pdf, .svg or .png"));
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result = named(in, readSong(in, song));
    if (!result) return result;
    // Pages alone read the song after the transcription, unless chord symbols
    // are written through a score first.
    const bool keepBlank = drawn && chords.style.empty() && kindOf(in, false) == Kind::midi;
    if (kindOf(in, false) == Kind::midi && writtenScore) {
        songtool::RoadOptions compact = road;
        // Set only for drawn pages without --chords. For .ond and MusicXML output it stays false,
        // since the song is read again by the writer after the transcription.
        compact.keepBlankMeasuresAsState = keepBlank;
        KE::CEngineResult transcribed = named(in, songtool::TranscribeForRoad(*song, compact));
        if (!transcribed) return transcribed;
    }
#ifdef SONGTOOL_DRAWS_PAGES
    // Chord symbols are written through the score: main() hands them to songtool-pages.
    if (!chords.style.empty()) {
        KE::CEngineResult chordNames = named(in, songtool::NameChordsForRoad(*song, chords));
        if (!chordNames) return chordNames;
    }
#endif
    // A song without a measure has nothing to lay out: the file read is at fault.
    if ((drawn || outKind == Kind::musicxml) && song->GetConductor()->GetMeasureCount() == 0) {
        // Blames the input by name, as the output is not at fault. Only layouts are refused: an
        // empty song can still be saved as .ond or MIDI.
        return named(in, KE::CEngineResult::Failure(KE::kFileWriteError,
                                                    "the song holds no music, so there is nothing to lay out"));
    }
    // Page files name themselves in their failures (one output may be many files).
#ifdef SONGTOOL_DRAWS_PAGES
    // The program ends once the pages are written: the song and its score are
    // left to the system, which takes their memory back faster than their
    // destructors. Leak-checked builds take them down, so that the check sees
    // what they would leave.
    songtool::PageOutputOptions leaving = pages;
    // The page writer gets the same answer as the transcription did, so both treat the blank
    // measures alike. A copy is changed because the caller's options are const.
    leaving.keepBlankMeasuresAsState = keepBlank;
#ifdef SONGTOOL_LEAVES_TO_EXIT
    // Set in builds that define the macro; otherwise the option keeps the value it came with and
    // the song is destroyed as usual.
    leaving.leftToExit = true;
#endif
    // WritePages reports its own file names, so only the single-file branch is wrapped in named().
    // Wrapping both would put the output name in front of a message that already names a page such
    // as out-2.svg.
    KE::CEngineResult written = drawn ? songtool::WritePages(*song, out, format, leaving)
                                      : named(out, writeSong(*song, out));
    // Gives up ownership without deleting, so the destructor does not run on return. All three
    // conditions are needed: after a failed write, or for a single-file format, the song is still
    // taken down normally. Nothing may need the song after this point.
    if (leaving.leftToExit && drawn && written) (void)song.release();
#else
    // main() hands page output to songtool-pages before anything is read.
    (void)pages;
    if (drawn) return KE::CEngineResult::Failure(KE::kFileWriteError, "pages are drawn by songtool-pages");
    KE::CEngineResult written = named(out, writeSong(*song, out));
#endif
    return combine(result, written);
}

// Strict parse of an optional minus and one to four digits: "-7" gives -7, while "", "-", "+5",
// "1.5" and "12345" are refused. Both limits are included. `out` is also written when the number
// is well formed but out of range, so a caller should use it only after true.
bool wholeNumber(const std::string& value, long low, long high, long& out) {
    const bool negative = !value.empty() && value[0] == '-';
    const std::string digits = negative ? value.substr(1) : value;
    // Four digits at most, leading zeros counted, keeps std::stol from throwing for a number too
    // large; an option with a higher limit could not use this function as it stands. The digit
    // test also rules out the spaces and plus sign that stol would accept.
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stol(digits) * (negative ? -1 : 1);
    return out >= low && out <= high;
}

// The options anywhere after the command; the rest are the file names. On a
// malformed option the message says what it needs.
bool parseArgs(int argc, char** argv, bool pageOptions, songtool::PageOutputOptions& pages, songtool::RoadOptions& road,
               std::vector<std::string>& files, std::string& message, long* verse = nullptr,
               songtool::ChordOptions* chords = nullptr) {
    // Starts at 2 because argv[0] is the program and argv[1] the command.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option counts only if the command takes it: --dpi needs `pageOptions`, --verse and
        // the chord options need their pointers. Anything else is kept as a file name, even with
        // leading dashes. So "dump --dpi 300 a.mid" collects three names, and main() answers with
        // the help text because dump wants one.
        const bool known = arg == "--style" || arg == "--shortest" || arg == "--hands" || arg == "--key" ||
                           (pageOptions && arg == "--dpi") || (verse && arg == "--verse") ||
                           (chords && (arg == "--chords" || arg == "--chord-bass"));
        if (!known) {
            files.push_back(arg);
            continue;
        }
        // The next argument is the value whatever it looks like, and it is stepped over here so it
        // is not taken for a file. An option standing last gets an empty value, which each branch
        // below refuses with its own message.
        const std::string value = i + 1 < argc ? argv[++i] : "";
        if (arg == "--chords") {
            // Set before the value is tested, here and in the other branches, so each can simply
            // return false. After a successful parse the string still holds the last option's text
            // and means nothing.
            message = "--chords needs a chord style: Classical, Country, Default, Easy, Jazz, Latino or Rock";
            static const char* const kStyles[] = {"Classical", "Country", "Default", "Easy", "Jazz", "Latino", "Rock"};
            // The match is exact, capitals included: "Jazz" is accepted and "jazz" is not. An
            // accepted style is never empty, which is why the rest of the program can read an
            // empty style as "no --chords given".
            if (std::find(std::begin(kStyles), std::end(kStyles), value) == std::end(kStyles)) return false;
            chords->style = value;
        } else if (arg == "--chord-bass") {
            message = "--chord-bass needs a track's number (from 1) or name";
            if (value.empty()) return false;
            // Kept as typed, number or name alike; whether the song has such a track cannot be
            // known until it is read.
            chords->bass = value;
        } else if (arg == "--verse") {
            message = "--verse needs a whole number from 1 to 99";
            if (!wholeNumber(value, 1, 99, *verse)) return false;
        } else if (arg == "--dpi") {
            message = "--dpi needs a whole number from " + std::to_string(songtool::kMinDpi) + " to " +
                      std::to_string(songtool::kMaxDpi);
            if (!wholeNumber(value, songtool::kMinDpi, songtool::kMaxDpi, pages.dpi)) return false;
        } else if (arg == "--style") {
            message = "--style needs Standard, Swing or Syncopated";
            if (value != "Standard" && value != "Swing" && value != "Syncopated") return false;
            road.style = value;
        } else if (arg == "--shortest") {
            // The values are note fractions, stored as ticks at 480 per quarter: 4 gives 480, 8
            // gives 480 / 2 = 240 and 16 gives 480 / 4 = 120. With "all" the special value stands
            // in place of a length.
            message = "--shortest needs 4, 8, 16 or all";
            if (value == "4")
                road.smallestKeptRest = 480;
            else if (value == "8")
                road.smallestKeptRest = 240;
            else if (value == "16")
                road.smallestKeptRest = 120;
            else if (value == "all")
                road.smallestKeptRest = KE::kNeverRemoveRests;
            else
                return false;
        } else if (arg == "--hands") {
            message = "--hands needs on or off";
            if (value != "on" && value != "off") return false;
            road.splitHands = value == "on";
        } else {
            message = "--key needs a whole number from -7 to 7, or detect";
            long key = 0;
            if (value == "detect") {
                // Undoes an earlier --key on the same line, as the last one given wins. The count
                // and kind may keep their older values, so they mean something only while fixedKey
                // is true.
                road.fixedKey = false;
            } else if (wholeNumber(value, -7, 7, key)) {
                road.fixedKey = true;
                // The sign moves into the kind and the count is stored without it: -3 becomes 3
                // with kKeyFlats, 2 becomes 2 with kKeySharps, and 0 becomes 0 with
                // kKeyNoAccidentals.
                road.keyCount = int(key < 0 ? -key : key);
                road.keyKind = key < 0 ? KE::kKeyFlats : key > 0 ? KE::kKeySharps : KE::kKeyNoAccidentals;
            } else {
                return false;
            }
        }
    }
    // Checked after the loop because the options may come in either order; "--chord-bass 2
    // --chords Jazz" is valid.
    if (chords && !chords->bass.empty() && chords->style.empty()) {
        message = "--chord-bass needs --chords";
        return false;
    }
    return true;
}

// Failures and warnings go to standard error; the exit status is 1 on failure.
int finish(const KE::CEngineResult& result) {
    // A warning leaves the exit status at 0, so a script that looks only at the status treats a
    // partly read file as a success.
    if (!result.ok)
        std::fprintf(stderr, "songtool: %s\n", result.Text().c_str());
    else if (result.HasWarning())
        std::fprintf(stderr, "songtool: warning: %s\n", result.Text().c_str());
    return result.ok ? 0 : 1;
}

}  // namespace

// Registers the engine's layers, then picks the command. A build without the drawing layers
// handles what it can and passes the rest, with the untouched argv, to a twin program. Layers are
// registered before any command runs because loading a song needs their classes.
int main(int argc, char** argv) {
    // A file over the size limit then fails with a message instead of ending the program.
    CAtomicFile::IgnoreFileSizeSignal();
    // Song files hold the engraved layer's classes; pages draw them too.
#ifdef SONGTOOL_DRAWS_PAGES
    KE::RegisterEngraveDrawLayer();
    KE::RegisterChordLayer();
    KE::RegisterSymbolsLayer();
    KE::RegisterMusicXmlLayer();
#else
    KE::RegisterEngraveLayer();
#endif
    // Comes before argv[1] is turned into a string, which could not be done with a null pointer.
    if (argc < 2) {
        std::fputs(kHelp, stderr);
        return 1;
    }
    const std::string cmd = argv[1];
    // Help that was asked for goes to standard output through writeOut, so a closed pipe gives
    // status 1; help shown after a wrong command line goes to standard error instead.
    if (cmd == "--help" || cmd == "-h") return finish(writeOut(kHelp));
#ifndef SONGTOOL_DRAWS_PAGES
    // MIDI ports need the MIDI libraries: the twin program has them.
    if (cmd == "midi" || cmd == "play" || cmd == "record") return songtool::RunMidiProgram(argv);
#endif
    try {
        if (cmd == "dump" || cmd == "convert" || cmd == "chart") {
            songtool::PageOutputOptions pages;
            songtool::RoadOptions road;
            std::vector<std::string> files;
            std::string message;
            // Stays 0 when --verse is not given, which the parser's range of 1 to 99 keeps apart
            // from any typed number.
            long verse = 0;
            songtool::ChordOptions chords;
            // The command decides which options exist: --dpi for convert, --verse for chart, and
            // the chord options for dump and convert. A null pointer tells parseArgs that the
            // option is not known here.
            if (!parseArgs(argc, argv, cmd == "convert", pages, road, files, message, cmd == "chart" ? &verse : nullptr,
                           cmd == "chart" ? nullptr : &chords)) {
                std::fprintf(stderr, "songtool: %s\n", message.c_str());
                return 1;
            }
#ifndef SONGTOOL_DRAWS_PAGES
            // Pages, MusicXML and chord naming need the engine's drawing layers: the twin program has them.
            songtool::PageFormat format{};
            // The count is tested before files[1] is read. A convert with the wrong number of
            // names is not treated as page output here.
            const bool pagesOut = cmd == "convert" && files.size() == 2 && songtool::PageFormatOf(files[1], format);
            bool musicXml = false;
            // Looks at input and output alike, since MusicXML can be neither read nor written
            // without the drawing layers.
            for (const std::string& file : files) musicXml = musicXml || kindOf(file, false) == Kind::musicxml;
            // Comes after the parse, so a malformed option is reported by this program and the
            // twin is not started for it.
            if (pagesOut || musicXml || !chords.style.empty()) return songtool::RunPageProgram(argv);
#endif
            if (cmd == "dump" && files.size() == 1) return finish(dump(files[0], road, chords));
            if (cmd == "convert" && files.size() == 2) return finish(convert(files[0], files[1], pages, road, chords));
            // Turns the typed verse into one counted from 0: 1 becomes 0, and the 0 of a missing
            // option becomes -1.
            if (cmd == "chart" && files.size() == 1) return finish(chart(files[0], road, int(verse) - 1));
        }
    } catch (const std::exception& e) {
        // The entry points report their own failures; this is the description or an internal fault.
        std::fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    }
    // Reached by an unknown command and by a known one with the wrong number of file names, as
    // none of the calls above then returns.
    std::fputs(kHelp, stderr);
    return 1;
}
