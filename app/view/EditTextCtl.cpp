/*
 * Edits the text of one score object in place, in a frameless text control laid over the score
 * view. BeginTextEdit opens an undo transaction or joins the open one, loads the object's text and
 * places the control; CommitEdit stores, erases or leaves the text and closes the edit, and
 * m_active is set between the two. Typing, format changes and paints of the view lead to
 * UpdateLayout, which itself commits when the object is no longer on the current page. The m_tool
 * callbacks are optional and are tested before use: through them a tool can refuse an edit, take
 * over keys and learn that the edit ended.
 */
#include "app/view/EditTextCtl.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <exception>

#include "app/view/QVView.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/MIText.h"
#include "scrivel/symbols/TextCell.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

const char* const kEditorName = "inPlaceTextEditor";

// "la\r\n\r\n" becomes "la". A text made only of breaks becomes empty, which CommitEdit treats as
// erased.
QString stripTrailingBreaks(QString text) {
    while (!text.isEmpty() && (text.back() == u'\r' || text.back() == u'\n')) text.chop(1);
    return text;
}

}  // namespace

CEditTextCtl::CEditTextCtl(CQVView& view) : QTextEdit(&view), m_view(view) {
    setObjectName(QLatin1String(kEditorName));
    setFrameStyle(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(false);
    document()->setDocumentMargin(1);
    viewport()->setCursor(Qt::ArrowCursor);
    hide();
    view.installEventFilter(this);
}

CEditTextCtl::~CEditTextCtl() { m_view.removeEventFilter(this); }

// Looks at direct children only, so an editor deeper in the widget tree is not taken for this
// view's own.
CEditTextCtl* CEditTextCtl::Find(CQVView& view) {
    return view.findChild<CEditTextCtl*>(QLatin1String(kEditorName), Qt::FindDirectChildrenOnly);
}

// Creates the editor on first use and finds it by name afterwards; as a child of the view it is
// deleted with it.
CEditTextCtl& CEditTextCtl::For(CQVView& view) {
    if (CEditTextCtl* editor = Find(view)) return *editor;
    return *new CEditTextCtl(view);
}

// The division comes before the factor 20, so the size drops to whole points first: 125 at 100%
// gives 12, then 240 - 10 = 230 twips, or 11.5 points. Very small sizes give -10, so callers clamp
// the result to at least one point.
int CEditTextCtl::TwipsFor(int tenthsOfPoint, int zoomPercent) { return tenthsOfPoint * zoomPercent / 1000 * 20 - 10; }

int CEditTextCtl::LineCount(const QString& text) { return 1 + int(text.count(u'\n')); }

int CEditTextCtl::LineOfPosition(const QString& text, int position) {
    if (position >= text.size()) return LineCount(text) - 1;
    return int(text.left(position).count(u'\n'));
}

int CEditTextCtl::LineStart(const QString& text, int line) {
    int position = 0;
    for (int i = 0; i < line; ++i) {
        const int next = int(text.indexOf(u'\n', position));
        if (next < 0) return int(text.size());
        position = next + 1;
    }
    return position;
}

int CEditTextCtl::LineLength(const QString& text, int line) {
    const int start = LineStart(text, line);
    const int end = int(text.indexOf(u'\n', start));
    return (end < 0 ? int(text.size()) : end) - start;
}

// The handle is resolved on each call, so the result can be null once the object is gone; callers
// test for it. The plain pointer serves only when the object gave no handle.
KE::COndrel* CEditTextCtl::GetEditedObject() const {
    if (m_handle) return m_handle->Resolve(false);
    return m_object;
}

KE::CMIText* CEditTextCtl::EditedText() const {
    KE::COndrel* object = GetEditedObject();
    return object ? object->GetText() : nullptr;
}

QString CEditTextCtl::GetText() const { return toPlainText(); }

// The control separates lines with a single \n. Putting the stored break style back lets
// CommitEdit compare with the original without seeing a change in every break.
QString CEditTextCtl::StoredText() const {
    QString text = toPlainText();
    if (m_lineEnd != QStringLiteral("\n")) text.replace(u'\n', m_lineEnd);
    return text;
}

bool CEditTextCtl::BeginTextEdit(KE::COndrel* object, bool reopen, QColor colour, int frameWidth, int line) {
    if (!object || !object->GetText()) return false;
    if (m_active) {
        // A second edit commits the first; the object is found again after it.
        std::unique_ptr<KE::COndrelPtr> again(object->CreatePtr());
        CommitEdit(true);
        if (again) object = again->Resolve(false);
        if (!object || !object->GetText()) return false;
    }
    // Asked after the earlier edit was committed, so a refusal here still leaves that one closed.
    if (m_tool.isTextTool && !m_tool.isTextTool()) return false;
    KE::CScore* score = m_view.GetScore();
    KE::CSong* song = m_view.GetSong();
    if (!score || !song) return false;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    // A tool adding the object keeps its edit open: the text joins it.
    const bool joined = undo && undo->IsTransactionOpen();
    if (!joined) {
        bool opened = false;
        if (reopen && undo && undo->GetLastCompletedTransaction())
            opened = score->ReopenEdit(undo->GetLastCompletedTransaction()) != 0;
        if (!opened && !m_view.BeginEdit(QStringLiteral("Edit ") + QString::fromStdString(object->GetTypeName())))
            return false;
    }
    // The flag stays off while the edit is open, and CommitEdit turns it on again. UpdateLayout
    // raises it briefly to read the bounds.
    object->SetFlags(kHighlightFlag, 0);
    m_active = true;
    score->ClearSelection(false);
    score->SelectObject(object, 1);
    m_handle.reset(object->CreatePtr());
    m_object = m_handle ? nullptr : object;

    KE::CMIText* text = object->GetText();
    const LONG alignment = text->GetAlignment();
    // Lyrics count as centred whatever their alignment says. UpdateLayout then widens the box to
    // both sides instead of to the right only.
    m_centred = object->IsKindOf(&KE::CLyric::classCLyric) ||
                (alignment != KE::kTextLeft && alignment != KE::kTextRight);
    const Qt::Alignment paragraph = m_centred ? Qt::AlignHCenter
                                              : (alignment == KE::kTextRight ? Qt::AlignRight : Qt::AlignLeft);
    const QString stored = QString::fromStdString(text->GetTextPtr());
    // A text without any break also gets \r\n, so lines added to it are stored that way; \n is
    // used only where the text already has it alone.
    m_lineEnd = stored.contains(QStringLiteral("\r\n")) || !stored.contains(u'\n') ? QStringLiteral("\r\n")
                                                                                   : QStringLiteral("\n");
    m_frameWidth = frameWidth != 0 ? std::max(1, int(frameWidth * m_view.DevicePerLogical())) : 1;
    m_colour = colour;

    const KE::CFontDescription font = text->GetFontDescription();
    QFont qfont(QString::fromStdString(font.m_face.empty() ? std::string("Times New Roman") : font.m_face));
    // A missing size counts as 120 tenths, that is 12 points.
    const int twips = TwipsFor(font.m_size > 0 ? int(font.m_size) : 120, m_view.ZoomPercent());
    qfont.setPointSizeF(std::max(1.0, twips / 20.0));
    qfont.setBold(font.m_weight >= 600);
    qfont.setItalic(font.m_italic != 0);
    setFont(qfont);
    QTextCharFormat format;
    format.setFont(qfont);
    format.setForeground(colour);
    setCurrentCharFormat(format);

    QString shown = stored;
    // The pair must go first: replacing single \r before it would turn each \r\n into two breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const int lines = LineCount(shown);
    if (lines < line + 1) shown += QString(QStringLiteral("\n")).repeated(line - lines + 1);
    setPlainText(shown);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setAlignment(paragraph);
    all.mergeBlockFormat(block);
    all.mergeCharFormat(format);

    // The width at the start of the edit, against which UpdateLayout centres the growing text.
    m_referenceSize = MeasureText(stored + QStringLiteral("-"));
    // A first guess from the object's origin, replaced below by its measured bounds when a device
    // context is available.
    const QRect bounds = m_view.PageToDevice(QRect(object->GetAbsoluteOrigin().x, object->GetAbsoluteOrigin().y, 1, 1));
    m_origin = bounds.topLeft();
    if (auto dc = m_view.ClientContextForRegion()) {
        const CRect r = object->GetAbsoluteBounds(dc.get());
        m_origin = m_view.PageToDevice(QRect(int(r.left), int(r.top), 1, 1)).topLeft();
    }

    QTextCursor caret(document()->findBlockByNumber(std::max(0, line)));
    caret.movePosition(QTextCursor::EndOfBlock);
    setTextCursor(caret);
    m_formatChanged = false;
    UpdateLayout(true);
    show();
    raise();
    setFocus();
    m_view.update();
    return true;
}

// Returns the widest line's width and the sum of line heights. Empty lines count in full, so
// "a\n\nb" is three lines high.
QSize CEditTextCtl::MeasureText(const QString& text) const {
    const QFontMetrics metrics(font());
    int width = 0, height = 0;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& piece : lines.split(u'\n')) {
        if (piece.isEmpty()) {
            height += metrics.height();
            continue;
        }
        const QRect extent = metrics.boundingRect(piece);
        height += metrics.height();
        width = std::max(width, extent.width());
    }
    return {width, height};
}

