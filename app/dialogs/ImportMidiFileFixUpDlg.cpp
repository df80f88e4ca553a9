/*
 * Offers the fix-ups proposed after a MIDI import as checked list entries and cuts the opener's
 * vector down to those still checked on OK. The constructor stores each entry's vector index in
 * its list item and accept() reads it back, so the vector must keep its order and outlive the
 * dialog. Cancel goes through reject() and leaves the vector as it was. The Help button, plain F1
 * and a What's This event all end in ShowHelp().
 */
#include "app/dialogs/ImportMidiFileFixUpDlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/CommandId.h"
#include "app/shell/HelpService.h"
#include "scrivel/transcribe/ImportFixUp.h"

namespace CX {

CImportMidiFileFixUpDlg::CImportMidiFileFixUpDlg(std::vector<KE::CImportFixUp>& list, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_fixUps(list) {
    setWindowTitle(QStringLiteral("Recommended corrections"));
    // Only the score's window waits for the answer: the help window it opens stays usable.
    if (parent) setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    m_intro = new QLabel(QStringLiteral("%1 detected keyboard tracks in the newly imported MIDI file that need "
                                        "corrections. Which of these corrections do you want to make now?")
                             .arg(QLatin1String(kProgramName)),
                         this);
    m_intro->setWordWrap(true);
    layout->addWidget(m_intro);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("48919"));
    // A long correction wraps onto further lines instead of running out of the box.
    m_list->setWordWrap(true);
    // With Adjust the items are laid out again when the list is resized, so the line breaks follow
    // the new width.
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    int widest = 0;
    const QFontMetrics metrics(m_list->font());
    // The entries keep their index in the opener's list, so OK can find them.
    for (size_t i = 0; i < list.size(); ++i) {
        const QString text = QString::fromStdString(list[i].Describe(true));
        auto* item = new QListWidgetItem(text, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Entries start checked, so OK without a click keeps the whole list.
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, qulonglong(i));
        item->setToolTip(text);
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    layout->addWidget(m_list);
    auto* tip = new QLabel(QStringLiteral("Tip: such recommendations can be switched off in the transcription "
                                          "options."),
                           this);
    tip->setWordWrap(true);
    layout->addWidget(tip);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* help = new QPushButton(tr("&Help"), this);
    // A push button in a dialog is auto-default, so Enter would press Help while it has the focus.
    help->setAutoDefault(false);
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Wide enough for the longest correction on one line where the screen allows;
    // the rest wraps.
    int width = widest + 80;
    if (const QScreen* screen = this->screen()) width = std::min(width, screen->availableGeometry().width() * 3 / 4);
    // The 460 minimum wins over the screen limit. On a screen 1920 wide the limit is 1440: a
    // widest text of 300 gives 460, 600 gives 680 and 2000 gives 1440.
    resize(std::max(460, width), 300);
}

int CImportMidiFileFixUpDlg::HelpTopic() { return CHelpService::FindHelpIdForContext(CommandId::FileOpen); }

bool CImportMidiFileFixUpDlg::ShowHelp() { return CHelpService::ShowHelp(HelpTopic()); }

bool CImportMidiFileFixUpDlg::event(QEvent* e) {
    if (e->type() == QEvent::WhatsThis) {
        ShowHelp();
        return true;
    }
    return CDialogWithHelp::event(e);
}

void CImportMidiFileFixUpDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        ShowHelp();
        e->accept();
        return;
    }
    CDialogWithHelp::keyPressEvent(e);
}

void CImportMidiFileFixUpDlg::accept() {
    // Kept entries are copied to a new vector, since erasing from m_fixUps in the loop would shift
    // the indexes stored in later rows. With three entries and the middle one unchecked, entries 0
    // and 2 remain.
    std::vector<KE::CImportFixUp> kept;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        const size_t index = size_t(item->data(Qt::UserRole).toULongLong());
        if (item->checkState() == Qt::Checked && index < m_fixUps.size()) kept.push_back(m_fixUps[index]);
    }
    // Replaced before the base accept(), so the opener finds the shortened list once the dialog
    // reports acceptance.
    m_fixUps = std::move(kept);
    CDialogWithHelp::accept();
}

}  // namespace CX
