/*
 * Shows a song's chord chart as editable rich text and lets the user restyle, save and print it.
 * OpenChordChart gathers the chart lines, closes the chart already open for the same score view
 * and puts the new one in the main frame or in a window of its own. Menu actions and the keys
 * caught by eventFilter lead to the same methods. Chart lines are separated by U+2028 instead of
 * paragraph breaks, which the RTF and text writers translate.
 */
#include "app/dialogs/ChordChartView.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

#include <map>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/ShellView.h"
#include "app/shell/ToolBarMgr.h"
#include "app/view/CantrixView.h"
#include "platform/core/AtomicFile.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

// RTF escapes: the three special characters, and anything beyond ASCII as a
// signed 16-bit Unicode escape with "?" for readers that cannot show it.
void AppendRtfEscaped(std::string& out, const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == 0x2028) {
            // U+2028 is Qt's line separator, which the view puts between chart lines. The space
            // after the control word ends it and is not text.
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + std::to_string(int(std::int16_t(u))) + "?";
        }
    }
}

QFont ChartFont(int pointSize) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(pointSize);
    return font;
}

// The format of the selection's first character (of the character before
// the cursor when nothing is selected).
QTextCharFormat SelectionFormat(const QTextCursor& cursor) {
    if (!cursor.hasSelection()) return cursor.charFormat();
    QTextCursor first(cursor.document());
    // charFormat() describes the character before the cursor, so the cursor stands one past the
    // first selected character.
    first.setPosition(cursor.selectionStart() + 1);
    return first.charFormat();
}

std::map<const CCantrixView*, QPointer<CChordChartView>>& ChartsOfViews() {
    // Remembers the chart last opened for each score view; a null view is a key too. The QPointer
    // turns null when its chart is deleted, so a closed chart is not mistaken for an open one.
    static std::map<const CCantrixView*, QPointer<CChordChartView>> charts;
    return charts;
}

}  // namespace

std::string CChordChartView::BuildChartText(const std::string& title, const std::vector<KE::SChordChartLine>& lines,
                                            int pointSize) {
    std::string text = "{\\rtf1\\ansi\\b \\fs36";
    AppendRtfEscaped(text, QString::fromStdString(title));
    // RTF counts font sizes in half points: a 10 point body gives \fs20, and the heading's \fs36
    // is 18 points.
    text += "\\line \\line \\fs" + std::to_string(pointSize * 2) + "\\b0";
    for (const KE::SChordChartLine& line : lines) {
        if (!line.chordLine.empty()) {
            AppendRtfEscaped(text, QString::fromStdString(line.chordLine));
            text += "\\line ";
        }
        if (!line.lyricLine.empty()) {
            AppendRtfEscaped(text, QString::fromStdString(line.lyricLine));
            text += "\\line ";
        }
    }
    return text;
}

// Sizes are in twips, 20 to the point. Growing adds 1 point below 12 points and 4 from there on:
// 200 becomes 220, 240 becomes 320. Shrinking takes 4 points above 13 and 1 below: 320 becomes
// 240, 260 becomes 240. At 7 points or less the size is returned unchanged, which ChangeFontSize
// takes as nothing to do.
int CChordChartView::StepFontSize(int twips, bool increase) {
    if (increase) return twips < 240 ? twips + 20 : twips + 80;
    if (twips <= 140) return twips;
    return twips <= 260 ? twips - 20 : twips - 80;
}

// Writes the text with bold and size for each run of equal format. Other styling, such as italics,
// colour or another font family, is not carried over; the text is declared as Courier New.
std::string CChordChartView::DocumentToRtf(const QTextDocument& document) {
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\n";
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            // Rounds to the nearest half point, so 10.5 points gives 21. A run without a point
            // size gives 0 and writes no \fs, leaving the previous size in effect.
            const int halfPoints = int(format.fontPointSize() * 2 + 0.5);
            out += format.fontWeight() >= QFont::Bold ? "\\b" : "\\b0";
            if (halfPoints > 0) out += "\\fs" + std::to_string(halfPoints);
            out += ' ';
            AppendRtfEscaped(out, fragment.text());
        }
        // The paragraph mark goes between blocks only, so the last one does not add an empty
        // paragraph.
        if (block.next().isValid()) out += "\\par\n";
    }
    out += "}\n";
    return out;
}