// With reposition the object's page and place are read again, and the edit may be committed here.
// Without it only the box's size and centring are refreshed. Callers must not count on the edit
// still being open after a false result.
bool CEditTextCtl::UpdateLayout(bool reposition) {
    KE::COndrel* object = GetEditedObject();
    if (!object) return false;
    if (reposition) {
        KE::CScorePage* page = object->FindPage();
        if (!page || page != m_view.GetCurrentPage()) {
            CommitEdit(true);
            m_view.update();
            return false;
        }
        if (auto dc = m_view.ClientContextForRegion()) {
            object->SetFlags(kHighlightFlag, 1);
            const CRect r = object->GetAbsoluteBounds(dc.get());
            object->SetFlags(kHighlightFlag, 0);
            m_origin = m_view.PageToDevice(QRect(int(r.left), int(r.top), 1, 1)).topLeft();
        }
    }
    // The extra characters leave room for the next letter and the caret before the box is resized.
    const QSize measured = MeasureText(toPlainText() + QStringLiteral("M|"));
    int x = m_origin.x();
    // With a reference width of 100 and a measured width of 140, the left edge moves 20 to the
    // left, which keeps the middle in place.
    if (m_centred) x += (m_referenceSize.width() - measured.width()) / 2;
    setGeometry(x - m_frameWidth - 2, m_origin.y() - m_frameWidth, measured.width() + 12,
                measured.height() + 2 * m_frameWidth + 2 * int(document()->documentMargin()));
    return true;
}

