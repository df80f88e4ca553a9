/*
 * Shows an engraved text on a page: it expands field tags, measures and aligns the lines within
 * the page's margins, draws them, and writes edits back to the engraved text. One engraved text
 * can have a drawn text on several pages, and RebuildPageTexts discards and remakes these for a
 * page. Setters therefore change the engraved text through the undo manager and then tell the song
 * that its page texts changed. GetBounds is the common source of placement for drawing, the text
 * origin and the switch to a free position. Handles pair a page index with the engraved text, so
 * they still work after a rebuild.
 */
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/SymbolFinders.h"

#include <algorithm>
#include <vector>

#include <QDate>
#include <QLocale>
#include <QTime>

#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/EngravePageTextLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CPageText, COndrelLinkedToEngrave)

namespace {

// GetFieldTag numbers the first six entries from 1, so their order matters: 1 is <page> and 6 is
// <time>. The last two have no number but are expanded like the others. Each tag ends in ">", so
// none is the beginning of another and the search order cannot change a match.
const char* const kFieldTags[] = {"<page>", "<songtitle>", "<filename>", "<partname>",
                                  "<date>", "<time>",      "<tempo>",    "<key>"};

// Null if the object is in no score or the score's song is not a CSong; callers must test for it.
CSong* SongOf(const COndrel* object) {
    CScore* score = object->FindScore();
    return score ? dynamic_cast<CSong*>(score->GetSongOfScore()) : nullptr;
}

}  // namespace

CPageText::CPageText(CPage* page, CEngravePageTextLink* engraved) : m_page(page) {
    LinkEngrave(engraved);
    if (GetEngrave() != engraved) KE_INTERNAL_ERROR();
    if (!m_page) KE_INTERNAL_ERROR();
    m_page->AddPageText(this);
}

CPageText::~CPageText() {
    if (m_engraved) UnlinkEngrave(false);
}

// ---- fields ----

std::string CPageText::GetFieldTag(LONG number) { return number >= 1 && number <= 6 ? kFieldTags[number - 1] : ""; }

// Values are worked out anew on each call, so date and time follow the clock and the system's
// locale, and the text's measured width can change with them. Missing sources give an empty
// string, except that the page number falls back to 1.
std::string CPageText::FieldValue(const std::string& tag) const {
    CSong* song = SongOf(this);
    CStaffArrangement* part = GetStaffArrangement();
    if (tag == "<page>") return std::to_string(m_page ? m_page->GetDisplayedPageNumber() : 1);
    if (tag == "<songtitle>") return song ? song->GetTitle() : std::string();
    if (tag == "<filename>") {
        std::string name = song ? song->GetFileName(1) : std::string();
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    }
    if (tag == "<partname>") return part ? part->GetName() : std::string();
    if (tag == "<date>") return QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat).toStdString();
    if (tag == "<time>") return QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat).toStdString();
    if (tag == "<tempo>") {
        CConductor* conductor = song ? song->GetConductor() : nullptr;
        // The mark is built from the meter of measure 0, so there must be at least one measure.
        if (!conductor || conductor->GetMeasureCount() == 0) return std::string();
        return conductor->GetMeter(0).FormatTempoMark(conductor->GetTempoAtTick(0, 0, nullptr, nullptr));
    }
    if (tag == "<key>") {
        if (!song) return std::string();
        const SImportKey& key = song->GetImportKey();
        return CKeySigDef(key.count, key.kind).GetTonicName(key.major != 0);
    }
    return std::string();
}

// Returns what positions first to last, both included, show. A whole tag is one position, and so
// is each other byte. In "p <page>" on page 12 the tag is position 2, so the range 2 to 2 gives
// "12". Field values are not searched for tags, so a song title that contains "<page>" appears as
// written.
std::string CPageText::ExpandFields(LONG first, LONG last) const {
    const std::string raw = GetTextPtr();
    std::string out;
    LONG position = 0;
    for (size_t i = 0; i < raw.size() && position <= last; ++position) {
        std::string piece;
        if (raw[i] == '<') {
            bool known = false;
            for (const char* tag : kFieldTags) {
                if (raw.compare(i, std::char_traits<char>::length(tag), tag) != 0) continue;
                piece = FieldValue(tag);
                i += std::char_traits<char>::length(tag);
                known = true;
                break;
            }
            // A "<" that starts no field takes its position and shows nothing.
            if (!known) ++i;
        } else {
            piece = raw.substr(i, 1);
            ++i;
        }
        if (position >= first) out += piece;
    }
    return out;
}

