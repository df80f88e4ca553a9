/*
 * Shows the song's title and author texts and writes them back on OK as one edit of the view. The
 * constructor copies the texts from the song into the fields; accept opens the edit, passes the
 * song's undo manager to the setters and closes the edit. The view must hold a song throughout,
 * since both places dereference it directly.
 */
#include "app/dialogs/SongInfoDlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/view/CantrixView.h"
#include "scrivel/song/Song.h"

namespace CX {

CSongInfoDlg::CSongInfoDlg(CCantrixView& view, QWidget* parent) : CDialogWithHelp(kTemplateId, parent), m_view(view) {
    setWindowTitle(QStringLiteral("Song Title and Authors"));
    KE::CSong& song = *view.GetSong();
    auto text = [](const std::string& s) { return QString::fromStdString(s); };
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Kept as displayed, because accept compares against it to tell whether the user touched the
    // title.
    m_shownTitle = text(song.GetTitle());
    m_title = new QLineEdit(m_shownTitle, this);
    m_author = new QLineEdit(text(song.GetMusicAuthor()), this);
    m_arranger = new QLineEdit(text(song.GetArranger()), this);
    m_lyricist = new QLineEdit(text(song.GetLyricist()), this);
    m_copyist = new QLineEdit(text(song.GetCopyist()), this);
    m_copyright = new QLineEdit(text(song.GetCopyright()), this);
    m_other = new QPlainTextEdit(text(song.GetOtherInformation()), this);
    form->addRow(QStringLiteral("Song Title:"), m_title);
    form->addRow(QStringLiteral("Music by:"), m_author);
    form->addRow(QStringLiteral("Arranger:"), m_arranger);
    form->addRow(QStringLiteral("Lyricist:"), m_lyricist);
    form->addRow(QStringLiteral("Copyist:"), m_copyist);
    form->addRow(QStringLiteral("Copyright:"), m_copyright);
    form->addRow(QStringLiteral("Other information:"), m_other);
    form->addRow(QStringLiteral("Ondrel file format number:"),
                 new QLabel(QString::number(song.GetFileFormatNumber()), this));
    auto* tips = new QLabel(
        QStringLiteral("The title can be shown in the score through the \"Title\" page text item, which follows "
                       "changes made here. Other author texts must be added as fixed page text, which does not "
                       "follow changes made here."),
        this);
    tips->setWordWrap(true);
    layout->addWidget(tips);
    AddDialogButtons(this, layout);
}

void CSongInfoDlg::accept() {
    KE::CSong& song = *m_view.GetSong();
    // A refused edit returns before anything is written and leaves the dialog open with the user's
    // texts.
    if (!m_view.BeginEdit(QStringLiteral("Song Title and Authors"), false)) return;
    // Fetched once the edit is open, then given to each setter so that the changes can be undone.
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    auto text = [](const QString& s) { return s.toStdString(); };
    song.SetArranger(undo, text(m_arranger->text()));
    song.SetMusicAuthor(undo, text(m_author->text()));
    song.SetCopyist(undo, text(m_copyist->text()));
    song.SetCopyright(undo, text(m_copyright->text()));
    song.SetLyricist(undo, text(m_lyricist->text()));
    song.SetOtherInformation(undo, text(m_other->toPlainText()));
    // An untitled song shows a stand-in title; keeping it unchanged must not store it.
    const QString title = m_title->text();
    // For an untitled song left alone both tests fail and nothing is stored. Any change is stored,
    // even to an empty title, while a song with its own title has it written again even if
    // unchanged.
    if (title != m_shownTitle || !song.GetTitleText().empty()) song.SetTitle(undo, text(title));
    // Closes the edit opened above; no path between the two returns early, and a new one would
    // have to close it as well.
    m_view.EndEdit(true);
    CDialogWithHelp::accept();
}

}  // namespace CX
