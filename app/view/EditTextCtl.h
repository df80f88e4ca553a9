#pragma once
// The in-place text editor: a frameless text box over the page in which the
// user types the text of a score object where it stands. It opens an edit on
// the score; its commit writes the text back as one undo step, or rolls the
// edit back when nothing changed.
#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace KE {
class CMIText;
class COndrel;
class COndrelPtr;
}  // namespace KE

namespace CX {

class CQVView;

class CEditTextCtl : public QTextEdit {
public:
    static constexpr int kControlId = 2003;
    static constexpr unsigned kHighlightFlag = 8;

    explicit CEditTextCtl(CQVView& view);
    ~CEditTextCtl() override;

    // The view's editor, null when it has none yet; For makes it.
    static CEditTextCtl* Find(CQVView& view);
    static CEditTextCtl& For(CQVView& view);

    // The edit tool's side: whether a text tool is active, and the end of editing.
    struct CToolLink {
        std::function<bool()> isTextTool;
        std::function<bool()> isLyricTool;
        std::function<bool()> isAddMode;
        std::function<void()> editingEnded;
        // Keys the tool takes (Tab, Ctrl+minus, arrows with Ctrl); true when handled.
        std::function<bool(int key, Qt::KeyboardModifiers modifiers)> keyDown;
    };
    CToolLink& Tool() { return m_tool; }

    // Opens the editor on the object's text; false (nothing opened) without a
    // text tool or without text. reopen: joins the score's last edit.
    bool BeginTextEdit(KE::COndrel* object, bool reopen, QColor colour, int frameWidth, int line);
    // True when an edited object was found and handled.
    bool CommitEdit(bool clearSelection);
    bool UpdateLayout(bool reposition);
    // The view is going: an open edit is written into the song (which may
    // outlive the view) and the handle let go while the song still lives.
    void CloseForView();
    bool IsActive() const { return m_active; }
    KE::COndrel* GetEditedObject() const;
    QString GetText() const;
    void InsertText(const QString& text);
    void InsertTextAtSelection(const QString& text);
    void SetLineText(int line, const QString& text);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetFontSize(int tenthsOfPoint);
    void SetFontFace(const QString& face);
    bool FormatChanged() const { return m_formatChanged; }
    int FrameWidth() const { return m_frameWidth; }

    // The font size in twips for tenths of a point at the view's zoom (integer arithmetic).
    static int TwipsFor(int tenthsOfPoint, int zoomPercent);
    // Line helpers over "\r"-separated lines.
    static int LineCount(const QString& text);
    static int LineOfPosition(const QString& text, int position);
    static int LineStart(const QString& text, int line);
    static int LineLength(const QString& text, int line);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The view's repaints re-place the editor (and a page turned commits it).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCharFormat(const QTextCharFormat& format);
    QSize MeasureText(const QString& text) const;
    QString StoredText() const;
    KE::CMIText* EditedText() const;

    CQVView& m_view;
    CToolLink m_tool;
    bool m_active = false;
    std::unique_ptr<KE::COndrelPtr> m_handle;
    // Objects without a handle class are held directly while the edit lasts.
    KE::COndrel* m_object = nullptr;
    bool m_layoutPending = false;
    bool m_viewClosing = false;
    QPoint m_origin;
    QSize m_referenceSize;
    bool m_centred = false;
    bool m_formatChanged = false;
    int m_frameWidth = 1;
    QColor m_colour;
    // The song's line end ("\r\n" unless the text used "\n"), kept on commit.
    QString m_lineEnd = QStringLiteral("\r\n");
};

}  // namespace CX
