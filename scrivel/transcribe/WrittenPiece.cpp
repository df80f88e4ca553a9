#include "scrivel/transcribe/WrittenPiece.h"

#include <algorithm>

#include "scrivel/transcribe/WrittenNote.h"

namespace KE {

bool CWrittenPiece::IsTied() const { return note->GetFirstPiece() != this; }

int CWrittenPiece::GetPitch() const { return note->pitch; }

// Searched from the end: the piece asked about is most often the latest, and
// a note held for long has a piece in every measure.
CWrittenPiece* CWrittenPiece::GetPrevPiece() const {
    const auto found = std::find(note->pieces.rbegin(), note->pieces.rend(), this);
    return found == note->pieces.rend() || found + 1 == note->pieces.rend() ? nullptr : *(found + 1);
}

CWrittenPiece* CWrittenPiece::GetNextPiece() const {
    const auto found = std::find(note->pieces.rbegin(), note->pieces.rend(), this);
    return found == note->pieces.rend() || found == note->pieces.rbegin() ? nullptr : *(found - 1);
}

}  // namespace KE
