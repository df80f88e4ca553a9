#pragma once
// A song with one staff track of four 4/4 measures for the engraved layer's
// tests, and the archive helpers its records are written and read with: a
// pass context like the song file's, hand-made records of older files, and
// freeing whatever a read made.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "tests/storage/RecordBytes.h"
#include "undo/UndoAtom.h"
#include "undo/UndoManager.h"

namespace KE::test {

inline CSlice T(LONG ticks) { return CSlice::FromTicks(ticks); }
inline CLocation L(int measure, LONG ticks) { return CLocation(measure, T(ticks)); }

class EngraveFixture : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrack* track = nullptr;

    void SetUp() override {
        RegisterEngraveDrawLayer();
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 8, FinalBarline::Stays);
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->EnsureMeasureCount(nullptr, 8);
    }

    CUndoManager* undo() { return song.GetUndoManager(); }
    CTrackMeasure* M(int index) { return track->GetMeasure(index, nullptr, CreateMissing::No); }
    CTrackMeasureSlice* S(int measure, LONG at, CUndoManager* u = nullptr) {
        return M(measure)->FindOrCreateSlice(T(at), u, CreateMissing::Yes);
    }
    LONG Tick(const CLocation& l) { return song.GetConductor()->GetTickOfLocation(l); }
    // A played note of one piece from `at` to `end` (played as written).
    CEngraveNote* Note(int measure, LONG at, int pitch, const CLocation& end, int voice = 0,
                       CUndoManager* u = nullptr) {
        CTrackMeasureSlice* slice = S(measure, at, u);
        return CEngraveNote::CreateNote(u, slice, end, voice, pitch, Tick(L(measure, at)), 100, Tick(end), 64);
    }
    // Start locations of the pieces of the note's chain.
    static std::vector<CLocation> Pieces(CEngraveNote* note) {
        std::vector<CLocation> out;
        for (CEngraveNote* p = note->GetFirstPiece(); p; p = p->GetNextNotePiece())
            out.push_back(p->GetStartLocation());
        return out;
    }
    int CountNoteOns() {
        int n = 0;
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e))
            if (dynamic_cast<CEventNoteOn*>(e)) ++n;
        return n;
    }
    void Begin(const char* name = "Edit") { song.BeginTransaction(name, 0); }
    int End() { return song.EndTransaction(0, false); }
};

// The song's pass list registered for one archive.
class PassScope {
public:
    PassScope(CArchive& ar, int fileVersion, WORD pass = 600) {
        for (WORD p : {600, 609}) m_section.AddPass(p);
        m_section.SelectVersion(pass == 609 ? 1 : 0);
        m_section.SetFileVersion(fileVersion);
        m_section.SetFileLastPass(617);
        m_registration = std::make_unique<CArchiveContextRegistration>(&m_section, ar);
    }

private:
    CIncrementalSection m_section;
    std::unique_ptr<CArchiveContextRegistration> m_registration;
};

// Frees every object a read created, each once.
inline void FreeCreated(CArchive& ar) {
    const std::vector<CObject*> created = ar.LoadedObjects();
    CUndoManager scratch(1);
    scratch.BeginTransaction("free", 0);
    std::vector<CObject*> plain;
    for (CObject* o : created) {
        auto* undoable = dynamic_cast<CUndoObj*>(o);
        if (!undoable) {
            plain.push_back(o);
            continue;
        }
        CUndoAtom* atom = undoable->GetNewestAtom();
        if (atom && CUndoAtom::OwnsObject(atom->GetState())) continue;
        undoable->DeleteUndoable(&scratch);
    }
    scratch.ClearAll();
    for (CObject* o : plain) delete o;
}

inline std::vector<std::uint8_t> Save(CObject* object, WORD pass = 600) {
    std::vector<std::uint8_t> out;
    CArchive ar(out);
    PassScope scope(ar, -1, pass);
    ar.WriteObject(object);
    return out;
}

// A read of stored bytes with its pass context; frees what it made.
class Loaded {
public:
    explicit Loaded(std::vector<std::uint8_t> bytes, int fileVersion = 600, WORD pass = 600)
        : m_bytes(std::move(bytes)),
          m_ar(std::make_unique<CArchive>(m_bytes.data(), m_bytes.size())),
          m_scope(std::make_unique<PassScope>(*m_ar, fileVersion, pass)) {}
    ~Loaded() {
        m_scope.reset();
        FreeCreated(*m_ar);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    template <class T>
    T* Read() {
        return static_cast<T*>(m_ar->ReadObject(T::GetThisClass()));
    }
    size_t BytesLeft() const { return m_ar->BytesLeft(); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<CArchive> m_ar;
    std::unique_ptr<PassScope> m_scope;
};

}  // namespace KE::test
