/*
 * Keeps one text placed on the song's pages, with its storage, undo state and page choice. The
 * constructors take the song from the list and append the text there; without a list the text has
 * neither. Setters call Touch before assigning, which prepares the undo state while the old values
 * are still in place and marks the song's page texts changed. Loading fills in what older schemas
 * lack, but not the list pointer, which the list sets after reading its members.
 */
#include "scrivel/engrave/EngravePageText.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"

namespace KE {

// The versionable flag lets objects of older schemas reach Serialize, whose version branches
// depend on it.
IMPLEMENT_SERIAL(CEngravePageText, CEngrave, VERSIONABLE_SCHEMA | 600)

CEngravePageText::~CEngravePageText() { ReleaseDrawnTwins(m_pLinked); }

namespace {
constexpr int kOldFirstPageY = -750;
constexpr int kOldOtherPageY = -250;
}  // namespace

CEngravePageText::CEngravePageText(CUndoManager* undo, CEngravePageTextList* list) : CEngrave(undo), m_pList(list) {
    if (!list) return;
    m_pSong = list->GetSong();
    list->AddTailUndoable(undo, this);
}

CEngravePageText::CEngravePageText(CUndoManager* undo, CEngravePageTextList* list, const CEngravePageText& source)
    : CEngrave(undo),
      m_pList(list),
      m_text(source.m_text),
      m_nFont(source.m_nFont),
      m_x(source.m_x),
      m_y(source.m_y),
      m_bFromTop(source.m_bFromTop),
      m_bFromLeft(source.m_bFromLeft),
      m_bFirstPage(source.m_bFirstPage),
      m_bLeftPages(source.m_bLeftPages),
      m_bRightPages(source.m_bRightPages),
      m_nAlignment(source.m_nAlignment),
      m_options{source.m_options[0], source.m_options[1], source.m_options[2]} {
    if (!list) return;
    m_pSong = list->GetSong();
    CSong* from = source.m_pSong;
    // A font index counts only within its own song's font manager, so a copy into another song has
    // to translate it before the text joins the list. Index 0 is kept as it is. An index outside
    // the source's table becomes 0: with 12 fonts, 11 is translated and 12 is not.
    if (m_nFont != 0 && m_pSong && from && from != m_pSong) {
        CSongFontManager* theirs = from->GetSongFontManager();
        CSongFontManager* mine = m_pSong->GetSongFontManager();
        m_nFont = theirs && mine && m_nFont > 0 && m_nFont < theirs->GetFontCount()
                      ? mine->TranslateIndex(undo, m_nFont, theirs)
                      : 0;
    }
    list->AddTailUndoable(undo, this);
}

void CEngravePageText::Serialize(CArchive& ar) {
    const int schema = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pSong);
        ar << m_text << std::int16_t(m_nFont) << std::int32_t(m_x) << std::int32_t(m_y) << BYTE(m_bFromTop)
           << BYTE(m_bFromLeft) << BYTE(m_bFirstPage) << BYTE(m_bLeftPages) << BYTE(m_bRightPages) << BYTE(m_options[0])
           << BYTE(m_options[1]) << BYTE(m_options[2]) << WORD(m_nAlignment);
        return;
    }
    m_pSong = ar.ReadObjectAs<CSong>();
    m_text = ar.ReadString();
    m_nFont = ar.ReadShort();
    m_x = ar.ReadLong();
    m_y = ar.ReadLong();
    m_bFromTop = ar.ReadByte();
    m_bFromLeft = ar.ReadByte();
    m_bFirstPage = ar.ReadByte();
    m_bLeftPages = ar.ReadByte();
    m_bRightPages = ar.ReadByte();
    if (schema >= 420) {
        // Schemas 420 to 441 hold one more byte ahead of the three options; it is read and dropped
        // so that the following fields stay aligned.
        if (schema <= 441) ar.ReadByte();
        for (int& option : m_options) option = ar.ReadByte();
    } else {
        // Nothing is stored for the options before schema 420, and the values set here differ from
        // a new text's 1, 1, 0.
        m_options[0] = 1;
        m_options[1] = m_options[2] = 0;
    }
    m_nAlignment = ar.ReadWord();
    // Before schema 442 the stored y is read only to keep the stream in step, then replaced. This
    // must follow the page flags, since the first-page flag picks -750 over -250.
    if (schema < 442) m_y = m_bFirstPage ? kOldFirstPageY : kOldOtherPageY;
}

void CEngravePageText::MarkPagesChanged() const {
    if (m_pSong) m_pSong->SetPageTextsChanged(1);
}

void CEngravePageText::Touch(CUndoManager* undo) {
    PrepareModify(undo);
    MarkPagesChanged();
}

void CEngravePageText::Delete(CUndoManager* undo, int removeFromOwner) {
    PrepareModify(undo);
    m_pLinked = nullptr;
    // A text already taken out of its list is not found, and the removal is skipped.
    if (m_pList)
        if (POSITION pos = m_pList->Find(this)) m_pList->RemoveAtUndoable(undo, pos);
    MarkPagesChanged();
    CEngrave::Delete(undo, removeFromOwner);
}

void CEngravePageText::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CPageText");
    m_pLinked = drawn;
}

// On page index 0 the side is ignored: with flags first 0, left 1, a left page 0 stays without the
// text while a later left page shows it.
bool CEngravePageText::IsShownOnPage(int pageIndex, bool leftPage) const {
    if (pageIndex == 0) return m_bFirstPage != 0;
    return (leftPage ? m_bLeftPages : m_bRightPages) != 0;
}

void CEngravePageText::SetText(CUndoManager* undo, const std::string& text) {
    Touch(undo);
    m_text = text;
}

void CEngravePageText::SetFont(CUndoManager* undo, LONG font) {
    Touch(undo);
    m_nFont = font;
}

void CEngravePageText::SetPosition(CUndoManager* undo, int fromTop, int fromLeft, int x, int y) {
    Touch(undo);
    m_bFromTop = fromTop;
    m_bFromLeft = fromLeft;
    m_x = x;
    m_y = y;
}

void CEngravePageText::SetPages(CUndoManager* undo, int first, int left, int right) {
    Touch(undo);
    m_bFirstPage = first;
    m_bLeftPages = left;
    m_bRightPages = right;
}

void CEngravePageText::SetAlignment(CUndoManager* undo, int alignment) {
    Touch(undo);
    m_nAlignment = alignment;
}

void CEngravePageText::SetExtraOptions(CUndoManager* undo, int first, int second) {
    Touch(undo);
    m_options[0] = first;
    m_options[1] = second;
}

void CEngravePageText::SetThirdExtraOption(CUndoManager* undo, int third) {
    Touch(undo);
    m_options[2] = third;
}

// The cast relies on the snapshot coming from CreateSnapshot. A new undoable field needs a member
// there and a visit in VisitSnapshotFields.
void CEngravePageText::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngravePageTextUndoSnapshot&>(*snapshot));
}

}  // namespace KE
