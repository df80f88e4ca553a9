// The whole road on arbitrary bytes: a MIDI or MusicXML file read, transcribed,
// engraved, laid out, drawn, written as MusicXML and read back. Each step may
// refuse its input, but none may crash, hang or touch freed memory.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackList.h"
#include "tools/songtool/PageOutput.h"
#include "tools/songtool/Road.h"

namespace {

// Songs past these sizes take seconds per run; the fuzzer learns more from
// many small ones.
constexpr int kMaxMeasures = 300;
constexpr int kMaxTracks = 16;

bool smallEnough(const KE::CSong& song) {
    const KE::CConductor* conductor = song.GetConductor();
    if (conductor && conductor->GetMeasureCount() > kMaxMeasures) return false;
    int tracks = 0;
    KE::POSITION at = nullptr;
    for (KE::CTrack* t = song.GetTrackList()->GetFirstTrack(at); t; t = song.GetTrackList()->GetNextTrack(at))
        if (++tracks > kMaxTracks) return false;
    return true;
}

const std::string& workFolder() {
    static QTemporaryDir dir(QDir::tempPath() + "/fuzz_road-XXXXXX");
    static const std::string path = dir.path().toStdString();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (KE::RegisterEngraveLayer(), true);
    (void)registered;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* text = reinterpret_cast<const char*>(data);
    const bool musicXml = size > 0 && (text[0] == '<' || (size > 3 && text[0] == '\xEF' && text[3] == '<'));

    std::unique_ptr<KE::CSong> song;
    if (musicXml) {
        if (!KE::LoadMusicXmlIntoSong(text, size, song) || !song) return 0;
    } else {
        song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
        KE::CMidiImportOptions options;
        options.makeTrackParts = false;
        options.quiet = true;
        if (!KE::LoadMidiFileIntoSong(data, size, *song, options)) return 0;
    }
    if (!smallEnough(*song)) return 0;
    if (!musicXml && !songtool::TranscribeForRoad(*song, songtool::RoadOptions{})) return 0;

    const std::string& dir = workFolder();
    songtool::PageOutputOptions pages;
    pages.dpi = songtool::kMinDpi;
    songtool::WritePages(*song, dir + "/page.png", songtool::PageFormat::png, pages);
    const std::string xml = dir + "/song.musicxml";
    if (!songtool::WriteMusicXml(*song, xml)) return 0;
    std::unique_ptr<KE::CSong> again;
    KE::LoadMusicXmlFileIntoSong(xml, again);
    return 0;
}
