/*
 * Guesses a transposing instrument from a staff name and lets the user pick one from the fixed
 * table. Score() rates one table row against the name, FindInstrument() picks the best row, and
 * both LookUpTransposition() and the dialog's first selection rest on that row. Row 0 doubles as
 * the answer for no match, so it must stay the neutral entry.
 */
#include "app/dialogs/InstrumentKeyDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace CX {

// The order matters beyond row 0: on equal scores the earlier row wins. A new row needs
// kInstrumentCount raised too; a count above the number of rows would leave null names at the end.
const STransposingInstrument CTransposingInstrumentTypeDlg::kInstruments[kInstrumentCount] = {
    {"Instrument with no transposition", 0},
    {"Guitar", -12},
    {"Piccolo", 0},
    {"Flute", 0},
    {"Alto flute", -5},
    {"Oboe", 0},
    {"English horn", -7},
    {"Clarinet in Bb", -2},
    {"Clarinet in A", -3},
    {"Clarinet in Eb", 3},
    {"Alto clarinet", -9},
    {"Bass clarinet", -2},
    {"Contrabass clarinet in Bb", -14},
    {"Contrabass clarinet in Eb", -21},
    {"Bassoon", 0},
    {"Contrabasson", 0},
    {"Horn", -7},
    {"Trumpet", -2},
    {"Cornet", -2},
    {"Trombone", 0},
    {"Tuba", 0},
    {"Harp", 0},
    {"Violin", 0},
    {"Viola", 0},
    {"Cello", 0},
    {"Bass", -12},
    {"Soprano saxophone", -2},
    {"Alto saxophone", -9},
    {"Tenor saxophone", -14},
    {"Baritone saxophone", -21},
    {"Bass saxophone", -26},
};

namespace {

QStringList wordsOf(const QString& text) { return text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts); }

}  // namespace

// Adds up the common beginnings of each pair of words, with a point each for the first staff word,
// the first instrument word and a one-word instrument. "Alto Sax" against "Alto saxophone" gives 4
// + 2 for "alto" and 3 for "sax", so 9; "Alto flute" gets 6.
int CTransposingInstrumentTypeDlg::Score(const QString& staffName, const QString& instrument) {
    const QStringList staff = wordsOf(staffName);
    const QStringList words = wordsOf(instrument);
    int score = 0;
    for (qsizetype i = 0; i < staff.size(); ++i)
        for (qsizetype j = 0; j < words.size(); ++j) {
            const QString& s = staff[i];
            const QString& w = words[j];
            const qsizetype n = std::min(s.size(), w.size());
            qsizetype common = 0;
            while (common < n && s[common] == w[common]) ++common;
            if (common < 2) continue;
            score += int(common) + (i == 0 ? 1 : 0) + (j == 0 ? 1 : 0) + (words.size() == 1 ? 1 : 0);
        }
    return score;
}

int CTransposingInstrumentTypeDlg::FindInstrument(const QString& staffName) {
    int best = 0;
    int bestScore = -1;
    for (int row = 0; row < kInstrumentCount; ++row) {
        const int score = Score(staffName, QString::fromLatin1(kInstruments[row].name));
        // Strictly greater keeps the first of equals: "Clarinet" scores 10 for the Bb, A and Eb
        // rows and gets Bb.
        if (score > bestScore) {
            best = row;
            bestScore = score;
        }
    }
    return bestScore >= 5 ? best : 0;
}

int CTransposingInstrumentTypeDlg::LookUpTransposition(const QString& staffName, bool& found) {
    const int row = FindInstrument(staffName);
    // Tests the row and not the transposition, so a match such as Flute with 0 still counts as
    // found.
    found = row > 0;
    return kInstruments[row].transposition;
}

CTransposingInstrumentTypeDlg::CTransposingInstrumentTypeDlg(const QString& staffName, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Select Type of Transposing Instrument"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    for (const STransposingInstrument& instrument : kInstruments) {
        auto* item = new QListWidgetItem(QString::fromLatin1(instrument.name), m_list);
        item->setData(Qt::UserRole, instrument.transposition);
    }
    m_list->setCurrentRow(FindInstrument(staffName));
    m_list->setMinimumHeight(m_list->sizeHintForRow(0) * 16);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    layout->addWidget(m_list, 1);
    layout->addWidget(MakeButtonBox());
}

void CTransposingInstrumentTypeDlg::accept() {
    QListWidgetItem* item = m_list->currentItem();
    // A list can have a current item that is not selected, so both are checked.
    if (!item || !item->isSelected()) return reject();
    m_transposition = item->data(Qt::UserRole).toInt();
    CDialogWithHelp::accept();
}

}  // namespace CX