// Must step through the text just as ExpandFields does, or ranges based on this count would miss
// their characters. "<key>x" has six characters but two positions.
LONG CPageText::CountPositions() const {
    const std::string raw = GetTextPtr();
    LONG count = 0;
    for (size_t i = 0; i < raw.size(); ++count) {
        size_t length = 1;
        for (const char* tag : kFieldTags)
            if (raw.compare(i, std::char_traits<char>::length(tag), tag) == 0)
                length = std::char_traits<char>::length(tag);
        i += length;
    }
    return count;
}

// ---- placement ----

bool CPageText::IsFromTop() const { return !m_engraved || m_engraved->IsFromTop(); }

LONG CPageText::GetPageAlignment() const {
    const LONG a = m_engraved ? m_engraved->GetAlignment() : kPageTextFree;
    // A stored value outside the known range counts as free, so GetBounds then places the text by
    // its offsets.
    return a >= kPageTextLeft && a <= kPageTextFree ? a : kPageTextFree;
}

void CPageText::SetAlignment(LONG alignment) {
    if (m_engraved) m_engraved->SetAlignment(GetSongUndoManager(), alignment);
    if (CScoreSong* song = GetSong()) song->SetPageTextsChanged();
}

std::array<LONG, 3> CPageText::GetPageOptions() const {
    return m_engraved ? m_engraved->GetPageOptions() : std::array<LONG, 3>{1, 1, 1};
}

void CPageText::SetPageOptions(const std::array<LONG, 3>& options) {
    if (!m_engraved) return;
    CScore* score = FindScore();
    LONG state = 0;
    if (score)
        if (COndrelPtr* entry = score->FindSelectedPtr(this)) state = entry->m_selected;
    m_engraved->SetPageOptions(GetSongUndoManager(), options);
    if (CScoreSong* song = GetSong()) song->SetPageTextsChanged();
    // The text stays selected across the rebuild that follows.
    if (score && state) {
        // The handle names the page and the engraved text, so it can find the new drawn text once
        // this one has been replaced.
        CPageTextPtr handle(this);
        score->SelectPtr(&handle, state);
    }
}

CRect CPageText::MarginRect() const { return m_page ? m_page->GetContentRect() : CRect(); }

// Turns an aligned text into a free one without moving it. The bounds must be read first, while
// the old alignment still decides x. A text 200 wide, centred in margins 1000 wide, has its left
// edge at 400, and 400 becomes its offset from the left margin. The dc must be one GetBounds can
// measure with, as empty bounds would store the margin's corner.
void CPageText::MakeFreePosition(COndrelDC* dc) {
    if (!m_engraved) return;
    CRect before;
    GetBounds(before, dc, 0, false);
    m_engraved->SetPosition(GetSongUndoManager(), true, true, before.left, before.top);
    m_engraved->SetAlignment(GetSongUndoManager(), kPageTextFree);
    if (CScoreSong* song = GetSong()) song->SetPageTextsChanged();
}

// ---- CMIText ----

std::string CPageText::GetTextPtr() const { return m_engraved ? m_engraved->GetText() : std::string(); }

void CPageText::SetText(const std::string& text) {
    if (m_engraved) m_engraved->SetText(GetSongUndoManager(), text);
    if (CScoreSong* song = GetSong()) song->SetPageTextsChanged();
}

void CPageText::SetFontIndex(LONG index) {
    if (m_engraved) m_engraved->SetFontIndex(GetSongUndoManager(), index);
    if (CScoreSong* song = GetSong()) song->SetPageTextsChanged();
}

LONG CPageText::GetFontIndex() const {
    return EffectiveSongFont(this, m_engraved ? m_engraved->GetFontIndex() : 0, GetFontPurpose());
}

// Right-aligned and free texts count as left-aligned here, because their bounds already stand in
// the right place.
LONG CPageText::GetAlignment() const { return GetPageAlignment() == kPageTextCentred ? kTextCentred : kTextLeft; }

CPoint CPageText::GetTextOrigin(COndrelDC* dc) const {
    CRect r;
    GetBounds(r, dc, 0, false);
    // The bounds are relative to the page, so its absolute origin is added.
    return CPoint(r.left, r.top) + (m_page ? m_page->GetAbsoluteOrigin() : CPoint());
}

// ---- COndrel ----

COndrelPtr* CPageText::CreatePtr() { return new CPageTextPtr(this); }

COndrel* CPageText::GetParent() const { return m_page; }

