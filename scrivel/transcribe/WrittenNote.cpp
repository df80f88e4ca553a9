/*
 * Takes a note's written start from its first piece, undefined while it has none.
 */
#include "scrivel/transcribe/WrittenNote.h"

#include "scrivel/transcribe/WrittenSegment.h"
#include "scrivel/transcribe/WrittenSlice.h"

namespace KE {

SMeasurePos CWrittenNote::GetStart() const {
    return pieces.empty() ? SMeasurePos::Undefined() : pieces.front()->slice->GetPos();
}

}  // namespace KE
