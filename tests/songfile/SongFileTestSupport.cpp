#include "SongFileTestSupport.h"

#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/midi/EventPassThrough.h"
#include "scrivel/midi/EventStream.h"
#include "scrivel/midi/EventSysEx.h"
#include "scrivel/midi/NamedSysEx.h"
#include "scrivel/midi/NamedSysExList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE::songfile_test {

namespace {

const Bytes kMarker = {0xFF, 0x7F, 0xEF, 0xEF, 0xEF, 0xEF};
const int kLaterPasses[] = {602, 603, 604, 606, 607, 609, 610, 611, 613, 614, 615, 616, 617};

bool At(const Bytes& file, size_t pos, const Bytes& what) {
    if (pos + what.size() > file.size()) return false;
    return std::equal(what.begin(), what.end(), file.begin() + std::ptrdiff_t(pos));
}

Bytes Tag(int pass) { return {std::uint8_t(pass & 0xFF), std::uint8_t(pass >> 8)}; }

}  // namespace

std::vector<SPassPlace> FindPasses(const Bytes& file) {
    // Passes 602 to 606 are each the tag and the marker alone: that run
    // marks where the later passes begin.
    Bytes start;
    for (int pass : {602, 603, 604, 606}) {
        Bytes tag = Tag(pass);
        start.insert(start.end(), tag.begin(), tag.end());
        start.insert(start.end(), kMarker.begin(), kMarker.end());
    }
    size_t pos = 0;
    while (pos < file.size() && !At(file, pos, start)) ++pos;
    if (pos >= file.size()) return {};
    std::vector<SPassPlace> out;
    const size_t n = std::size(kLaterPasses);
    for (size_t i = 0; i < n; ++i) {
        const int pass = kLaterPasses[i];
        if (!At(file, pos, Tag(pass))) return {};
        // The marker that the next pass's tag follows (the file's end after the last).
        size_t m = pos + 2;
        for (;; ++m) {
            if (m + kMarker.size() > file.size()) return {};
            if (!At(file, m, kMarker)) continue;
            const size_t after = m + kMarker.size();
            if (i + 1 < n ? At(file, after, Tag(kLaterPasses[i + 1])) : after == file.size()) break;
        }
        out.push_back({pass, pos, m});
        pos = m + kMarker.size();
    }
    return out;
}

std::unique_ptr<CSong> MakeSmallSong() {
    auto song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 1);
    song->SetUndoEnabled(0);
    CConductor* conductor = song->GetConductor();
    const CMeterDef meter(4, 4);
    conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 4, 1);
    CStaffArrangement* first = song->GetCurrentStaffArrangement();
    first->AddStaffDescription(nullptr, conductor, 1, nullptr);
    CTrack* piano = conductor->CreateTrack(nullptr, 1, 1, conductor, 0);
    piano->SetName(nullptr, "Piano");
    piano->SetShortName(nullptr, "Pno.");
    piano->SetMidiChannel(nullptr, 0);
    CTrack* bass = conductor->CreateTrack(nullptr, 1, 1, piano, 0);
    bass->SetName(nullptr, "Bass");
    bass->SetMidiChannel(nullptr, 1);
    bass->SetInstrumentSound(nullptr, 0, 33, 0);
    bass->SetTransposition(nullptr, -12);
    for (int i = 0; i < 16; ++i) {
        piano->CreateNoteOnOffEvents(nullptr, i * 480, 60 + i % 12, 80 + i, i * 480 + 400, 64);
        if (i % 4 == 0) bass->CreateNoteOnOffEvents(nullptr, i * 480, 36 + i / 4, 90, i * 480 + 1800, 64);
    }
    first->SetName(nullptr, "Score", 0);
    song->GetPartList()->CreatePartPerTrack(nullptr, song.get(), first, 0);
    song->SetTitle(nullptr, "A small song");
    song->SetCopyright(nullptr, "(c) nobody");
    return song;
}

std::unique_ptr<CSong> MakeFullSong() {
    auto song = MakeSmallSong();
    CConductor* conductor = song->GetConductor();
    const CMeterDef meter(3, 4);
    conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 8, 1);
    CTrackList* tracks = song->GetTrackList();
    POSITION pos = nullptr;
    tracks->GetFirstTrack(pos);
    CTrack* piano = tracks->GetNextTrack(pos);
    CTrack* bass = tracks->GetNextTrack(pos);
    piano->EnsureMeasureCount(nullptr, 8);
    bass->EnsureMeasureCount(nullptr, 8);

    // Repeats with a first and a second ending.
    conductor->SetRepeatStartAt(1, 1, 0);
    conductor->SetEndingAt(2, 1, 1, 0, 0);
    conductor->SetRepeatEndAt(2, 1, 0);
    conductor->SetEndingAt(3, 2, 1, 0, 1);

    // A triplet in the piano's second measure and a mid-measure clef in the bass.
    piano->GetMeasure(1, nullptr, 0)->ClipTupletZones(nullptr, kVoiceSingle, 3, CSlice::FromTicks(960),
                                                        CSlice::FromTicks(1440), 0, 0);
    bass->GetMeasure(2, nullptr, 0)->SetMidMeasureClef(CSlice::FromTicks(960), 1377);

    // Breaks and spacing of two parts; the second part's breaks are frozen.
    CStaffArrangement* score = song->GetPartList()->GetHead();
    CStaffArrangement* pianoPart = score->GetNext();
    conductor->GetMeasureAt(4)->SetSystemBreak(nullptr, score, 1, 0);
    conductor->GetMeasureAt(6)->SetPageBreak(nullptr, score, 1, 0);
    conductor->GetMeasureAt(2)->SetSpacingPercent(nullptr, score, 140);
    conductor->GetMeasureAt(5)->SetSystemBreak(nullptr, pianoPart, 1, 1);
    pianoPart->SetBreaksFrozen(nullptr, 1);
    piano->GetMeasure(3, nullptr, 0)->SetLayoutItemValue(nullptr, score, 24);

    // A font of the score's chord names, a page set-up, hidden types.
    CFontDescription chords(nullptr, 34, "Arial", 120, 700, 1);
    song->GetFontManager()->SetFont(nullptr, score, 14, chords);
    int margins[6] = {1000, 800, 600, 500, 500, 100};
    pianoPart->SetMargins(nullptr, 1, margins, 0);
    pianoPart->SetPaperSize(nullptr, 9);
    CHideTypesOfObjects hidden;
    hidden.m_HideChordNames = 1;
    hidden.m_RevealHiddenLyrics = 1;
    pianoPart->SetHiddenObjectTypes(nullptr, hidden);

    // Pass-through data of the longest length the file keeps, and a named SysEx batch.
    std::vector<BYTE> longest(size_t(kMaxPassThroughLength), 0x5A);
    new CEventPassThrough(nullptr, conductor->GetEventStream(), 960, 0x7F, kMaxPassThroughLength, longest.data(),
                          true);
    CNamedSysEx* batch = song->GetNamedSysExList()->AddNew(nullptr);
    batch->SetName(nullptr, "Reset", song.get());
    auto* sysex = new CEventSysEx(nullptr, piano->GetEventStream(), 0, false);
    sysex->SetBatch(nullptr, batch);

    // The fields of the later passes.
    bass->SetAccompanimentPartNumber(nullptr, 3);
    bass->SetAccompanimentPartTag(nullptr, "Bass line");
    pianoPart->SetAccompanimentPart(nullptr, 1);
    conductor->GetMeasureAt(0)->SetAccompanimentSection(nullptr, 2);
    score->SetFontSlot(19, 0);
    return song;
}

}  // namespace KE::songfile_test