CChordChartView::CChordChartView(const QString& title, const std::vector<KE::SChordChartLine>& lines, int pointSize,
                                 QWidget* parent)
    : CShellView(parent), m_edit(new QTextEdit(this)), m_pointSize(pointSize), m_entries2(int(lines.size()) * 2) {
    // The chart deletes itself when closed; OpenChordChart's QPointer map relies on noticing that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ChordChart (%1)").arg(title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_edit);
    m_edit->setAcceptRichText(true);
    m_edit->setLineWrapMode(QTextEdit::NoWrap);
    // Keys go to the text edit, so the chart has to watch them there. The focus proxy below sends
    // setFocus() on the chart to the same widget.
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);

    QTextCursor cursor(m_edit->document());
    QTextCharFormat heading;
    // setFont() sets the weight along with the other font properties, so the bold weight has to be
    // applied after it.
    heading.setFont(ChartFont(18));
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(18);
    cursor.insertText(title, heading);
    cursor.insertText(QString(QChar::LineSeparator) + QChar::LineSeparator, heading);
    QTextCharFormat body;
    body.setFont(ChartFont(pointSize));
    body.setFontWeight(QFont::Normal);
    body.setFontPointSize(pointSize);
    for (const KE::SChordChartLine& line : lines) {
        for (const std::string* text : {&line.chordLine, &line.lyricLine}) {
            // An empty chord or lyric line is left out entirely and makes no blank row.
            if (text->empty()) continue;
            cursor.insertText(QString::fromStdString(*text) + QChar::LineSeparator, body);
        }
    }
    m_edit->moveCursor(QTextCursor::Start);

    // The keys are the chart's own (see eventFilter); the texts show them.
    QMenu* menu = m_menuBar->addMenu(QStringLiteral("&Chord Chart"));
    QAction* save = menu->addAction(QStringLiteral("&Save Chord Chart\tCtrl + S"), this, [this] { OnSave(); });
    save->setStatusTip(QStringLiteral("Save the chord chart as an RTF or text file (Ctrl+S)"));
    QAction* print = menu->addAction(QStringLiteral("&Print Chord Chart...\tCtrl + P"), this, [this] { OnPrint(); });
    print->setStatusTip(QStringLiteral("Print the currently displayed chord chart (Ctrl + P)"));
    QAction* bold = menu->addAction(QStringLiteral("&Bold\tCtrl+B"), this, [this] { ToggleBold(); });
    bold->setStatusTip(QStringLiteral("Bold (Ctrl+B)"));
    QAction* bigger = menu->addAction(QStringLiteral("&Increase font size\tNumpad+"), this,
                                      [this] { ChangeFontSize(true); });
    bigger->setStatusTip(QStringLiteral("Increase font size (Numpad+)"));
    QAction* smaller = menu->addAction(QStringLiteral("&Decrease font size\tNumpad-"), this,
                                       [this] { ChangeFontSize(false); });
    smaller->setStatusTip(QStringLiteral("Decrease font size (Numpad - )"));
    resize(640, 720);
}

bool CChordChartView::event(QEvent* e) {
    // The cast succeeds only when the chart sits inside the main frame; in a window of its own
    // there are no tool bars to switch.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::FocusIn)
        if (auto* frame = dynamic_cast<CCantrixMainFrame*>(window()); frame && frame->BarManager())
            frame->BarManager()->ShowBarsFor(EViewKind::ChordChart);
    return CShellView::event(e);
}

bool CChordChartView::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_edit || (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress))
        return CShellView::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    // Keypad keys carry an extra modifier. It is masked out here so that Ctrl with a keypad key
    // still counts as Ctrl alone; Ctrl+Shift combinations are passed on to the editor.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier) return false;
    std::function<void()> run;
    switch (key->key()) {
    case Qt::Key_S:
        run = [this] { OnSave(); };
        break;
    case Qt::Key_P:
        run = [this] { OnPrint(); };
        break;
    case Qt::Key_B:
        run = [this] { ToggleBold(); };
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Only the keypad's plus and minus change the size; the same characters on the main keys
        // go on to the editor.
        if (!(key->modifiers() & Qt::KeypadModifier)) return false;
        run = [this, up = key->key() == Qt::Key_Plus] { ChangeFontSize(up); };
        break;
    default:
        return false;
    }
    // Taken ahead of the main window's shortcuts, then run on the key press.
    e->accept();
    if (e->type() == QEvent::KeyPress) run();
    return true;
}

void CChordChartView::ToggleBold() {
    QTextCharFormat format;
    // The first selected character decides for the whole selection: if it is bold, everything
    // becomes normal, otherwise everything becomes bold.
    const bool isBold = SelectionFormat(m_edit->textCursor()).fontWeight() >= QFont::Bold;
    format.setFontWeight(isBold ? QFont::Normal : QFont::Bold);
    m_edit->textCursor().mergeCharFormat(format);
    // textCursor() returns a copy, so with nothing selected the merge above does not reach the
    // editor. This call makes the next typed text follow the new format.
    m_edit->mergeCurrentCharFormat(format);
}

