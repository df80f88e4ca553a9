#pragma once
// CScoreSong: what a score and its drawn objects ask of the song they show.
// The song model lives above the foundation; the song class implements this
// interface, and tests use a small fake of it.
#include <string>

#include "platform/core/Types.h"
#include "scrivel/song/OndrelPtrList.h"

namespace KE {

class CConductor;
class CScore;
class CScoreSong;
class CSongFontManager;
class CStaffArrangement;
class CTrack;
class CUndoManager;
class CUndoTransaction;

// Page layout of a part: units flag (1 thousandths of an inch, 0 thousandths of
// a centimetre), the six margins and whether odd pages lie on the left.
struct CScorePageLayout {
    LONG units = 1;
    LONG firstPageTop = 150;
    LONG top = 150;
    LONG bottom = 0;
    LONG left = 250;
    LONG right = 150;
    LONG gutter = 0;
    LONG oddPagesOnLeft = 0;
};

// What the song asks of a score that shows it; the score implements it.
class CScoreOfSong {
public:
    virtual ~CScoreOfSong() = default;
    virtual CScoreSong* GetSongOfScore() const = 0;
    // Stops a running re-pagination before the song changes under it.
    virtual int StopLayoutThread() = 0;
};

class CScoreSong {
public:
    virtual ~CScoreSong() = default;

    // Edit transactions of the song.
    virtual int BeginTransaction(const std::string& name, UINT commandId) = 0;
    virtual int ContinueTransaction(const std::string& name, UINT commandId) = 0;
    virtual int ReopenTransaction(CUndoTransaction* transaction) = 0;
    // Rolls the open transaction back; the measure goes to the after-edit callback.
    virtual int RollbackTransaction(LONG measure) = 0;
    // 1 when the edit was kept, 0 when it was rolled back.
    virtual int EndTransaction(LONG measure, bool setModified) = 0;
    // The song's undo manager while its undo is on, else null.
    virtual CUndoManager* GetEnabledUndoManager() = 0;
    virtual bool IsPlaying() const = 0;

    virtual void SetSelectionChanged() = 0;
    // Raises the count of measures that must be laid out to at least n.
    virtual void SetMinimumMeasureCount(LONG n) = 0;
    virtual void RegisterScore(CScore* score) = 0;
    // Marks the conductor's measure for re-engraving when it exists.
    virtual void MarkConductorMeasureDirty(LONG measure) = 0;
    // Marks every conductor measure's layout as changed (undoable with the manager).
    virtual void InvalidateMeasureLayouts(CUndoManager* manager) {}
    // The page texts are to be laid out again after the edit.
    virtual void SetPageTextsChanged() {}
    // The current part's first page number, and the song's first measure number.
    virtual LONG GetFirstPageNumber() { return 1; }
    virtual LONG GetFirstMeasureNumber() { return 1; }

    virtual CConductor* GetConductor() = 0;
    virtual CStaffArrangement* GetCurrentPart() = 0;
    // The current part's page layout; false without a current part.
    virtual bool GetCurrentPageLayout(CScorePageLayout& layout) = 0;
    virtual CSongFontManager* GetSongFontManager() = 0;
    // The conductor as the track that conductor objects report.
    virtual CTrack* GetConductorTrack() = 0;
    // The song's list of live drawn-object handles.
    virtual COndrelPtrList& GetOndrelPtrList() = 0;
    // Every live handle is linked in that list from its construction to its
    // destruction: linking one twice, or unlinking one that is not there, is
    // an internal error.
    void AddLivePtr(COndrelPtrListEntry* handle) { GetOndrelPtrList().Add(handle); }
    void RemoveLivePtr(COndrelPtrListEntry* handle) { GetOndrelPtrList().Remove(handle); }
    // Makes every handle of the score (of every score when null) look its
    // object up afresh on its next use: the drawn objects it cached are gone.
    void ClearHandleCaches(const CScore* score) { GetOndrelPtrList().ForgetResolvedObjects(score); }
};

}  // namespace KE
