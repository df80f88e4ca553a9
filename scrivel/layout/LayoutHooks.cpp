#include "scrivel/layout/LayoutHooks.h"

#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

// Measures are laid out bare until the engraving pass makes their chords, so
// the written notes of the track decide whether a staff rests.
// Notes of the model, or words sung there (a karaoke lyric staff has no
// notes of its own, and its words must not vanish with its rests).
bool HoldsWrittenNotesOrWords(const CMeasure& measure) {
    // A measure of nothing kept as its state holds neither.
    const CTrackMeasure* tm = measure.GetKeptState() ? nullptr : measure.GetTrackMeasureCached();
    for (CTrackMeasureSlice* s = tm ? tm->GetFirstSlice() : nullptr; s; s = s->GetNext())
        if (!s->GetNotes().empty() || s->FindOrAddEngraveLyric(nullptr, CreateMissing::No)) return true;
    return false;
}

}  // namespace

bool CLayoutHooks::HasBrackets(const CConductorMeasure& measure) { return measure.GetBracketList() != nullptr; }
void CLayoutHooks::GetBracketItems(const CConductorMeasure&, std::vector<CBracketItem*>&) {}
void CLayoutHooks::UpdateMeasureSigns(CMeasure&, bool, const CMeasure*) {}
bool CLayoutHooks::MeasureShowsSigns(const CMeasure&, bool, const CMeasure*) { return false; }
void CLayoutHooks::SetMeasureBarlines(CSystem&, CVerticalMeasure&, bool, bool) {}
void CLayoutHooks::LinkEndBarline(CSystem&) {}
void CLayoutHooks::PlaceEndings(CStaff&, CLayoutDC*) {}
void CLayoutHooks::ContinueSpanningObjects(CSystem&, CSystem*, CLayoutDC*) {}
void CLayoutHooks::CreateSpanningPieces(CSystem&, CLayoutDC*) {}
LONG CLayoutHooks::GetSpanningRow(const COndrel&) { return 0; }
void CLayoutHooks::LayOutBeams(CMeasure&, CLayoutDC*) {}
void CLayoutHooks::RebuildPageTexts(CPage&, bool, CLayoutDC*) {}
LONG CLayoutHooks::GetHeadingRoom(CPage&, bool, CLayoutDC*) { return 0; }

bool CLayoutHooks::StaffHasContent(const CStaff& staff) {
    // Heads, not chords: a measure engraved while its staff was shown holds
    // rest chords, and the staff rests no less for them.
    // Measures not made yet hold nothing.
    for (LONG slot = 0; slot < staff.GetMeasureSlotCount(); ++slot)
        if (CMeasure* m = staff.GetMadeMeasureAtSlot(slot); m && (m->HasNoteHeads() || HoldsWrittenNotesOrWords(*m)))
            return true;
    return false;
}

void CLayoutHooks::BuildWaitingRests(CSystem&, CLayoutDC*) {}
bool CLayoutHooks::BuildsStaffRestsLater(const CStaff&) { return false; }

CLayoutHooks& DefaultLayoutHooks() {
    static CLayoutHooks hooks;
    return hooks;
}

}  // namespace KE