// The text is still stored, but m_viewClosing keeps CommitEdit from engraving or redrawing the
// view. CommitEdit returns early when no edit is open, so the references are dropped here as well.
void CEditTextCtl::CloseForView() {
    m_viewClosing = true;
    m_view.removeEventFilter(this);
    CommitEdit(false);
    m_handle.reset();
    m_object = nullptr;
}

// Returns true when the object was still there, even if its text had not changed. Each path
// through an active edit closes the transaction exactly once unless an exception interrupts it,
// and the control is hidden afterwards.
bool CEditTextCtl::CommitEdit(bool clearSelection) {
    if (!m_active) return false;
    // Cleared before anything else, so a call that comes back in while the view updates returns at
    // the test above.
    m_active = false;
    KE::COndrel* object = GetEditedObject();
    KE::CScore* score = m_view.GetScore();
    bool result = false;
    bool lyric = false;
    if (object && score && object->GetText()) {
        result = true;
        lyric = object->IsKindOf(&KE::CLyric::classCLyric);
        KE::CMIText* text = object->GetText();
        const QString edited = StoredText();
        const QString original = QString::fromStdString(text->GetTextPtr());
        const bool addMode = m_tool.isAddMode && m_tool.isAddMode();
        object->SetFlags(kHighlightFlag, 1);
        // Taken now because the object may be deleted below, while keep still needs the measure to
        // engrave from.
        const long measure = std::max(0L, long(object->GetMeasureIndex()));
        auto keep = [this, measure] {
            m_view.EndEdit(true);
            if (!m_viewClosing) m_view.EngraveAndLayout(measure, true);
        };
        // An empty original comes in here even when nothing was typed, so an object without text
        // is removed rather than left in the score. A format change alone also counts as an edit.
        if (edited != original || original.isEmpty() || m_formatChanged) {
            const QString kept = stripTrailingBreaks(edited);
            try {
                if (!kept.isEmpty()) {
                    text->SetText(kept.toStdString());
                    keep();
                } else if (original.isEmpty() && addMode) {
                    // The object was being added: no trace of it stays.
                    m_view.EndEdit(false);
                } else {
                    // Erased: the engraved source goes, or the next pass draws it again.
                    score->ClearSelection(false);
                    KE::CSong* song = m_view.GetSong();
                    if (KE::CEngraveLink* source = object->GetEngrave(); source && song)
                        source->DeleteFromSong(song->GetActiveUndoManager(), false);
                    else
                        score->DeleteDrawnObject(object);
                    keep();
                }
            } catch (const std::exception&) {
                m_view.EndEdit(false);
            }
        } else {
            m_view.EndEdit(false);
            if (clearSelection) score->ClearSelection(false);
        }
    } else {
        // The object or score is gone, but the transaction opened by BeginTextEdit must still be
        // closed.
        m_view.EndEdit(false);
    }
    hide();
    m_handle.reset();
    m_object = nullptr;
    // Lyrics are exempt from this last clearing; the erased and unchanged paths above have already
    // cleared theirs where needed.
    if (!lyric && clearSelection && score) score->ClearSelection(false);
    if (!m_viewClosing) m_view.InvalidateScore();
    m_formatChanged = false;
    // Called last, when the control is idle again, so the tool finds no edit open.
    if (m_tool.editingEnded) m_tool.editingEnded();
    return result;
}

