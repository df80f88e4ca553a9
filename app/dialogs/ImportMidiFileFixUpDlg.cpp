#include "app/dialogs/ImportMidiFileFixUpDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "scrivel/engrave/EngineAppTexts.h"
#include "scrivel/transcribe/ImportFixUp.h"

namespace CX {

CImportMidiFileFixUpDlg::CImportMidiFileFixUpDlg(std::vector<KE::CImportFixUp>& list, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_fixUps(list) {
    setWindowTitle(QStringLiteral("Recommended corrections"));
    const QString app = QString::fromStdString(KE::GetApplicationNameText());
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("%1 detected keyboard tracks in the newly imported MIDI file that need "
                                            "corrections. Which of these corrections do you want to make now?")
                                 .arg(app),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("48919"));
    // The entries keep their index in the opener's list, so OK can find them.
    for (size_t i = 0; i < list.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(list[i].Describe(true)), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, qulonglong(i));
    }
    layout->addWidget(m_list);
    auto* tip = new QLabel(QStringLiteral("Tip: such recommendations can be switched off in the transcription "
                                          "options."),
                           this);
    tip->setWordWrap(true);
    layout->addWidget(tip);
    layout->addWidget(MakeButtonBox());
    resize(460, 300);
}

void CImportMidiFileFixUpDlg::accept() {
    std::vector<KE::CImportFixUp> kept;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        const size_t index = size_t(item->data(Qt::UserRole).toULongLong());
        if (item->checkState() == Qt::Checked && index < m_fixUps.size()) kept.push_back(m_fixUps[index]);
    }
    m_fixUps = std::move(kept);
    CDialogWithHelp::accept();
}

}  // namespace CX
