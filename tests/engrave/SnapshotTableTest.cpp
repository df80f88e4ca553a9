// Undo restores exactly what each engraved class's snapshot lists: one row
// per undoable setter of the engraved layer names the fields it changes (the
// song model's rows are in the song tests, which cannot link this layer).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scrivel/engrave/EngraveArticulation.h"
#include "scrivel/engrave/EngraveBeamGroup.h"
#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveNoteHead.h"
#include "scrivel/engrave/EngravePageText.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/engrave/EngraveRehearsalMark.h"
#include "scrivel/engrave/EngraveTextCell.h"
#include "scrivel/engrave/EngraveTie.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "tests/undo/SnapshotSongWorld.h"
#include "tests/undo/SnapshotTable.h"

using namespace KE;
using namespace KE::test;

namespace {

CSlice SliceAt(LONG ticks) { return CSlice::FromTicks(ticks); }
CLocation Loc(int measure, LONG ticks) { return CLocation(measure, SliceAt(ticks)); }

// A song of four 4/4 measures with one staff track.
struct World {
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrack* track = nullptr;
    // Run before the song goes: puts back links a row left one-sided.
    std::vector<std::function<void()>> tidy;

    World() {
        RegisterEngraveDrawLayer();
        track = AddFourMeasuresAndATrack(song);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() {
        for (auto& f : tidy) f();
        song.GetUndoManager()->ClearAll();
    }

    CTrackMeasure* M(int i) { return track->GetMeasure(i, nullptr, CreateMissing::No); }
    CTrackMeasureSlice* S(int measure, LONG at) {
        return M(measure)->FindOrCreateSlice(SliceAt(at), nullptr, CreateMissing::Yes);
    }
    // A played note of one piece in measure 0, at `at` until `end`.
    CEngraveNote* Note(LONG at, LONG end, int pitch = 60) {
        const LONG tick = song.GetConductor()->GetTickOfLocation(Loc(0, at));
        return CEngraveNote::CreateNote(nullptr, S(0, at), Loc(0, end), kVoiceSingle, pitch, tick, 100, tick + end - at,
                                        64);
    }
    // A played note of two pieces, at 0 and at 480 of measure 0.
    std::pair<CEngraveNote*, CEngraveNote*> TwoPieces() {
        CEngraveNote* first = Note(0, 960);
        auto* second = static_cast<CEngraveNote*>(first->NewPiece(nullptr, S(0, 480), Loc(0, 960), kVoiceSingle));
        return {first, second};
    }
    // A note whose note-head record exists already.
    CEngraveNote* NoteWithHead() {
        CEngraveNote* n = Note(0, 480);
        n->EnsureNoteHeadRecord(nullptr);
        return n;
    }
    CEngravePageText* PageText() {
        auto* list = loose.Add(new CEngravePageTextList(nullptr, &song));
        return new CEngravePageText(nullptr, list);
    }
    // Objects the song does not own, freed with the world before the song.
    LooseObjects loose;
};

using Row = SetterRow<World>;

using EngS = CEngraveUndoSnapshot;
using PieceS = CEngraveManyToOneEventUndoSnapshot;
using NoteS = CEngraveNoteUndoSnapshot;
using HeadS = CEngraveNoteHeadUndoSnapshot;
using CellS = CEngraveTextCellUndoSnapshot;
using ArticS = CEngraveArticulationUndoSnapshot;
using BeamS = CEngraveBeamGroupUndoSnapshot;
using FreeS = CEngraveFreeTextUndoSnapshot;
using PageS = CEngravePageTextUndoSnapshot;
using TieS = CEngraveTieUndoSnapshot;
using SoundS = CEngraveInstrumentSoundChangeUndoSnapshot;
using SoundEventS = CEventInstrumentSoundChangeUndoSnapshot;
using NoteOnS = CEventNoteOnUndoSnapshot;
using NoteOffS = CEventNoteOffUndoSnapshot;

// A note and its note-head record (made beforehand, then prepared), for the
// note's note-head settings.
template <class Prepare, class Set, class... Changed>
Case NoteAndHead(World& w, Prepare prepare, Set set, Changed... changed) {
    CEngraveNote* n = w.NoteWithHead();
    prepare(*n);
    return Case{{Watch<NoteS>("note", n), Watch<HeadS>("note head", n->GetNoteHeadRecord(), changed...)},
                [n, set](CUndoManager* u) { set(*n, u); },
                {}};
}

constexpr auto Nothing = [](CEngraveNote&) {};

// A sound-change cell with its event at measure 0, and a setter that the
// cell hands on to the event.
template <class Set, class... Changed>
Case SoundEvent(World& w, Set set, Changed... changed) {
    CEngraveInstrumentSoundChange* cell = FindOrAddEngraveInstrumentSoundChange(w.S(0, 0), nullptr, 1);
    return Case{{Watch<SoundS>("cell", cell), Watch<SoundEventS>("event", cell->GetEvent(), changed...)},
                [cell, set](CUndoManager* u) { set(*cell, u); },
                {}};
}

// ---- the rows ----

const Row kRows[] = {
    // every engraved object
    {"CEngrave::SetOwner",
     [](World& w) {
         auto* cell = new CEngraveTextCell(nullptr, w.S(0, 0));
         CTrackMeasureSlice* home = w.S(0, 0);
         CTrackMeasureSlice* other = w.S(0, 480);
         w.tidy.push_back([cell, home] { cell->SetOwnerField(home); });
         return One<CellS>(
             "cell", cell, [other](CEngraveTextCell& c, CUndoManager* u) { c.SetOwner(u, other); }, &EngS::owner);
     }},
    {"CEngrave::MoveTo",
     [](World& w) {
         auto* cell = new CEngraveTextCell(nullptr, w.S(0, 0));
         CTrackMeasureSlice* other = w.S(0, 480);
         return One<CellS>(
             "cell", cell, [other](CEngraveTextCell& c, CUndoManager* u) { c.MoveTo(u, other); }, &EngS::owner);
     }},

    // pieces of a played event
    {"CEngraveManyToOneEvent::DetachFromEvent",
     [](World& w) {
         auto [first, second] = w.TwoPieces();
         return Case{{Watch<NoteS>("first piece", first, &PieceS::next),
                      Watch<NoteS>("second piece", second, &PieceS::event, &PieceS::prev)},
                     [second = second](CUndoManager* u) { second->DetachFromEvent(u, 0); },
                     {}};
     }},
    {"CEngraveManyToOneEvent::SetPieceEvent",
     [](World& w) {
         auto [first, second] = w.TwoPieces();
         CEventNoteOn* on = first->GetEvent();
         w.tidy.push_back([second = second, on] { second->SetPieceEvent(nullptr, on); });
         return One<NoteS>(
             "second piece", second, [](CEngraveNote& p, CUndoManager* u) { p.SetPieceEvent(u, nullptr); },
             &PieceS::event);
     }},
    {"CEngraveManyToOneEvent::SetNextPiece",
     [](World& w) {
         auto [first, second] = w.TwoPieces();
         w.tidy.push_back([first = first, second = second] { first->SetNextPiece(nullptr, second); });
         return One<NoteS>(
             "first piece", first, [](CEngraveNote& p, CUndoManager* u) { p.SetNextPiece(u, nullptr); }, &PieceS::next);
     }},
    {"CEngraveManyToOneEvent::ReleaseFromEvent",
     [](World& w) {
         auto [first, second] = w.TwoPieces();
         w.tidy.push_back([first = first] { first->SetNextPiece(nullptr, nullptr); });
         return One<NoteS>(
             "second piece", second, [](CEngraveNote& p, CUndoManager* u) { p.ReleaseFromEvent(u); }, &PieceS::event,
             &PieceS::prev);
     }},

    // note pieces
    {"CEngraveNote::AttachToEvent",
     [](World& w) {
         auto [first, second] = w.TwoPieces();
         second->DetachFromEvent(nullptr, 0);
         CEventNoteOn* on = first->GetEvent();
         return Case{{Watch<NoteS>("first piece", first, &PieceS::next),
                      Watch<NoteS>("second piece", second, &PieceS::event, &PieceS::prev)},
                     [second = second, on](CUndoManager* u) { second->AttachToEvent(u, on); },
                     {}};
     }},
    {"CEngraveNote::SetVoiceField",
     [](World& w) {
         return One<NoteS>(
             "note", w.Note(0, 480), [](CEngraveNote& n, CUndoManager* u) { n.SetVoiceField(u, 1); }, &NoteS::voice);
     }},
    {"CEngraveNote::SetVoice",
     [](World& w) {
         return One<NoteS>(
             "note", w.Note(0, 480), [](CEngraveNote& n, CUndoManager* u) { n.SetVoice(u, kVoiceUpper); },
             &NoteS::voice);
     }},
    {"CEngraveNote::SetTiedFromPrevious",
     [](World& w) {
         return One<NoteS>(
             "note", w.Note(0, 480), [](CEngraveNote& n, CUndoManager* u) { n.SetTiedFromPrevious(u, 1); },
             &NoteS::tied);
     }},
    {"CEngraveNote::SetWrittenEnd",
     [](World& w) {
         return One<NoteS>(
             "note", w.Note(0, 480),
             [](CEngraveNote& n, CUndoManager* u) { n.SetWrittenEnd(u, Loc(0, 960), 0, nullptr); }, &NoteS::end);
     }},
    {"CEngraveNote::SetWrittenDuration",
     [](World& w) {
         return One<NoteS>(
             "note", w.Note(0, 480), [](CEngraveNote& n, CUndoManager* u) { n.SetWrittenDuration(u, 960, 0); },
             &NoteS::end);
     }},
    {"CEngraveNote::ScaleSlice",
     [](World& w) {
         return One<NoteS>(
             "note", w.Note(0, 480), [](CEngraveNote& n, CUndoManager* u) { n.ScaleSlice(u, 2, 3); }, &NoteS::end);
     }},
    {"CEngraveNote::MoveToSlice",
     [](World& w) {
         CTrackMeasureSlice* to = w.S(0, 240);
         return One<NoteS>(
             "note", w.Note(0, 480), [to](CEngraveNote& n, CUndoManager* u) { n.MoveToSlice(u, to, 0); }, &EngS::owner);
     }},
    {"CEngraveNote::EnsureNoteHeadRecord",
     [](World& w) {
         return One<NoteS>(
             "note", w.Note(0, 480), [](CEngraveNote& n, CUndoManager* u) { n.EnsureNoteHeadRecord(u); },
             &NoteS::noteHead);
     }},
    {"CEngraveNote::SetSpellingLetter",
     [](World& w) {
         return NoteAndHead(
             w, Nothing, [](CEngraveNote& n, CUndoManager* u) { n.SetSpellingLetter(u, 2, 0); }, &HeadS::flags,
             &HeadS::spelling);
     }},
    {"CEngraveNote::SetSpellingFromNamePosition",
     [](World& w) {
         return NoteAndHead(
             w, Nothing, [](CEngraveNote& n, CUndoManager* u) { n.SetSpellingFromNamePosition(u, 3, CKeySigDef(), 0); },
             &HeadS::flags, &HeadS::spelling);
     }},
    {"CEngraveNote::ClearSpelling",
     [](World& w) {
         // The courtesy accidental keeps the record from being dropped.
         auto prepare = [](CEngraveNote& n) {
             n.SetSpellingLetter(nullptr, 2, 0);
             n.SetCourtesyAccidental(nullptr, 1);
         };
         return NoteAndHead(
             w, prepare, [](CEngraveNote& n, CUndoManager* u) { n.ClearSpelling(u, 0); }, &HeadS::flags);
     }},
    {"CEngraveNote::SetCourtesyAccidental",
     [](World& w) {
         return NoteAndHead(
             w, Nothing, [](CEngraveNote& n, CUndoManager* u) { n.SetCourtesyAccidental(u, 1); }, &HeadS::flags);
     }},
    {"CEngraveNote::SetFingerPosition",
     [](World& w) {
         return NoteAndHead(
             w, Nothing, [](CEngraveNote& n, CUndoManager* u) { n.SetFingerPosition(u, 1, 2); }, &HeadS::flags,
             &HeadS::finger);
     }},
    {"CEngraveNote::ClearFingerPosition",
     [](World& w) {
         return NoteAndHead(
             w, [](CEngraveNote& n) { n.SetFingerPosition(nullptr, 1, 2); },
             [](CEngraveNote& n, CUndoManager* u) { n.ClearFingerPosition(u); }, &HeadS::flags);
     }},
    {"CEngraveNote::MarkUserTie",
     [](World& w) {
         return NoteAndHead(
             w, Nothing, [](CEngraveNote& n, CUndoManager* u) { n.MarkUserTie(u); }, &HeadS::flags);
     }},
    {"CEngraveNote::ClearUserTie",
     [](World& w) {
         return NoteAndHead(
             w, [](CEngraveNote& n) { n.MarkUserTie(nullptr); },
             [](CEngraveNote& n, CUndoManager* u) { n.ClearUserTie(u); }, &HeadS::flags);
     }},
    {"CEngraveNote::SetNoteHeadShape",
     [](World& w) {
         return NoteAndHead(
             w, Nothing, [](CEngraveNote& n, CUndoManager* u) { n.SetNoteHeadShape(u, 5); }, &HeadS::shape);
     }},
    {"CEngraveNote::SetPitch",
     [](World& w) {
         CEngraveNote* n = w.Note(0, 480);
         return Case{{Watch<NoteS>("note", n), Watch<NoteOnS>("note-on", n->GetEvent(), &NoteOnS::pitch)},
                     [n](CUndoManager* u) { n->SetPitch(u, 62); },
                     {}};
     }},
    {"CEngraveNote::SetPitchOfAllPieces",
     [](World& w) {
         auto [first, second] = w.TwoPieces();
         return Case{{Watch<NoteS>("first piece", first), Watch<NoteS>("second piece", second),
                      Watch<NoteOnS>("note-on", first->GetEvent(), &NoteOnS::pitch)},
                     [second = second](CUndoManager* u) { second->SetPitchOfAllPieces(u, 62); },
                     {}};
     }},
    {"CEngraveNote::SetVelocity",
     [](World& w) {
         CEngraveNote* n = w.Note(0, 480);
         return Case{{Watch<NoteS>("note", n), Watch<NoteOnS>("note-on", n->GetEvent(), &NoteOnS::velocity)},
                     [n](CUndoManager* u) { n->SetVelocity(u, 50); },
                     {}};
     }},
    {"CEngraveNote::SetReleaseVelocity",
     [](World& w) {
         CEngraveNote* n = w.Note(0, 480);
         return Case{{Watch<NoteS>("note", n),
                      Watch<NoteOffS>("note-off", n->GetEvent()->GetNoteOff(), &NoteOffS::releaseVelocity)},
                     [n](CUndoManager* u) { n->SetReleaseVelocity(u, 50); },
                     {}};
     }},
    {"CEngraveNote::SetAttackTime",
     [](World& w) {
         CEngraveNote* n = w.Note(0, 480);
         return Case{{Watch<NoteS>("note", n), Watch<NoteOnS>("note-on", n->GetEvent(), &CEventUndoSnapshot::tick)},
                     [n](CUndoManager* u) { n->SetAttackTime(u, 20, 0); },
                     {}};
     }},
    {"CEngraveNote::SetReleaseTime",
     [](World& w) {
         CEngraveNote* n = w.Note(0, 480);
         return Case{{Watch<NoteS>("note", n),
                      Watch<NoteOffS>("note-off", n->GetEvent()->GetNoteOff(), &CEventUndoSnapshot::tick)},
                     [n](CUndoManager* u) { n->SetReleaseTime(u, 400, 0); },
                     {}};
     }},

    // note-head records
    {"CEngraveNoteHead::SetSpellingLetter",
     [](World& w) {
         return One<HeadS>(
             "record", w.loose.Add(new CEngraveNoteHead(nullptr)),
             [](CEngraveNoteHead& h, CUndoManager* u) { h.SetSpellingLetter(u, 4); }, &HeadS::flags, &HeadS::spelling);
     }},
    {"CEngraveNoteHead::ClearSpelling",
     [](World& w) {
         auto* h = w.loose.Add(new CEngraveNoteHead(nullptr));
         h->SetSpellingLetter(nullptr, 4);
         return One<HeadS>(
             "record", h, [](CEngraveNoteHead& r, CUndoManager* u) { r.ClearSpelling(u); }, &HeadS::flags);
     }},
    {"CEngraveNoteHead::SetCourtesyAccidental",
     [](World& w) {
         return One<HeadS>(
             "record", w.loose.Add(new CEngraveNoteHead(nullptr)),
             [](CEngraveNoteHead& h, CUndoManager* u) { h.SetCourtesyAccidental(u, 1); }, &HeadS::flags);
     }},
    {"CEngraveNoteHead::SetFingerPosition",
     [](World& w) {
         return One<HeadS>(
             "record", w.loose.Add(new CEngraveNoteHead(nullptr)),
             [](CEngraveNoteHead& h, CUndoManager* u) { h.SetFingerPosition(u, 3, 4); }, &HeadS::flags, &HeadS::finger);
     }},
    {"CEngraveNoteHead::ClearFingerPosition",
     [](World& w) {
         auto* h = w.loose.Add(new CEngraveNoteHead(nullptr));
         h->SetFingerPosition(nullptr, 3, 4);
         return One<HeadS>(
             "record", h, [](CEngraveNoteHead& r, CUndoManager* u) { r.ClearFingerPosition(u); }, &HeadS::flags);
     }},
    {"CEngraveNoteHead::MarkUserTie",
     [](World& w) {
         return One<HeadS>(
             "record", w.loose.Add(new CEngraveNoteHead(nullptr)),
             [](CEngraveNoteHead& h, CUndoManager* u) { h.MarkUserTie(u); }, &HeadS::flags);
     }},
    {"CEngraveNoteHead::ClearUserTie",
     [](World& w) {
         auto* h = w.loose.Add(new CEngraveNoteHead(nullptr));
         h->MarkUserTie(nullptr);
         return One<HeadS>(
             "record", h, [](CEngraveNoteHead& r, CUndoManager* u) { r.ClearUserTie(u); }, &HeadS::flags);
     }},
    {"CEngraveNoteHead::SetShape",
     [](World& w) {
         return One<HeadS>(
             "record", w.loose.Add(new CEngraveNoteHead(nullptr)),
             [](CEngraveNoteHead& h, CUndoManager* u) { h.SetShape(u, 7); }, &HeadS::shape);
     }},

    // text cells and their kinds
    {"CEngraveTextCell::SetText",
     [](World& w) {
         return One<CellS>(
             "cell", new CEngraveTextCell(nullptr, w.S(0, 0)),
             [](CEngraveTextCell& c, CUndoManager* u) { c.SetText(u, "dolce"); }, &CellS::text);
     }},
    {"CEngraveTextCell::SetFont",
     [](World& w) {
         return One<CellS>(
             "cell", new CEngraveTextCell(nullptr, w.S(0, 0)),
             [](CEngraveTextCell& c, CUndoManager* u) { c.SetFont(u, 2); }, &CellS::font);
     }},
    {"CEngraveTextCell::SetHidden",
     [](World& w) {
         return One<CellS>(
             "cell", new CEngraveTextCell(nullptr, w.S(0, 0)),
             [](CEngraveTextCell& c, CUndoManager* u) { c.SetHidden(u, 1); }, &CellS::hidden);
     }},
    {"CEngraveTextCell::SetLine",
     [](World& w) {
         return One<CellS>(
             "cell", new CEngraveTextCell(nullptr, w.S(0, 0)),
             [](CEngraveTextCell& c, CUndoManager* u) { c.SetLine(u, 1, "lo"); }, &CellS::text);
     }},
    {"CEngraveTextCell::CopyLineFrom",
     [](World& w) {
         return One<CellS>(
             "cell", new CEngraveTextCell(nullptr, w.S(0, 0)),
             [](CEngraveTextCell& c, CUndoManager* u) { c.CopyLineFrom(u, "la\nlo", 1, 0); }, &CellS::text);
     }},
    {"CEngraveChordName::SetSpellingFixed",
     [](World& w) {
         return One<CEngraveChordNameUndoSnapshot>(
             "chord name", FindOrAddEngraveChordName(w.S(0, 0), nullptr, 1),
             [](CEngraveChordName& c, CUndoManager* u) { c.SetSpellingFixed(u, 1); },
             &CEngraveChordNameUndoSnapshot::spellingFixed);
     }},
    {"CEngraveInstrumentSoundChange::SetBankAndProgram",
     [](World& w) {
         return SoundEvent(
             w, [](CEngraveInstrumentSoundChange& c, CUndoManager* u) { c.SetBankAndProgram(u, 2, 40); },
             &SoundEventS::value, &SoundEventS::program);
     }},
    {"CEngraveInstrumentSoundChange::SetKind",
     [](World& w) {
         return SoundEvent(
             w,
             [](CEngraveInstrumentSoundChange& c, CUndoManager* u) {
                 c.SetKind(u, CEventInstrumentSoundChange::kKeySwitch);
             },
             &SoundEventS::type);
     }},
    {"CEngraveInstrumentSoundChange::SetKeySwitch",
     [](World& w) {
         return SoundEvent(
             w, [](CEngraveInstrumentSoundChange& c, CUndoManager* u) { c.SetKeySwitch(u, 36); }, &SoundEventS::type,
             &SoundEventS::value);
     }},
    {"CEngraveInstrumentSoundChange::SetChannelSwitch",
     [](World& w) {
         return SoundEvent(
             w, [](CEngraveInstrumentSoundChange& c, CUndoManager* u) { c.SetChannelSwitch(u, 4); }, &SoundEventS::type,
             &SoundEventS::value);
     }},
    {"CEngraveInstrumentSoundChange::Unlink",
     [](World& w) {
         CEngraveInstrumentSoundChange* cell = FindOrAddEngraveInstrumentSoundChange(w.S(0, 0), nullptr, 1);
         CEventInstrumentSoundChange* event = cell->GetEvent();
         w.tidy.push_back([cell, event] { cell->SetPieceEvent(nullptr, event); });
         return One<SoundS>(
             "cell", cell, [](CEngraveInstrumentSoundChange& c, CUndoManager* u) { c.Unlink(u); }, &SoundS::event);
     }},
    {"CEngraveInstrumentSoundChange::SetPieceEvent",
     [](World& w) {
         CEngraveInstrumentSoundChange* cell = FindOrAddEngraveInstrumentSoundChange(w.S(0, 0), nullptr, 1);
         CEventInstrumentSoundChange* event = cell->GetEvent();
         w.tidy.push_back([cell, event] { cell->SetPieceEvent(nullptr, event); });
         return One<SoundS>(
             "cell", cell, [](CEngraveInstrumentSoundChange& c, CUndoManager* u) { c.SetPieceEvent(u, nullptr); },
             &SoundS::event);
     }},
    {"CEngraveRehearsalMark::SetText",
     [](World& w) {
         return One<CEngraveRehearsalMarkUndoSnapshot>(
             "rehearsal mark", FindOrAddEngraveRehearsalMark(w.S(0, 0), nullptr, 1),
             [](CEngraveRehearsalMark& r, CUndoManager* u) { r.SetText(u, "B"); },
             &CEngraveRehearsalMarkUndoSnapshot::text);
     }},
    {"CEngraveRehearsalMark::SetFont",
     [](World& w) {
         return One<CEngraveRehearsalMarkUndoSnapshot>(
             "rehearsal mark", FindOrAddEngraveRehearsalMark(w.S(0, 0), nullptr, 1),
             [](CEngraveRehearsalMark& r, CUndoManager* u) { r.SetFont(u, 2); },
             &CEngraveRehearsalMarkUndoSnapshot::font);
     }},
    {"CEngraveBiabStyle::SetStyleName",
     [](World& w) {
         return One<CEngraveBiabStyleUndoSnapshot>(
             "style", FindOrAddEngraveBiabStyle(w.S(0, 0), nullptr, 1),
             [](CEngraveBiabStyle& s, CUndoManager* u) { s.SetStyleName(u, "Swing"); },
             &CEngraveBiabStyleUndoSnapshot::name);
     }},
    {"CEngraveBiabStyle::SetVariation",
     [](World& w) {
         return One<CEngraveBiabStyleUndoSnapshot>(
             "style", FindOrAddEngraveBiabStyle(w.S(0, 0), nullptr, 1),
             [](CEngraveBiabStyle& s, CUndoManager* u) { s.SetVariation(u, "B"); },
             &CEngraveBiabStyleUndoSnapshot::variation);
     }},
    {"CEngraveBiabStyle::SetFont",
     [](World& w) {
         return One<CEngraveBiabStyleUndoSnapshot>(
             "style", FindOrAddEngraveBiabStyle(w.S(0, 0), nullptr, 1),
             [](CEngraveBiabStyle& s, CUndoManager* u) { s.SetFont(u, 2); }, &CEngraveBiabStyleUndoSnapshot::font);
     }},
    // The drawn mark records the mark, then sets the value.
    {"CEngraveDynamicMark::SetCodeValue",
     [](World& w) {
         return One<CEngraveDynamicMarkUndoSnapshot>(
             "dynamic", FindOrAddEngraveDynamicMark(w.S(0, 0), nullptr, 1),
             [](CEngraveDynamicMark& d, CUndoManager* u) {
                 d.PrepareModify(u);
                 d.SetCodeValue(1);
             },
             &CEngraveDynamicMarkUndoSnapshot::code);
     }},
    {"CEngraveDynamicMark::SetPlacementValue",
     [](World& w) {
         return One<CEngraveDynamicMarkUndoSnapshot>(
             "dynamic", FindOrAddEngraveDynamicMark(w.S(0, 0), nullptr, 1),
             [](CEngraveDynamicMark& d, CUndoManager* u) {
                 d.PrepareModify(u);
                 d.SetPlacementValue(1);
             },
             &CEngraveDynamicMarkUndoSnapshot::placement);
     }},
    {"CEngraveTie::SetDirection",
     [](World& w) {
         CEngraveTie* tie = FindOrAddEngraveTie(w.S(0, 0), nullptr, 1);
         tie->SetDirection(nullptr, 60, 1);
         return One<TieS>(
             "tie", tie, [](CEngraveTie& t, CUndoManager* u) { t.SetDirection(u, 60, 0); }, &TieS::up, &TieS::down);
     }},
    {"CEngraveTie::ClearDirection",
     [](World& w) {
         CEngraveTie* tie = FindOrAddEngraveTie(w.S(0, 0), nullptr, 1);
         tie->SetDirection(nullptr, 60, 1);
         tie->SetDirection(nullptr, 62, 1);
         return One<TieS>(
             "tie", tie, [](CEngraveTie& t, CUndoManager* u) { t.ClearDirection(u, 60, 1); }, &TieS::up);
     }},

    // voice records' objects
    {"CEngraveArticulation::AddArticulation",
     [](World& w) {
         CTrackMeasureSliceVoice* voice = w.S(0, 0)->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::Yes);
         return One<ArticS>(
             "articulation", FindOrAddEngraveArticulation(voice, nullptr, 1),
             [](CEngraveArticulation& a, CUndoManager* u) { a.AddArticulation(u, 3, 1); }, &ArticS::first);
     }},
    {"CEngraveArticulation::RemoveArticulation",
     [](World& w) {
         CTrackMeasureSliceVoice* voice = w.S(0, 0)->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::Yes);
         CEngraveArticulation* a = FindOrAddEngraveArticulation(voice, nullptr, 1);
         a->AddArticulation(nullptr, 3, 1);
         a->AddArticulation(nullptr, 4, 1);
         return One<ArticS>(
             "articulation", a, [](CEngraveArticulation& r, CUndoManager* u) { r.RemoveArticulation(u, 4); },
             &ArticS::first, &ArticS::second);
     }},
    {"CEngraveArticulation::SetArticulation",
     [](World& w) {
         CTrackMeasureSliceVoice* voice = w.S(0, 0)->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::Yes);
         return One<ArticS>(
             "articulation", FindOrAddEngraveArticulation(voice, nullptr, 1),
             [](CEngraveArticulation& a, CUndoManager* u) { a.SetArticulation(u, 4, 0); }, &ArticS::first,
             &ArticS::placement);
     }},
    {"CEngraveArticulation::SetPlacement",
     [](World& w) {
         CTrackMeasureSliceVoice* voice = w.S(0, 0)->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::Yes);
         return One<ArticS>(
             "articulation", FindOrAddEngraveArticulation(voice, nullptr, 1),
             [](CEngraveArticulation& a, CUndoManager* u) { a.SetPlacement(u, 0); }, &ArticS::placement);
     }},
    {"CEngraveBeamGroup::SetKind",
     [](World& w) {
         return One<BeamS>(
             "beam group", FindBeamGroup(w.track, 0, SliceAt(480), kVoiceSingle, nullptr, 1),
             [](CEngraveBeamGroup& g, CUndoManager* u) { g.SetKind(u, kBeamGroupBreak); }, &BeamS::kind);
     }},
    {"CEngraveBeamGroup::IncrementCount",
     [](World& w) {
         return One<BeamS>(
             "beam group", FindBeamGroup(w.track, 0, SliceAt(480), kVoiceSingle, nullptr, 1),
             [](CEngraveBeamGroup& g, CUndoManager* u) { g.IncrementCount(u); }, &BeamS::count);
     }},
    {"CEngraveBeamGroup::ScaleSlice",
     [](World& w) {
         CEngraveBeamGroup* g = FindBeamGroup(w.track, 0, SliceAt(480), kVoiceSingle, nullptr, 1);
         g->SetStart({w.track, 0, SliceAt(480), kVoiceSingle});
         g->SetEnd({w.track, 0, SliceAt(960), kVoiceSingle});
         return One<BeamS>(
             "beam group", g, [](CEngraveBeamGroup& r, CUndoManager* u) { r.ScaleSlice(u, 2, 3); }, &BeamS::start,
             &BeamS::end);
     }},

    // free texts
    {"CEngraveFreeText::SetSymbol",
     [](World& w) {
         return One<FreeS>(
             "free text", new CEngraveFreeText(nullptr, w.M(0), SliceAt(480)),
             [](CEngraveFreeText& t, CUndoManager* u) { t.SetSymbol(u, 12); }, &FreeS::text, &FreeS::symbol);
     }},
    {"CEngraveFreeText::SetSlice",
     [](World& w) {
         return One<FreeS>(
             "free text", new CEngraveFreeText(nullptr, w.M(0), SliceAt(480)),
             [](CEngraveFreeText& t, CUndoManager* u) { t.SetSlice(u, SliceAt(960)); }, &FreeS::position);
     }},
    {"CEngraveFreeText::SetText",
     [](World& w) {
         return One<FreeS>(
             "free text", new CEngraveFreeText(nullptr, w.M(0), SliceAt(480)),
             [](CEngraveFreeText& t, CUndoManager* u) { t.SetText(u, "rit."); }, &FreeS::text);
     }},
    {"CEngraveFreeText::SetFont",
     [](World& w) {
         return One<FreeS>(
             "free text", new CEngraveFreeText(nullptr, w.M(0), SliceAt(480)),
             [](CEngraveFreeText& t, CUndoManager* u) { t.SetFont(u, 2); }, &FreeS::font);
     }},
    {"CEngraveFreeText::SetOffset",
     [](World& w) {
         return One<FreeS>(
             "free text", new CEngraveFreeText(nullptr, w.M(0), SliceAt(480)),
             [](CEngraveFreeText& t, CUndoManager* u) { t.SetOffset(u, 5, -6); }, &FreeS::x, &FreeS::y);
     }},
    {"CEngraveFreeText::ScaleSlice",
     [](World& w) {
         return One<FreeS>(
             "free text", new CEngraveFreeText(nullptr, w.M(0), SliceAt(480)),
             [](CEngraveFreeText& t, CUndoManager* u) { t.ScaleSlice(u, 2, 3); }, &FreeS::position);
     }},

    // page texts
    {"CEngravePageText::SetText",
     [](World& w) {
         return One<PageS>(
             "page text", w.PageText(), [](CEngravePageText& p, CUndoManager* u) { p.SetText(u, "<songtitle>"); },
             &PageS::text);
     }},
    {"CEngravePageText::SetFont",
     [](World& w) {
         return One<PageS>(
             "page text", w.PageText(), [](CEngravePageText& p, CUndoManager* u) { p.SetFont(u, 2); }, &PageS::font);
     }},
    {"CEngravePageText::SetPosition",
     [](World& w) {
         return One<PageS>(
             "page text", w.PageText(), [](CEngravePageText& p, CUndoManager* u) { p.SetPosition(u, 0, 0, 10, 20); },
             &PageS::fromTop, &PageS::fromLeft, &PageS::x, &PageS::y);
     }},
    {"CEngravePageText::SetPages",
     [](World& w) {
         return One<PageS>(
             "page text", w.PageText(), [](CEngravePageText& p, CUndoManager* u) { p.SetPages(u, 0, 0, 0); },
             &PageS::firstPage, &PageS::leftPages, &PageS::rightPages);
     }},
    {"CEngravePageText::SetAlignment",
     [](World& w) {
         return One<PageS>(
             "page text", w.PageText(),
             [](CEngravePageText& p, CUndoManager* u) { p.SetAlignment(u, kPageTextCentred); }, &PageS::alignment);
     }},
    {"CEngravePageText::SetExtraOptions",
     [](World& w) {
         return One<PageS>(
             "page text", w.PageText(), [](CEngravePageText& p, CUndoManager* u) { p.SetExtraOptions(u, 0, 0); },
             &PageS::options);
     }},
    {"CEngravePageText::SetThirdExtraOption",
     [](World& w) {
         return One<PageS>(
             "page text", w.PageText(), [](CEngravePageText& p, CUndoManager* u) { p.SetThirdExtraOption(u, 1); },
             &PageS::options);
     }},
};

class EngravedUndoableSetter : public ::testing::TestWithParam<Row> {};

TEST_P(EngravedUndoableSetter, UndoRestoresExactlyTheSnapshotFieldsAndRedoReappliesThem) { CheckSetterRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, EngravedUndoableSetter, ::testing::ValuesIn(kRows), SetterRowName<Row>);

}  // namespace