// Replaces the whole text, not just the selection, and puts the caret at the end.
void CEditTextCtl::InsertText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(shown);
    moveCursor(QTextCursor::End);
    UpdateLayout(true);
}

// Moving the caret to the selection's start drops the selection, so the selected text stays and
// the new text goes in front of it.
void CEditTextCtl::InsertTextAtSelection(const QString& text) {
    QTextCursor caret = textCursor();
    caret.setPosition(caret.selectionStart());
    caret.insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    setTextCursor(caret);
    UpdateLayout(true);
}

void CEditTextCtl::SetLineText(int line, const QString& text) {
    QStringList lines = toPlainText().split(u'\n');
    while (lines.size() <= line) lines.append(QString());
    lines[line] = text;
    setPlainText(lines.join(u'\n'));
}

// Merges only the properties set in the format, into the whole text and into what is typed next.
// The changed mark makes CommitEdit keep the edit even if the text is the same.
void CEditTextCtl::SetCharFormat(const QTextCharFormat& format) {
    const QTextCursor kept = textCursor();
    mergeCurrentCharFormat(format);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    setTextCursor(kept);
    UpdateLayout(true);
    m_formatChanged = true;
}

void CEditTextCtl::SetBold(bool on) {
    QTextCharFormat format;
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    // MeasureText uses the widget's font, not the character format, so the font must change before
    // SetCharFormat lays the box out. The other setters below keep the same order.
    QFont f = font();
    f.setBold(on);
    setFont(f);
    SetCharFormat(format);
}

void CEditTextCtl::SetItalic(bool on) {
    QTextCharFormat format;
    format.setFontItalic(on);
    QFont f = font();
    f.setItalic(on);
    setFont(f);
    SetCharFormat(format);
}

void CEditTextCtl::SetFontSize(int tenthsOfPoint) {
    QTextCharFormat format;
    // Scaled by the view's zoom as on opening: 240 at 50% gives 12, then 230 twips, or 11.5
    // points.
    const double points = std::max(1.0, TwipsFor(tenthsOfPoint, m_view.ZoomPercent()) / 20.0);
    format.setFontPointSize(points);
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
    SetCharFormat(format);
}

void CEditTextCtl::SetFontFace(const QString& face) {
    QTextCharFormat format;
    format.setFontFamilies({face});
    QFont f = font();
    f.setFamily(face);
    setFont(f);
    SetCharFormat(format);
}

void CEditTextCtl::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool lyricTool = m_tool.isLyricTool && m_tool.isLyricTool();
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape keeps the text typed so far; it does not cancel the edit.
        CommitEdit(true);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Backtab is passed on as Tab, and the tool tells the direction by the Shift modifier.
        if (m_tool.keyDown) m_tool.keyDown(Qt::Key_Tab, event->modifiers());
        return;
    case Qt::Key_Space:
        // In lyrics a plain space acts as Tab; Shift+Space types a real space.
        if (lyricTool && !(event->modifiers() & Qt::ShiftModifier)) {
            if (m_tool.keyDown) m_tool.keyDown(Qt::Key_Tab, event->modifiers());
            return;
        }
        break;
    case Qt::Key_Minus:
        // Ctrl+minus splits a lyric syllable: the tool decides.
        if (ctrl && m_tool.keyDown && m_tool.keyDown(Qt::Key_Minus, event->modifiers())) return;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_M:
        if (ctrl) {
            // Committed first, so the tool acts on the score with the text already stored. Without
            // Ctrl these keys edit as usual.
            CommitEdit(true);
            if (m_tool.keyDown) m_tool.keyDown(event->key(), event->modifiers());
            return;
        }
        break;
    default:
        break;
    }
    QTextEdit::keyPressEvent(event);
    // Typing does not move the object, so its place need not be read again.
    UpdateLayout(false);
}

void CEditTextCtl::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (m_frameWidth < 1) return;
    QPainter painter(viewport());
    QPen pen(QColor(128, 128, 255));
    pen.setWidth(m_frameWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so the rectangle is drawn inwards by half the width to keep the
    // frame from being cut off at the edges.
    const int half = m_frameWidth / 2;
    painter.drawRect(viewport()->rect().adjusted(half, half, -half - 1, -half - 1));
}

// Follows the view when it repaints, for instance after scrolling or zooming. Paints that arrive
// while an update is queued add no second one, and the event itself is passed on.
bool CEditTextCtl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_view && event->type() == QEvent::Paint && m_active && !m_layoutPending) {
        // Not inside the view's paint: a commit repaints the view.
        m_layoutPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Reset before the update, so a paint caused by it can queue the next one. The
                // edit may have ended while this call waited, hence the test below.
                m_layoutPending = false;
                if (m_active) UpdateLayout(true);
            },
            Qt::QueuedConnection);
    }
    return QTextEdit::eventFilter(watched, event);
}

}  // namespace CX
