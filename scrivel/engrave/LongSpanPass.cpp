/*
 * Writes and reads the lengths of spanning objects too long for 16 bits. Both directions number
 * the objects by the same walk over the song, and that number is the only link between an entry
 * and its object. All spanning objects must therefore be loaded, in their stored order, before the
 * lengths are read.
 */
#include "scrivel/engrave/LongSpanPass.h"

#include <cstdint>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveSpanningObject.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

namespace {

// The order of this walk is part of the file format: changing it would give stored lengths to
// other objects.
std::vector<CEngraveSpanningObject*> AllSpans(CSong& song) {
    std::vector<CEngraveSpanningObject*> out;
    POSITION pos = nullptr;
    for (CTrack* track = song.GetFirstTrack(pos, 0); track; track = song.GetNextTrack(pos))
        for (int i = 0; i < track->GetMeasureCount(); ++i) {
            CTrackMeasure* measure = track->GetMeasure(i, nullptr, CreateMissing::No);
            for (CTrackMeasureSpanningObject* o = measure ? measure->GetFirstSpanningObject() : nullptr; o;
                 o = o->GetNextInMeasure())
                if (auto* span = dynamic_cast<CEngraveSpanningObject*>(o)) out.push_back(span);
        }
    return out;
}

// A length is long when 16 bits change it: 32767 survives, 32768 comes back as -32768.
bool IsLong(const CEngraveSpanningObject* span) { return span->GetLength() != std::int16_t(span->GetLength()); }

}  // namespace

bool HoldsLongSpans(CSong& song) {
    for (CEngraveSpanningObject* span : AllSpans(song))
        if (IsLong(span)) return true;
    return false;
}

void SerializeLongSpans(CSong& song, CArchive& ar) {
    const std::vector<CEngraveSpanningObject*> spans = AllSpans(song);
    if (ar.IsStoring()) {
        std::vector<std::int32_t> indexes;
        for (size_t i = 0; i < spans.size(); ++i)
            if (IsLong(spans[i])) indexes.push_back(std::int32_t(i));
        ar << std::int32_t(indexes.size());
        for (std::int32_t i : indexes) ar << i << std::int32_t(spans[size_t(i)]->GetLength());
        return;
    }
    const std::int32_t count = ar.ReadLong();
    // An entry takes 8 bytes, so a count the remaining data cannot hold is rejected before the
    // loop.
    if (count < 0 || size_t(count) > spans.size() || size_t(count) > ar.BytesLeft() / 8)
        RaiseDamagedSongData(&ar, "a bad count of long spanning objects");
    std::int32_t previous = -1;
    for (std::int32_t n = 0; n < count; ++n) {
        const std::int32_t index = ar.ReadLong();
        const std::int32_t length = ar.ReadLong();
        // Starting from -1, indexes must rise strictly, which rules out negative and repeated
        // ones.
        if (index <= previous || size_t(index) >= spans.size())
            RaiseDamagedSongData(&ar, "a long spanning object that is not there");
        spans[size_t(index)]->SetLengthField(length);
        previous = index;
    }
}

}  // namespace KE
