/*
 * Declares a modal-style form that edits one score view's song through single-line fields and one
 * multi-line field. The accessors return the live widgets, so a caller sees what is typed at that
 * moment, before accept() has run.
 */
#pragma once
// "Song Title and Authors": the song's title and author texts, changed in
// one undo step "Song Title and Authors".
#include "app/shell/DialogWithHelp.h"

class QLineEdit;
class QPlainTextEdit;

namespace CX {

class CCantrixView;

class CSongInfoDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2024;

    explicit CSongInfoDlg(CCantrixView& view, QWidget* parent = nullptr);

    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* MusicAuthorEdit() const { return m_author; }
    QLineEdit* ArrangerEdit() const { return m_arranger; }
    QLineEdit* LyricistEdit() const { return m_lyricist; }
    QLineEdit* CopyistEdit() const { return m_copyist; }
    QLineEdit* CopyrightEdit() const { return m_copyright; }
    QPlainTextEdit* OtherEdit() const { return m_other; }

    void accept() override;

private:
    // Held by reference, so the view must outlive the dialog. The field pointers below are plain
    // pointers that stay null until the constructor assigns them.
    CCantrixView& m_view;
    QString m_shownTitle;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_author = nullptr;
    QLineEdit* m_arranger = nullptr;
    QLineEdit* m_lyricist = nullptr;
    QLineEdit* m_copyist = nullptr;
    QLineEdit* m_copyright = nullptr;
    QPlainTextEdit* m_other = nullptr;
};

}  // namespace CX