void CPageText::GetBounds(CRect& bounds, COndrelDC* odc, LONG, bool) const {
    bounds = CRect();
    const LONG font = GetGlobalFont();
    CScrivelDC* dc = FindScrivelDC(odc);
    // Without a font or a usable dc the bounds stay empty.
    if (font < 0 || !dc) return;
    LONG width = 0, height = 0;
    // The widest line gives the width and the sum of the line heights gives the height. DrawSelf
    // measures in the same way, and the two must agree for the text to fill its bounds.
    for (const std::string& line : SplitLines(GetDisplayText())) {
        const CRect r = dc->MeasureSymbolText(line, 0, 0, font, dc->GetFontSize(), 0);
        width = std::max(width, r.Width());
        height += r.Height();
    }
    const CRect margin = MarginRect();
    const LONG marginWidth = margin.Width();
    LONG x = 0;
    // With margins 1000 wide and a text 200 wide, right alignment gives 800 and centring 400. The
    // stored x offset counts only for a free text.
    switch (GetPageAlignment()) {
    case kPageTextLeft:
        x = 0;
        break;
    case kPageTextRight:
        x = marginWidth - width;
        break;
    case kPageTextCentred:
        x = (marginWidth - width) / 2;
        break;
    default:
        // Measured from the right, the offset still leads to the text's left edge: -300 in margins
        // 1000 wide gives 700.
        x = m_engraved && !m_engraved->IsFromLeft() ? marginWidth + m_engraved->GetOffsetX()
                                                    : (m_engraved ? m_engraved->GetOffsetX() : 0);
    }
    // The vertical offset applies to every alignment. From the bottom it is normally negative, and
    // it leads to the top edge of the text.
    const LONG yOffset = m_engraved ? m_engraved->GetOffsetY() : 0;
    const LONG y = IsFromTop() ? yOffset : margin.Height() + yOffset;
    // Relative to the margin origin, which is the page's own origin.
    bounds = CRect(x, y, x + width, y + height);
}

// Moves the text's top left corner and anchors it again to the nearer page sides. A sideways move
// shows only on a free text, because GetBounds ignores the x offset otherwise. The flag is 1 once
// a position has been stored and 0 if the text has no link or no score.
void CPageText::MoveBy(LONG dx, LONG dy, COndrelDC*, LONG& outFlag, DWORD) {
    outFlag = 0;
    CScore* score = FindScore();
    if (!m_engraved || !score) return;
    const CRect margin = MarginRect();
    const bool fromLeft = m_engraved->IsFromLeft(), fromTop = m_engraved->IsFromTop();
    // Converts the offset to page coordinates, so that the clamp and the choice of side work on
    // the real place. On a page 1000 wide with margins from 100 to 900, an offset of 300 from the
    // left moved by 250 gives 650. That is in the right half, so it is stored as 650 - 900 = -250
    // from the right.
    LONG x = (fromLeft ? margin.left : margin.right) + m_engraved->GetOffsetX() + dx;
    LONG y = (fromTop ? margin.top : margin.bottom) + m_engraved->GetOffsetY() + dy;
    x = std::clamp<LONG>(x, 0, score->GetPageWidth());
    y = std::clamp<LONG>(y, 0, score->GetPageHeight());
    const bool left = x < score->GetPageWidth() / 2;
    const bool top = y < score->GetPageHeight() / 2;
    m_engraved->SetPosition(GetSongUndoManager(), top, left, x - (left ? margin.left : margin.right),
                            y - (top ? margin.top : margin.bottom));
    if (CScoreSong* song = GetSong()) song->SetPageTextsChanged();
    outFlag = 1;
}

void CPageText::SetEngrave(CEngraveLink* engrave) {
    auto* text = dynamic_cast<CEngravePageTextLink*>(engrave);
    if (engrave && !text) KE_INTERNAL_ERROR();
    m_engraved = text;
}

CEngraveLink* CPageText::GetEngrave() const { return m_engraved; }

void CPageText::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    // Without detach the page's list still names this text, so the caller has to deal with that
    // entry itself.
    if (detach) {
        if (!m_page) KE_INTERNAL_ERROR();
        m_page->RemovePageText(this);
    }
    delete this;
}

void CPageText::OnRemoved() {
    COndrel::OnRemoved();
    // Kept in a local variable because the link is undone below, before the engraved text is
    // deleted.
    CEngravePageTextLink* engraved = m_engraved;
    CScore* score = FindScore();
    if (!engraved || !score) return;
    // Every page's text of the same engraved text goes with it.
    for (LONG i = 0; i < score->GetPageCount(); ++i) {
        auto* page = dynamic_cast<CPage*>(score->GetPage(i));
        if (!page) continue;
        // Loops over a copy, since DeleteHierarchy takes each deleted text out of the page's own
        // list.
        for (COndrel* o : std::vector<COndrel*>(page->GetPageTexts())) {
            auto* text = dynamic_cast<CPageText*>(o);
            if (!text || text->m_engraved != engraved || text == this) continue;
            text->DeleteHierarchy(true, true, 0, 0);
        }
    }
    if (CScoreSong* song = score->GetSongOfScore()) song->SetPageTextsChanged();
    // Unlinking comes first, so that this object no longer refers to the engraved text when that
    // is deleted.
    UnlinkEngrave(false);
    // The drawn text itself goes with the caller's deletion of its hierarchy.
    engraved->DeleteFromSong(score->GetSongOfScore() ? score->GetSongOfScore()->GetEnabledUndoManager() : nullptr,
                             true);
}

