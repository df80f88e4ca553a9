#include "scrivel/engrave/EngraveLyric.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/Lyric.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveLyric, CEngraveTextCell, VERSIONABLE_SCHEMA | 600)

namespace {
// The display state of a hidden lyric that the part reveals.
constexpr DWORD kOndrelRevealedHidden = 0x10;
}  // namespace

CEngraveLyric::~CEngraveLyric() { ReleaseDrawnTwins(m_pLinked); }

CTrackMeasureSliceEngrave* CEngraveLyric::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveLyric(undo, slice);
    copy->CopyTextFrom(undo, *this);
    return copy;
}

int CEngraveLyric::IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const {
    return (filter.m_bHideLyrics || (staff && staff->GetHideLyrics())) ? 1 : 0;
}

void CEngraveLyric::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                 CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    auto* lyric = new CLyric(undo, score, track, measureIndex, slice->GetValue(), this);
    // A lyric the user hid is left out, or shown apart while the part reveals hidden lyrics.
    if (IsHiddenCell())
        lyric->SetFlags(filter.m_bRevealHiddenLyrics ? kOndrelRevealedHidden : kOndrelLeftOutByLayout, kFlagsSet);
}

void CEngraveLyric::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CLyric");
    m_pLinked = drawn;
}

int CEngraveLyric::CountVerses() const { return CountCellLines(GetTextValue()); }

}  // namespace KE
