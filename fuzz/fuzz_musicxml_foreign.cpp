// MusicXML as other programs write it, seeded with MuseScore 3's files
// (fuzz/corpus/make_musicxml_foreign_seeds.py writes them): drums, voices,
// tuplets, repeats, dynamics, slurs, tempi, titles, UTF-16. A file may be
// refused, but what is read must engrave without a fault, and the same text
// in UTF-16 must read as it does in UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace {

// Songs past this take long to engrave; the fuzzer learns more from many small ones.
constexpr int kMostEngravedMeasures = 64;

long NoteEventsOf(KE::CSong& song) {
    long count = 0;
    KE::POSITION at = nullptr;
    for (KE::CTrack* t = song.GetTrackList()->GetFirstTrack(at); t; t = song.GetTrackList()->GetNextTrack(at))
        for (KE::CMidiEvent* e = t->GetNextEvent(nullptr); e; e = e->GetNext()) count += e->IsNoteOn() ? 1 : 0;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (KE::RegisterEngraveLayer(), true);
    (void)registered;
    const char* text = reinterpret_cast<const char*>(data);
    std::unique_ptr<KE::CSong> song;
    const KE::CEngineResult result = KE::LoadMusicXmlIntoSong(text, size, song);
    if (!result.ok && song) std::abort();

    // Plain ASCII text once more as UTF-16 with its mark: the same song, or the same refusal.
    bool ascii = true;
    for (size_t i = 0; i < size && ascii; ++i) ascii = data[i] < 0x80;
    if (ascii && size > 0) {
        std::string wide = "\xFF\xFE";
        for (size_t i = 0; i < size; ++i) wide += std::string{text[i], '\0'};
        std::unique_ptr<KE::CSong> again;
        const KE::CEngineResult second = KE::LoadMusicXmlIntoSong(wide.data(), wide.size(), again);
        // A NUL the UTF-8 text holds ends it for the parser; in UTF-16 it is a character.
        const bool nul = std::string(text, size).find('\0') != std::string::npos;
        if (!nul && second.ok != result.ok) std::abort();
        if (!nul && song && again && NoteEventsOf(*song) != NoteEventsOf(*again)) std::abort();
    }

    if (!song || song->GetConductor()->GetMeasureCount() > kMostEngravedMeasures) return 0;
    // The written layer as the pages make it: a fault in it (an internal
    // error) is a finding, as a crash is.
    KE::CMeasureEngravingPass pass;
    try {
        pass.EngraveMeasureRange(*song, nullptr, 0, -1, nullptr);
    } catch (...) {
        std::abort();
    }
    return 0;
}
