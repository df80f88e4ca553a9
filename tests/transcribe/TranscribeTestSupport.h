#pragma once
// Songs for the transcription tests, built with the model's own calls: a
// conductor of given meters and tempo, tracks of notes in ticks, and readable
// summaries of a written track.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace tx {

// One played note: pitch, onset and release in ticks, velocity.
struct Note {
    int pitch;
    int tick;
    int release;
    int velocity = 80;
};

class SongBuilder {
public:
    SongBuilder() : m_song(std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0)) { m_song->SetUndoEnabled(0); }

    // `count` measures of the meter after the ones there are.
    SongBuilder& Measures(int count, int num = 4, int den = 4) {
        KE::CMeterDef meter(num, den);
        conductor()->AppendMeasures(count, KE::FinalBarline::Stays, &meter, nullptr);
        return *this;
    }
    SongBuilder& Tempo(int tick, int microsecondsPerQuarter) {
        new KE::CEventTempo(nullptr, conductor()->GetEventStream(), tick, microsecondsPerQuarter, true);
        return *this;
    }
    SongBuilder& Key(int tick, int count, int kind) {
        new KE::CEventKeySig(nullptr, conductor()->GetEventStream(), tick, count, kind, true);
        conductor()->SetKeyFromFile(1);
        return *this;
    }
    KE::CTrack* Track(const std::vector<Note>& notes, const std::string& name = "Piano") {
        KE::CTrack* t = m_song->GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
        t->SetName(nullptr, name.c_str(), 0);
        for (const Note& n : notes) t->CreateNoteOnOffEvents(nullptr, n.tick, n.pitch, n.velocity, n.release, 64);
        return t;
    }

    KE::CSong& Song() { return *m_song; }
    KE::CConductor* conductor() { return m_song->GetConductor(); }

private:
    std::unique_ptr<KE::CSong> m_song;
};

// "measure:tick pitch+" with "~" before a tied piece and "/v" after a voice
// other than 0, for every piece, in position order; ends as "->m:t" per note.
inline std::vector<std::string> Pieces(const KE::CWrittenTrack& w) {
    std::vector<std::string> out;
    for (int i = 0; i < w.GetMeasureCount(); ++i)
        for (const auto& s : w.GetMeasure(i)->GetSlices())
            for (const KE::CWrittenSegment* p : s->GetPieces()) {
                std::string line = std::to_string(i) + ":" + std::to_string(s->GetTick()) + " " +
                                   (p->IsTied() ? "~" : "") + std::to_string(p->GetPitch());
                if (p->voice != 0) line += "/" + std::to_string(p->voice);
                line += "->" + std::to_string(p->note->end.measure) + ":" + std::to_string(p->note->end.tick);
                out.push_back(line);
            }
    return out;
}

// "start+length" of every live note's written form, by start.
inline std::vector<std::string> Notes(const KE::CWrittenTrack& w) {
    std::vector<std::string> out;
    for (int i = 0; i < w.GetMeasureCount(); ++i)
        for (const auto& s : w.GetMeasure(i)->GetSlices())
            for (const KE::CWrittenSegment* p : s->GetPieces())
                if (!p->IsTied())
                    out.push_back(std::to_string(p->GetPitch()) + "@" + std::to_string(i) + ":" +
                                  std::to_string(s->GetTick()) + "+" +
                                  std::to_string(w.Distance(p->note->GetStart(), p->note->end)));
    return out;
}

}  // namespace tx
