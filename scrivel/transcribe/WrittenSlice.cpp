/*
 * Keeps the pieces written at one position sorted from high pitch to low and answers questions
 * about them from that order. Insertion sets the order and the link back to the slice, and the
 * look-ups by pitch rely on it, so a note's pitch must not change while its pieces stand here.
 */
#include "scrivel/transcribe/WrittenSlice.h"

#include <algorithm>

#include "scrivel/transcribe/WrittenMeasure.h"
#include "scrivel/transcribe/WrittenSegment.h"

namespace KE {

SMeasurePos CWrittenSlice::GetPos() const { return SMeasurePos(m_measure->GetIndex(), m_tick); }

// The pieces are highest first, so a chord of many notes is searched, not walked.
void CWrittenSlice::AddPiece(CWrittenSegment* piece) {
    // Room for a few pieces costs no more than for one.
    if (m_pieces.capacity() == 0) m_pieces.reserve(3);
    const int pitch = piece->GetPitch();
    auto it = std::partition_point(m_pieces.begin(), m_pieces.end(),
                                   [&](CWrittenSegment* p) { return p->GetPitch() >= pitch; });
    // Equal pitches stay in order of arrival: with 72 and 67 present, another 67 goes last, and
    // FindPiece meets the older one first.
    m_pieces.insert(it, piece);
    piece->slice = this;
}

// The piece's own slice pointer is left as it was; CWrittenTrack::DeletePiece clears it.
void CWrittenSlice::RemovePiece(CWrittenSegment* piece) {
    m_pieces.erase(std::remove(m_pieces.begin(), m_pieces.end(), piece), m_pieces.end());
}

CWrittenSegment* CWrittenSlice::FindPiece(int pitch, int voice) const {
    auto it = std::partition_point(m_pieces.begin(), m_pieces.end(),
                                   [&](CWrittenSegment* p) { return p->GetPitch() > pitch; });
    for (; it != m_pieces.end() && (*it)->GetPitch() == pitch; ++it)
        if (voice == kWrittenVoiceAny || (*it)->voice == voice) return *it;
    return nullptr;
}

bool CWrittenSlice::HasStruckPiece(int voice) const {
    for (CWrittenSegment* p : m_pieces)
        if (!p->IsTied() && (voice == kWrittenVoiceAny || p->voice == voice)) return true;
    return false;
}

int CWrittenSlice::GetReferencePitch() const {
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        if (m_pieces[i]->voice == kWrittenVoiceUpper) continue;
        const int pitch = m_pieces[i]->GetPitch();
        // Upper 76 and 72 over lower 61 give (61 + 72) / 2 = 66, rounded down.
        return i == 0 ? pitch : (pitch + m_pieces[i - 1]->GetPitch()) / 2;
    }
    return 71;
}

int CWrittenSlice::GetFirstVoice() const { return m_pieces.empty() ? -1 : m_pieces.front()->voice; }

}  // namespace KE
