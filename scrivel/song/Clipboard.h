#pragma once
// The song clipboard: a private song that holds one copied region of another
// song, a run of staves between two locations, as tracks of its own over
// measures of the same meters. Pasting copies its tracks into a region of a
// song, pairing the part's staves with the clipboard's tracks in order; it can
// also become the content of a new song. Nothing goes to the system clipboard.
// Its own undo is off: nothing done to it is recorded.
#include <vector>

#include "scrivel/foundation/Location.h"
#include "scrivel/song/Song.h"

namespace KE {

class CEventCopyFilter;
class CStaffArrangement;
class CTrack;

class CClipboard : public CSong {
    DECLARE_DYNAMIC(CClipboard)
public:
    CClipboard();
    ~CClipboard() override;

    // Empties the clipboard: a track list holding only a new conductor, length 0.
    void Clear();
    // The region of the part's staves from the first track to the last (every
    // staff after the first when no last is given); the conductor's content
    // first with includeConductor. 1 on success, 0 when the copy failed (the
    // source is as it was). A copy leaves no trace in the source's history; a
    // cut is one undo step "Cut to Clipboard".
    int Copy(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end, LONG skipOffset,
             bool includeConductor, CTrack* firstTrack, CTrack* lastTrack, CStaffArrangement* part);
    int Cut(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end, LONG skipOffset,
            bool includeConductor, CTrack* firstTrack, CTrack* lastTrack, CStaffArrangement* part);
    // Pastes into the part's staves from the first track on, as long as the
    // destination region; one undo step "Paste from Clipboard". 0 at once for
    // an empty clipboard, 0 when the paste failed (the destination is as it was).
    int Paste(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end, bool includeConductor,
              CTrack* firstTrack, CTrack* lastTrack, CStaffArrangement* part);
    int HasNoTracks() const;
    // Fills the song (a new one) from the clipboard.
    int CopyToSong(CSong* song);

    // ---- for the measure edits, inside the caller's transaction ----
    // The region of each track, in order (the conductor to the clipboard's conductor).
    void CopyTracks(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end,
                    const std::vector<CTrack*>& tracks);
    // The clipboard's tracks, in order, into the tracks at the start; the
    // regions there must be clear.
    void PasteTracks(CUndoManager* undo, const CEventCopyFilter* filter, const CLocation& start, const CLocation& end,
                     const std::vector<CTrack*>& tracks);

    const CLocation& GetStartLocation() const { return m_start; }
    LONG GetLength() const { return m_nLength; }
    int GetConductorCopied() const { return m_bConductorCopied; }

private:
    int copyRange(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end, LONG skipOffset,
                  bool includeConductor, CTrack* firstTrack, CTrack* lastTrack, CStaffArrangement* part, bool cut);
    // Conductor measures for the source's measures of the region; their count.
    int makeMeasures(CConductor* source, const CLocation& start, const CLocation& end);
    // The clipboard region as long as the destination region.
    CLocation regionEndFor(CConductor* destination, const CLocation& start, const CLocation& end);

    CLocation m_start;
    LONG m_nLength = 0;
    int m_bConductorCopied = 0;
};

}  // namespace KE
