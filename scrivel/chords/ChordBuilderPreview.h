#pragma once
// CChordBuilderPreview: the chord builder's small grand staff, a song and
// score of its own (treble staff on the first track after the conductor,
// bass staff on the second) holding the chord at measure 0, slice 0.
#include <memory>
#include <vector>

#include "platform/core/Size.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

class QPainter;

namespace KE {

class CChordNameFormat;
class CEngravingPass;
class CLayoutHooks;
class CNoteHead;
class CScore;
class CSong;
class CTrack;

class CChordBuilderPreview {
public:
    // Switches the song's undo recording off: the preview's edits are never undone.
    CChordBuilderPreview(CSong* song, bool ownsSong, int zoomPercent);
    ~CChordBuilderPreview();
    CChordBuilderPreview(const CChordBuilderPreview&) = delete;
    CChordBuilderPreview& operator=(const CChordBuilderPreview&) = delete;

    // Every staff's chord at the start loses its notes.
    void ClearChord();
    // A note of the key's pitch and spelling on staff 0 (treble) or 1 (bass).
    void AddNote(int staff, const CLocation& location, WORD key, LONG duration);
    // The chord's voicing, each note on the bass staff when that is shown
    // and the note lies below middle C or the treble staff is hidden.
    void ShowChord(const CChordNameFormat& chord);

    // Engraves and lays the score out into a frame of that many pixels at
    // the resolution; throws COndrelException when the layout failed. The
    // pass and hooks are the drawing layer's (the chord layer lies below it).
    void Layout(LONG dpi, const CSize& pixels, CEngravingPass* pass, CLayoutHooks* hooks);
    // Page 0 drawn with its top-left corner at the point, in the last layout's frame.
    void DrawAt(QPainter& painter, int x, int y);
    void CollectNoteHeads(std::vector<CNoteHead*>& heads) const;
    void ShowStaves(bool treble, bool bass);

    CSong* GetSong() const { return m_song; }
    CScore* GetScore() const { return m_score.get(); }
    // The track of staff 0 or 1, null when the song has none.
    CTrack* GetStaffTrack(int staff) const;

private:
    CSong* m_song;
    bool m_ownsSong;
    std::unique_ptr<CScore> m_score;
    int m_zoom;
    bool m_trebleShown = true;
    bool m_bassShown = true;
    LONG m_dpi = 96;
    CSize m_pixels;
};

}  // namespace KE