void CPageText::DrawSelf(COndrelDC* odc) {
    if (HasFlags(kOndrelNotWalked) || GetDisplayText().empty()) return;
    const LONG font = GetGlobalFont();
    if (font < 0) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    CRect bounds;
    GetBounds(bounds, odc, 0, false);
    const DWORD state = m_state;
    const std::vector<std::string> lines = SplitLines(GetDisplayText());
    LONG y = bounds.top;
    bool first = true;
    for (const std::string& line : lines) {
        const CRect r = dc.MeasureSymbolText(line, 0, 0, font, dc.GetFontSize(), 0);
        // The line was measured at y 0, so r.top tells how far its box starts from the drawing
        // position. Subtracting it puts the top of the first line on the bounds. With bounds.top
        // at 500 and a line measured from -30 to 10, it is drawn at 530 and the next line at 570.
        if (first) y -= r.top;
        LONG x = bounds.left;
        // Each line is centred in the width of the widest one; the bounds themselves are already
        // centred in the margins.
        if (GetPageAlignment() == kPageTextCentred) x += (bounds.Width() - r.Width()) / 2;
        dc.DrawSymbolText(line, x, y, font, dc.GetFontSize(), 0, &state);
        y += r.Height();
        first = false;
    }
    if (HasFlags(kOndrelSelected) && !dc.IsPrinting()) {
        CPoint at;
        DWORD word = 0;
        GetHandlePos(odc, 0, at, word);
        DrawHandle(odc, at.x, at.y, true, false);
    }
}

// ---- making and rebuilding ----

void CPageText::RebuildPageTexts(CPage& page, bool pageView, CLayoutDC*) {
    // The old texts go before any check, so a page that is not in page view ends up without page
    // texts.
    page.DeletePageTexts();
    CScore* score = page.FindScore();
    auto* song = score ? dynamic_cast<CSong*>(score->GetSongOfScore()) : nullptr;
    CEngraveServices* services = CEngraveServices::Get();
    if (!pageView || !song || !services) return;
    for (CEngravePageTextLink* engraved : services->GetPageTexts(song)) {
        // The constructor adds the new text to the page, so the pointer need not be kept here.
        if (page.AppliesTo(*engraved)) new CPageText(&page, engraved);
    }
}

// Makes the engraved text first and then its drawn twin on this page, which it selects if allowed.
// Null means there was no CSong or no engraved text was made. The returned pointer is good only
// until the page's texts are next rebuilt.
CPageText* CPageText::AddPageText(CPage& page, bool fromTop, bool fromLeft, LONG x, LONG y) {
    CScore* score = page.FindScore();
    CScoreSong* scoreSong = score ? score->GetSongOfScore() : nullptr;
    auto* song = dynamic_cast<CSong*>(scoreSong);
    if (!song) return nullptr;
    CEngravePageTextLink* engraved = CEngraveServices::Require().AddPageText(scoreSong->GetEnabledUndoManager(), song,
                                                                             fromTop, fromLeft, x, y);
    if (!engraved) return nullptr;
    auto* text = new CPageText(&page, engraved);
    score->SelectObjectIfAllowed(text);
    scoreSong->SetPageTextsChanged();
    return text;
}

// ---- handle ----

CPageTextPtr::CPageTextPtr(CPageText* text)
    : COndrelPtr(text),
      m_page(text->GetPage() ? text->GetPage()->GetPageIndex() : 0),
      m_engraved(text->GetEngravedPageText()) {}

// Needs no drawn text, so a handle can be made before the text exists on that page.
CPageTextPtr::CPageTextPtr(CScore* score, LONG page, CEngravePageTextLink* engraved)
    : COndrelPtr(score), m_page(page), m_engraved(engraved) {}

const CRuntimeClass* CPageTextPtr::GetTargetClass() const { return RUNTIME_CLASS(CPageText); }

bool CPageTextPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CPageTextPtr*>(&other);
    // The page is part of the identity: the same engraved text on two pages has two different
    // handles.
    return o && o->m_page == m_page && o->m_engraved == m_engraved;
}

COndrel* CPageTextPtr::LookUp() const {
    CScore* score = GetScore();
    // Searches the score on every call, which is how a handle reaches the text made by the latest
    // rebuild.
    return score ? FindPageText(*score, m_page, m_engraved) : nullptr;
}

}  // namespace KE
