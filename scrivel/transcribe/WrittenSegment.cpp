#include "scrivel/transcribe/WrittenSegment.h"

#include <algorithm>
#include <vector>

#include "scrivel/transcribe/WrittenNote.h"
#include "scrivel/transcribe/WrittenSlice.h"

namespace KE {

bool CWrittenSegment::IsTied() const { return note->GetFirstPiece() != this; }

int CWrittenSegment::GetPitch() const { return note->pitch; }

namespace {

// Where the piece stands in its note's pieces, which are in position order:
// a note held for long has a piece in every measure.
std::vector<CWrittenSegment*>::const_iterator Find(const CWrittenSegment* piece) {
    const std::vector<CWrittenSegment*>& pieces = piece->note->pieces;
    if (!piece->slice) return std::find(pieces.begin(), pieces.end(), piece);
    const SMeasurePos at = piece->slice->GetPos();
    auto it = std::lower_bound(pieces.begin(), pieces.end(), at, [](const CWrittenSegment* q, const SMeasurePos& pos) {
        return q->slice->GetPos() < pos;
    });
    for (; it != pieces.end() && *it != piece; ++it)
        if (at < (*it)->slice->GetPos()) return pieces.end();
    return it;
}

}  // namespace

CWrittenSegment* CWrittenSegment::GetPrevPiece() const {
    const auto it = Find(this);
    return it == note->pieces.end() || it == note->pieces.begin() ? nullptr : *(it - 1);
}

CWrittenSegment* CWrittenSegment::GetNextPiece() const {
    const auto it = Find(this);
    return it == note->pieces.end() || it + 1 == note->pieces.end() ? nullptr : *(it + 1);
}

}  // namespace KE
