#include "scrivel/transcribe/WrittenPiece.h"

#include <algorithm>

#include "scrivel/transcribe/WrittenNote.h"

namespace KE {

bool CWrittenPiece::IsTied() const { return note->GetFirstPiece() != this; }

int CWrittenPiece::GetPitch() const { return note->pitch; }

CWrittenPiece* CWrittenPiece::GetPrevPiece() const {
    auto it = std::find(note->pieces.begin(), note->pieces.end(), this);
    return it == note->pieces.end() || it == note->pieces.begin() ? nullptr : *(it - 1);
}

CWrittenPiece* CWrittenPiece::GetNextPiece() const {
    auto it = std::find(note->pieces.begin(), note->pieces.end(), this);
    return it == note->pieces.end() || it + 1 == note->pieces.end() ? nullptr : *(it + 1);
}

}  // namespace KE
