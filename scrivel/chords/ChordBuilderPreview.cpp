/*
 * Keeps a small song and its score in step with the one chord on show. ShowChord empties the start
 * of the staves and writes the chord's notes into the song; Layout then engraves that song into a
 * pixel frame, and DrawAt and CollectNoteHeads work on page 0 of the result. Nothing here lays out
 * again after an edit or a change of staves, so the caller follows those with Layout. The frame
 * size is remembered from Layout and the zoom from construction, so drawing uses the same values
 * as the layout.
 */
#include "scrivel/chords/ChordBuilderPreview.h"

#include <QPainter>

#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordVoicing.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/ListDescendentInfo.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/NoteHead.h"

namespace KE {

namespace {
constexpr int kPreviewVelocity = 96;
constexpr LONG kPreviewDuration = 480;

class CCollectNoteHeads : public CListDescendentInfo {
public:
    explicit CCollectNoteHeads(std::vector<CNoteHead*>& heads)
        : CListDescendentInfo(COndrelWalkKind::Iterate), m_heads(heads) {}
    bool Visit(COndrel* object) override {
        if (auto* head = dynamic_cast<CNoteHead*>(object)) m_heads.push_back(head);
        // Descends with the same visitor, so heads at any depth below the starting object are
        // found.
        object->ForEachChild(*this);
        return true;
    }

private:
    std::vector<CNoteHead*>& m_heads;
};

CPageDrawingOptions DrawingOptions(int zoomPercent) {
    CPageDrawingOptions o;
    // The zoom is in 64ths: 100 percent gives 64, 75 gives 48. Multiplying before dividing matters
    // in whole numbers, since 75 / 100 alone would be 0.
    o.zoom = zoomPercent * 64 / 100;
    return o;
}
}  // namespace

CChordBuilderPreview::CChordBuilderPreview(CSong* song, bool ownsSong, int zoomPercent)
    : m_song(song), m_ownsSong(ownsSong), m_zoom(zoomPercent) {
    // The song is used at once and must not be null, whether or not it is owned.
    m_song->SetUndoEnabled(0);
    m_score = std::make_unique<CScore>(m_song, nullptr);
}

CChordBuilderPreview::~CChordBuilderPreview() {
    // The score was built on the song, so it goes first. Left to the member's own destruction, it
    // would outlive an owned song deleted below.
    m_score.reset();
    if (m_ownsSong) delete m_song;
}

CTrack* CChordBuilderPreview::GetStaffTrack(int staff) const {
    POSITION pos = nullptr;
    CTrack* track = m_song->GetFirstTrack(pos, 1);
    // Running out of tracks ends the loop with null, which AddNote takes as nothing to do.
    for (int i = 0; track && i < staff; ++i) track = m_song->GetNextTrack(pos);
    return track;
}

void CChordBuilderPreview::ClearChord() {
    POSITION pos = nullptr;
    for (CTrack* track = m_song->GetFirstTrack(pos, 1); track; track = m_song->GetNextTrack(pos)) {
        CTrackMeasure* measure = track->GetMeasure(0, nullptr, CreateMissing::No);
        if (!measure) continue;
        CTrackMeasureSlice* slice = measure->FindOrCreateSlice(CSlice::FromTicks(0), nullptr, CreateMissing::No);
        if (!slice) continue;
        // Only voice 0 is emptied; notes of other voices stay.
        for (CTrackMeasureNote* note : slice->GetNotes())
            if (note->GetVoice() == 0)
                if (auto* engraved = dynamic_cast<CEngraveNote*>(note)) engraved->DeleteNote(nullptr);
    }
}

void CChordBuilderPreview::AddNote(int staff, const CLocation& location, WORD key, LONG duration) {
    CTrack* track = GetStaffTrack(staff);
    if (!track) return;
    SNewNote note;
    note.start = location;
    note.length = duration;
    // The key holds both pitch and spelling. The note takes just the pitch here, so the spelling
    // has to be set on the added note afterwards.
    note.pitch = CChordVoicing::MidiNoteOfKey(key);
    note.velocity = kPreviewVelocity;
    note.releaseVelocity = kPreviewVelocity;
    CEngraveNote* added = CTrackNoteEditing::AddNoteToTrack(*track, note, true);
    if (!added) return;
    // The spelling letter is stored as a step above the tonic of the measure's key.
    CTrackMeasure* measure = track->GetMeasure(location.m_measure, nullptr, CreateMissing::No);
    // Adding 7 before the remainder keeps the step from 0 to 6: letter 2 over tonic letter 4 gives
    // (2 - 4 + 7) % 7 = 5. A negative letter leaves the spelling as it was added.
    const int letter = CChordVoicing::LetterOfPitchNameCode(CChordVoicing::PitchNameCodeOfKey(key));
    if (measure && letter >= 0)
        added->SetSpellingLetter(nullptr, (letter - int(measure->GetWrittenKey().GetTonicLetterIndex()) + 7) % 7, 1);
}

void CChordBuilderPreview::ShowChord(const CChordNameFormat& chord) {
    ClearChord();
    std::vector<WORD> keys;
    CChordVoicing::BuildSpelledChordNotes(chord, keys, false, true);
    for (WORD key : keys) {
        // With both staves shown, note 59 goes to the bass staff and 60 to the treble.
        const bool low = m_bassShown && (!m_trebleShown || CChordVoicing::MidiNoteOfKey(key) < 60);
        AddNote(low ? 1 : 0, CLocation(0, CSlice::FromTicks(0)), key, kPreviewDuration);
    }
}

void CChordBuilderPreview::Layout(LONG dpi, const CSize& pixels, CEngravingPass* pass, CLayoutHooks* hooks) {
    m_dpi = dpi;
    m_pixels = pixels;
    std::unique_ptr<CLayoutDC> dc = CreateMeasuringContext(dpi, DrawingOptions(m_zoom));
    // The request needs the frame in logical units, and these must be worked out before the
    // context is moved into the engraving call.
    const CRect logical = dc->DeviceToLogical(CRect(0, 0, pixels.cx, pixels.cy));
    CRepaginationRequest request;
    request.pageWidth = logical.Width();
    request.pageHeight = logical.Height();
    request.hooks = hooks;
    EngraveAndRepaginate(*m_song, *m_score, std::move(dc), request, pass);
    // The failure is asked for only after the wait, so that one raised late in the layout still
    // reaches the caller.
    m_score->WaitForLayout();
    if (std::shared_ptr<COndrelException> failure = TakeLayoutFailure(*m_score)) throw *failure;
}

void CChordBuilderPreview::DrawAt(QPainter& painter, int x, int y) {
    if (!m_score->GetPage(0)) return;
    // Save and restore keep the shift to the point from affecting the caller's later drawing.
    painter.save();
    painter.translate(x, y);
    DrawPage(*m_score, 0, painter, double(m_pixels.cx), double(m_pixels.cy), DrawingOptions(m_zoom));
    painter.restore();
}

void CChordBuilderPreview::CollectNoteHeads(std::vector<CNoteHead*>& heads) const {
    CScorePage* page = m_score->GetPage(0);
    if (!page) return;
    // Heads are added to the caller's list, which is not cleared first.
    CCollectNoteHeads walk(heads);
    page->ForEachChild(walk);
}

void CChordBuilderPreview::ShowStaves(bool treble, bool bass) {
    // The flags are set even when there is no arrangement, because ShowChord chooses staves by
    // them. Notes already placed stay on their staff until the next ShowChord.
    m_trebleShown = treble;
    m_bassShown = bass;
    CStaffArrangement* arrangement = m_song->GetCurrentStaffArrangement();
    if (!arrangement) return;
    POSITION pos = nullptr;
    CStaffDescription* staff = arrangement->GetFirstStaffDescription(pos, true);
    for (bool shown : {treble, bass}) {
        if (!staff) break;
        staff->SetHiddenState(nullptr, shown ? 0 : 1);
        staff = arrangement->GetNextStaffDescription(pos, false);
    }
}

}  // namespace KE
