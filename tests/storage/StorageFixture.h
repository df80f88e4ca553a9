#pragma once
// Writing and reading measure records the way the song file does: a pass
// context registered for the archive, the base pass through object
// references, then the later passes through the measures' walk. Also a byte
// builder for the records of older files; whatever a read made is freed by
// the song reader's own clean-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "StoredFakes.h"
#include "platform/core/Archive.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/TrackMeasure.h"
#include "tests/storage/RecordBytes.h"

namespace KE::test {

inline CSlice T(LONG ticks) { return CSlice::FromTicks(ticks); }

constexpr WORD kAllPasses[] = {600, 602, 603, 604, 606, 607, 609, 610, 611, 613, 614, 615, 616, 617};

// The song's pass list registered for one archive.
class PassScope {
public:
    PassScope(CArchive& ar, int fileVersion, WORD fileLastPass) {
        for (WORD p : kAllPasses) m_section.AddPass(p);
        m_section.SelectVersion(0);
        m_section.SetFileVersion(fileVersion);
        m_section.SetFileLastPass(fileLastPass);
        m_registration = std::make_unique<CArchiveContextRegistration>(&m_section, ar);
    }
    void Select(WORD pass) {
        for (int i = 0; i < m_section.GetPassCount(); ++i)
            if (m_section.GetPass(i) == pass) m_section.SelectVersion(i);
    }

private:
    CIncrementalSection m_section;
    std::unique_ptr<CArchiveContextRegistration> m_registration;
};

// The later passes over the measures, in the file's order. Writing stops
// after `lastPass`, as an older program's file would; reading visits them all.
inline void SerializeLaterPasses(CArchive& ar, PassScope& scope, const std::vector<CTrackMeasure*>& measures,
                                 WORD lastPass = 617) {
    for (WORD p : kAllPasses) {
        if (p == 600 || (ar.IsStoring() && p > lastPass)) continue;
        scope.Select(p);
        for (CTrackMeasure* m : measures) m->SerializePass(ar);
    }
}

// The base pass of the objects (as references), then the later passes of the measures.
inline std::vector<std::uint8_t> Save(const std::vector<CObject*>& objects, const std::vector<CTrackMeasure*>& measures,
                                      WORD lastPass = 617) {
    std::vector<std::uint8_t> out;
    CArchive ar(out);
    PassScope scope(ar, -1, 617);
    for (CObject* o : objects) ar.WriteObject(o);
    SerializeLaterPasses(ar, scope, measures, lastPass);
    return out;
}
inline std::vector<std::uint8_t> Save(CTrackMeasure* m, WORD lastPass = 617) { return Save({m}, {m}, lastPass); }

// A read of stored bytes with its pass context; frees what it made the way
// the song reader frees a failed read, so the tests exercise that clean-up.
class Loaded {
public:
    Loaded(std::vector<std::uint8_t> bytes, int fileVersion = 600, WORD fileLastPass = 617)
        : m_bytes(std::move(bytes)),
          m_ar(std::make_unique<CArchive>(m_bytes.data(), m_bytes.size())),
          m_scope(std::make_unique<PassScope>(*m_ar, fileVersion, fileLastPass)),
          m_version(fileVersion) {}
    ~Loaded() {
        m_scope.reset();
        CSongFile::FreeFailedRead(*m_ar);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    template <class T>
    T* Read() {
        return static_cast<T*>(m_ar->ReadObject(T::GetThisClass()));
    }
    // The later passes, which files before 600 do not have.
    void ReadLaterPasses(const std::vector<CTrackMeasure*>& measures) {
        if (m_version >= 600) SerializeLaterPasses(*m_ar, *m_scope, measures);
    }
    // One measure and its later passes.
    template <class T>
    T* ReadMeasure() {
        T* m = Read<T>();
        ReadLaterPasses({m});
        return m;
    }
    CArchive& Archive() { return *m_ar; }
    size_t BytesLeft() const { return m_ar->BytesLeft(); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<CArchive> m_ar;
    std::unique_ptr<PassScope> m_scope;
    int m_version;
};

// A conductor measure and a track measure in step with it, outside any song.
struct MeasurePair {
    CConductorMeasure* conductor;
    CTrackMeasure* track;
    explicit MeasurePair(const CMeterDef& meter = CMeterDef(4, 4), int index = 0) {
        conductor = new CConductorMeasure(nullptr, index, 0, meter, meter.GetDefaultBeatGrouping(), nullptr);
        track = new CTrackMeasure(nullptr, index, nullptr, conductor);
    }
    ~MeasurePair() {
        track->Delete(nullptr, 0);
        conductor->Delete(nullptr, 0);
    }
    MeasurePair(const MeasurePair&) = delete;
    MeasurePair& operator=(const MeasurePair&) = delete;
};

}  // namespace KE::test