void CChordChartView::ChangeFontSize(bool increase) {
    const QTextCharFormat current = SelectionFormat(m_edit->textCursor());
    // Converts points to whole twips for StepFontSize: 10.5 points is 210, which grows to 230 and
    // goes back as 11.5 points. The whole selection takes the size computed from its first
    // character.
    const int twips = int(current.fontPointSize() * 20 + 0.5);
    const int next = StepFontSize(twips, increase);
    if (next == twips) return;
    QTextCharFormat format;
    format.setFontPointSize(next / 20.0);
    QTextCursor cursor = m_edit->textCursor();
    cursor.mergeCharFormat(format);
    m_edit->mergeCurrentCharFormat(format);
}

// Writes the document as RTF or as UTF-8 text with ordinary newlines, depending on the file name.
// On failure it returns false with the reason in `error`; on success `error` is left as it was.
bool CChordChartView::SaveTo(const QString& path, QString& error) {
    const bool rich = QFileInfo(path).suffix() == QLatin1String("rtf");
    const QByteArray bytes = rich ? QByteArray::fromStdString(DocumentToRtf(*m_edit->document()))
                                  : m_edit->document()->toPlainText().replace(QChar::LineSeparator, '\n').toUtf8();
    std::string reason;
    if (!CAtomicFile::Write(QFile::encodeName(path).toStdString(), bytes.constData(), std::size_t(bytes.size()),
                            &reason)) {
        error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

void CChordChartView::OnSave() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Chord Chart"), windowTitle(),
        QStringLiteral("Rich Text Files (*.rtf *.RTF);;Text Files (*.txt *.TXT);;All Files (*)"));
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty()) return;
    QString error;
    if (!SaveTo(path, error))
        CPromptService::Current().Ask(QStringLiteral("Cannot save %1:\n%2").arg(path, error), EPromptButtons::Ok,
                                      EPromptIcon::Error, this);
}

void CChordChartView::PrintTo(QPrinter& printer) {
    // Half an inch of margin on every side, as the chart always had.
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    m_edit->document()->print(&printer);
}

void CChordChartView::OnPrint() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The dialog puts the user's choices into `printer`, so printing has to wait until it is
    // accepted. PrintTo then sets the margins over whatever the dialog chose.
    if (dialog.exec() != QDialog::Accepted) return;
    PrintTo(printer);
}

CChordChartView* OpenChordChart(CCantrixView* view, KE::CSong* song, const KE::CTrack* lyricTrack, int pointSize) {
    // Without a song nothing happens, and a chart already open stays open.
    if (!song) return nullptr;
    std::vector<KE::SChordChartLine> lines;
    // With a lyric track the chart pairs chords with its words; without one it is a slash chart.
    if (lyricTrack)
        KE::CChordChartBuilder::BuildChordChartText(*song, lyricTrack, lines);
    else
        KE::CChordChartBuilder::BuildChordSlashChart(*song, lines);
    auto& charts = ChartsOfViews();
    // `old` refers to the map's own entry, so it must not be used as the old chart once the new
    // one is stored below.
    if (QPointer<CChordChartView>& old = charts[view]; old) {
        // The chart's child window goes with it.
        if (auto* child = qobject_cast<QMdiSubWindow*>(old->parentWidget()))
            child->close();
        else
            old->close();
    }
    auto* chart = new CChordChartView(QString::fromStdString(song->GetTitle()), lines, pointSize);
    charts[view] = chart;
    // The frame that holds the score view holds its chart too.
    CMainFrame* frame = view ? dynamic_cast<CMainFrame*>(view->window()) : nullptr;
    // Falls back to the application's main window when there is no view or its window is not a
    // main frame.
    if (!frame)
        if (CQVApp* app = GetQVApp()) frame = dynamic_cast<CMainFrame*>(app->GetMainWindow());
    if (frame && frame->MdiArea()) {
        if (CChildFrame* child = frame->AddChild(chart)) child->resize(chart->size());
        chart->setFocus();
        return chart;
    }
    // With no MDI area available the chart becomes a top-level window. The flag is set before
    // show(), because changing window flags hides a widget.
    chart->setWindowFlag(Qt::Window);
    chart->show();
    chart->activateWindow();
    return chart;
}

}  // namespace CX
