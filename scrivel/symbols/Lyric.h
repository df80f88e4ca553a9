#pragma once
// CLyric: the text cell of the syllables sung at one time position of a
// track, one line per verse, in the lyric row under the staff (kind 14). It
// lights up while sung, is written as `lyric` elements of the note above it,
// and is made on demand by the lyric tool walking from note to note.
#include "scrivel/symbols/TextCell.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

namespace KE {

class CMeasure;

class CLyric : public CTextCell {
    DECLARE_DYNAMIC(CLyric)

public:
    COndrelPtr* CreatePtr() override;
    // Without an engraved lyric the track finds or makes the one at the location
    // (undoable).
    CLyric(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
           CEngraveTextLink* engraved);

    CEngraveTextLink* GetEngraveLyric() const { return GetEngravedText(); }
    void SetVerseText(CUndoManager* undo, LONG verse, const std::string& text);
    LONG CountVerses() const { return CountLines(); }
    // The tick at which the lyric's highlight ends during playback.
    LONG GetPlaybackTick() const;

    // Makes a lyric at the location and selects it when the selection takes
    // lyrics.
    static CLyric* AddLyric(CScore& score, CTrack* track, const CLocation& location);
    // The next (or previous) place of the track for a lyric, from the location
    // (moved there when asked) up to the stop location; made when asked; null
    // when none.
    static CLyric* FindLyricSlot(CScore& score, CTrack* track, CLocation& location, const CLocation& stop,
                                 bool backward, bool skipTied, bool moveLocation, bool create);

    // ---- cell and text ----
    LONG GetKind() const override { return kLyricKind; }
    int GetFontPurpose() const override { return 2; }
    std::string GetTypeName() const override { return "Lyric"; }
    bool CanPlay() const override { return true; }
    bool SetPlaying(bool on) override;
    void DrawPlaying(COndrelDC* dc, DWORD line) override;
    bool WantsMusicXmlPass(LONG pass) const override { return pass == 13; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;

    // A verse's syllable is held over the notes of the staff that follow it up
    // to the verse's next syllable (a melisma), within the system: the x (from
    // the lyric's origin) of the last one's right edge, kept clear of the next
    // syllable. False without a new note in that stretch, and when a rest or
    // the end comes before the next syllable (the verse is over there); a
    // marked syllable is held over tied notes and up to a rest too.
    bool GetExtenderEnd(COndrelDC* dc, LONG line, bool marked, LONG& end) const override;

    // The lyric MusicXML of one verse: text without trailing hyphens and its
    // syllabic.
    static void SplitSyllable(const std::string& verse, std::string& text, LONG& hyphens);

private:
    // The note element of the first note another staff sounds at this lyric.
    tinyxml2::XMLElement* FindSungNoteNode(CMusicXmlExportContext& context, CMeasure& measure) const;

protected:
    bool DrawsHyphenLines() const override { return true; }
    LONG GetMarkLine() const override;

private:
    LONG m_playingLine = -1;
};

// The handle to a lyric.
class CLyricPtr : public CTextCellPtr {
public:
    using CTextCellPtr::CTextCellPtr;
    COndrelPtr* Clone() const override { return new CLyricPtr(*this); }
};

}  // namespace KE
