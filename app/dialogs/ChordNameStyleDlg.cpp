/*
 * Lets the user pick one spelling for each of five chord qualities and keeps the picks in
 * m_options. The constructor loads the options, builds the rows of radio buttons and calls
 * ShowValues to check the matching ones. TakeValues goes the other way and must run before the
 * options are stored as defaults or set on the song. Both directions reach an option through
 * ChoiceField, so they agree on which row stands for which field.
 */
#include "app/dialogs/ChordNameStyleDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/ChordPictures.h"
#include "app/dialogs/DialogFields.h"
#include "app/dialogs/MusicPicture.h"
#include "app/shell/AppSettings.h"
#include "app/view/CantrixView.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

struct SChoiceRow {
    const char* frame;
    std::vector<const char*> examples;
};

// Choices are numbered like the rows of the constructor's table; a number outside 0 to 3 gives the
// major 7th field. The pointer leads into the caller's options, so writing through it changes
// them.
int* ChoiceField(KE::CChordNameDisplayOptions& o, int choice) {
    switch (choice) {
    case 0:
        return &o.m_nMinor;
    case 1:
        return &o.m_nDiminishedSeventh;
    case 2:
        return &o.m_nHalfDiminished;
    case 3:
        return &o.m_nAugmented;
    default:
        return &o.m_nMajorSeventh;
    }
}

}  // namespace

CChordNameStyleDlg::CChordNameStyleDlg(CCantrixView& view, CAppSettings* settings, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_view(view), m_settings(settings) {
    setWindowTitle(QStringLiteral("Chord Name Styles"));
    KE::CSong* song = view.GetSong();
    if (song && song->GetConductor() && KE::CChordSymbols::HasChordNames(*song->GetConductor()))
        m_options = KE::CChordNameDisplayOptions(song->GetChordNameDisplayOptions());
    else if (m_settings)
        m_settings->GetChordNameDisplay(m_options);

    const SChoiceRow rows[5] = {
        {"Minor (eg: C,Eb,G)", {"Cmin", "Cm", "C-"}},           {"Diminished 7th (eg: C,Eb,Gb,A)", {"Cdim7", "Co"}},
        {"Half Diminished (eg: C,Eb,Gb,Bb)", {"Cm7b5", "Co/"}}, {"Augmented  (eg: C, E, G#)", {"Caug", "C+"}},
        {"Major 7th (eg: C,E,G,B)", {"Cmaj7", "Cma7"}},
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("How do you want to display chord names?"), this));
    auto* grid = new QGridLayout;
    for (int r = 0; r < 5; ++r) {
        auto* frame = new QGroupBox(QString::fromLatin1(rows[r].frame), this);
        auto* row = new QHBoxLayout(frame);
        for (const char* example : rows[r].examples) {
            // A button's position in its row is the value stored, so "Cm", second in the minor
            // row, is 1. Reordering the examples would change what stored options mean. The
            // diminished 7th row has its own mapping in ShowValues and TakeValues.
            auto* button = new QRadioButton(frame);
            m_buttons[size_t(r)].push_back(button);
            auto* picture = new CMusicPicture(frame, QSize(64, 28));
            picture->setFrameShape(QFrame::NoFrame);
            const QString text = QString::fromLatin1(example);
            // The text is captured by value because the painter runs on later repaints, long after
            // the loop has ended.
            picture->SetPainter([text](QPainter& painter, const QRect& rect) { DrawChordText(painter, rect, text); });
            picture->SetClicked([button] { button->setChecked(true); });
            row->addWidget(button);
            row->addWidget(picture);
        }
        row->addStretch(1);
        grid->addWidget(frame, r % 3, r / 3);
    }
    layout->addLayout(grid);
    QDialogButtonBox* buttons = AddDialogButtons(this, layout);
    QPushButton* save = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore Default"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("button42942"));
    restore->setObjectName(QStringLiteral("button42945"));
    connect(save, &QPushButton::clicked, this, [this] { OnSaveAsDefault(); });
    connect(restore, &QPushButton::clicked, this, [this] { OnRestoreDefault(); });
    ShowValues();
}

void CChordNameStyleDlg::ShowValues() {
    for (int c = 0; c < 5; ++c) {
        const int value = *ChoiceField(m_options, c);
        // The dim7 buttons stand for 0 and 2; 1 is never written.
        const int index = c == 1 ? (value == 0 ? 0 : value == 2 ? 1 : -1) : value;
        // An index that matches no button, such as -1 for a diminished 7th value of 1, leaves the
        // whole row unchecked.
        for (size_t i = 0; i < m_buttons[size_t(c)].size(); ++i) {
            QRadioButton* b = m_buttons[size_t(c)][i];
            // Qt does not let the checked button of an exclusive group be unchecked directly, so
            // exclusivity is lifted while the state is set.
            b->setAutoExclusive(false);
            b->setChecked(int(i) == index);
            b->setAutoExclusive(true);
        }
    }
}

void CChordNameStyleDlg::TakeValues() {
    for (int c = 0; c < 5; ++c) {
        int chosen = -1;
        for (size_t i = 0; i < m_buttons[size_t(c)].size(); ++i)
            if (m_buttons[size_t(c)][i]->isChecked()) chosen = int(i);
        // A row with nothing checked keeps its old value, except the diminished 7th, where
        // anything but the first button gives 2.
        if (c == 1)
            *ChoiceField(m_options, c) = chosen == 0 ? 0 : 2;
        else if (chosen >= 0)
            *ChoiceField(m_options, c) = chosen;
    }
}

void CChordNameStyleDlg::OnSaveAsDefault() {
    TakeValues();
    if (m_settings) m_settings->SetChordNameDisplay(m_options);
}

// Changes only the dialog's copy, not the song. Without settings the buttons go back to the
// options last loaded or taken.
void CChordNameStyleDlg::OnRestoreDefault() {
    if (m_settings) m_settings->GetChordNameDisplay(m_options);
    ShowValues();
}

void CChordNameStyleDlg::accept() {
    TakeValues();
    KE::CSong* song = m_view.GetSong();
    // Without a song, or when the edit cannot begin, the dialog stays open and the song is
    // unchanged.
    if (!song || !m_view.BeginEdit(QStringLiteral("Chord Name Display Options"))) return;
    KE::CChordSymbols::SetChordNameDisplayOptions(*song, m_options);
    // Runs between BeginEdit and EndEditAt so that the new options and the dropped layouts fall
    // within the same edit.
    song->InvalidateMeasureLayouts(song->GetActiveUndoManager());
    m_view.EndEditAt(KE::kAllMeasures);
    CDialogWithHelp::accept();
}

}  // namespace CX
