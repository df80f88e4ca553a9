/*
 * Edits a working copy of the current part's fonts, one description per purpose, and writes the
 * whole set to the chosen parts on OK. The type combo selects which description the widgets show:
 * showType loads it, the handlers change it at once, and commitSize takes over a typed size. Typed
 * text is therefore committed before the type changes, before defaults are saved and before OK. A
 * type other than the default can inherit its face or size from m_fonts[0], so the default is
 * shown in its place. The song is untouched until accept opens an edit.
 */
#include "app/dialogs/FontsDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/AppSettings.h"
#include "app/shell/PointSizeComboBox.h"
#include "app/view/CantrixView.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {
namespace {

// Maps a row of the type combo to a font purpose, in the same order as the labels below. Row 3,
// "Page Text", is purpose 12, so a row number must never index m_fonts directly.
constexpr int kFontsDlgPurposes[CFontsDlg::kTypeCount] = {0, 1, 2, 12, 13, 11, 7, 6, 10, 14, 16, 17};
constexpr const char* kFontsDlgLabels[CFontsDlg::kTypeCount] = {
    "Default Font",      "Music Symbols",          "Lyrics",          "Page Text",      "Free Text",
    "Instrument Names",  "Measure Numbers",        "Rehearsal Marks", "Ending Numbers", "Chord Names",
    "8va and 8va bassa", "Instrument Sound Change"};
constexpr int kFontsDlgSizes[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 40, 48};
constexpr long kBold = 700;
constexpr long kNormal = 400;

QString defaultFaceText() { return QStringLiteral("(default)"); }

}  // namespace

// A type out of range answers 0, the default font, so the result can be used as an index without a
// further check.
int CFontsDlg::PurposeOfType(int type) { return type >= 0 && type < kTypeCount ? kFontsDlgPurposes[type] : 0; }

CFontsDlg::CFontsDlg(CCantrixView& view, int purpose, CAppSettings* settings, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_view(view), m_settings(settings) {
    setWindowTitle(QStringLiteral("Default Font"));
    // The view must have a song, since the pointer is used unchecked.
    KE::CSong& song = *view.GetSong();
    KE::CSongFontManager* table = song.GetSongFontManager();
    KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
    // Copies each purpose, also those the type combo does not offer, because accept writes the
    // full set back. The opening sizes are kept apart as the fixed base for proportional scaling.
    for (int i = 0; i < kPurposeCount; ++i) {
        m_fonts[size_t(i)] = table->GetPurposeFontDescription(part, i);
        m_openSizes[size_t(i)] = m_fonts[size_t(i)].m_size;
    }
    m_partDefaultSize = int(table->GetDefaultFontDescription(part).m_size);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    m_typeBox = new QComboBox(this);
    for (int t = 0; t < kTypeCount; ++t) m_typeBox->addItem(QString::fromLatin1(kFontsDlgLabels[t]));
    grid->addWidget(new QLabel(QStringLiteral("Type of text:"), this), 0, 0);
    grid->addWidget(m_typeBox, 0, 1);
    m_faceBox = new QComboBox(this);
    m_faceBox->addItem(defaultFaceText());
    // The search keeps a family from being listed twice.
    for (const QString& family : QFontDatabase::families())
        if (m_faceBox->findText(family, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) m_faceBox->addItem(family);
    grid->addWidget(new QLabel(QStringLiteral("Font:"), this), 1, 0);
    grid->addWidget(m_faceBox, 1, 1);
    m_defaultFace = new QCheckBox(QStringLiteral("Use default font type"), this);
    grid->addWidget(m_defaultFace, 1, 2);
    m_sizeBox = new CPointSizeComboBox(this);
    m_sizeBox->SetRange(20, 640);
    // The entry's data of 0 marks inheritance and is what the activated handler tests for.
    m_sizeBox->addItem(defaultFaceText(), 0);
    for (int s : kFontsDlgSizes) m_sizeBox->addItem(QString::number(s), s);
    grid->addWidget(new QLabel(QStringLiteral("Point size:"), this), 2, 0);
    grid->addWidget(m_sizeBox, 2, 1);
    m_defaultSize = new QCheckBox(QStringLiteral("Use default point size"), this);
    grid->addWidget(m_defaultSize, 2, 2);
    m_bold = new QCheckBox(QStringLiteral("Bold"), this);
    m_italic = new QCheckBox(QStringLiteral("Italic"), this);
    grid->addWidget(m_bold, 3, 1);
    grid->addWidget(m_italic, 3, 2);
    m_scale = new QCheckBox(QStringLiteral("Scale non-default font sizes proportionally"), this);
    m_scale->setEnabled(false);
    m_scale->setVisible(false);
    layout->addWidget(m_scale);

    layout->addWidget(new QLabel(QStringLiteral("Apply to parts:"), this));
    m_parts = new QListWidget(this);
    m_parts->setSelectionMode(QAbstractItemView::MultiSelection);
    FillFontPartsList(m_parts, song);
    layout->addWidget(m_parts);
    auto* selectAll = new QPushButton(QStringLiteral("Select All Parts"), this);
    connect(selectAll, &QPushButton::clicked, m_parts, &QListWidget::selectAll);
    layout->addWidget(selectAll);

    auto* note = new QLabel(
        QStringLiteral("The font attributes that you Save As Default will be applied to any newly created text of the "
                       "type you select here.   The new font attributes will also be applied to any text using the "
                       "old default font."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_saveDefault = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
    m_restoreDefault = buttons->addButton(QStringLiteral("Restore Default"), QDialogButtonBox::ActionRole);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFontsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFontsDlg::reject);
    connect(m_saveDefault, &QPushButton::clicked, this, &CFontsDlg::SaveAsDefault);
    connect(m_restoreDefault, &QPushButton::clicked, this, &CFontsDlg::RestoreDefault);
    m_saveDefault->setEnabled(m_settings != nullptr);
    m_restoreDefault->setEnabled(m_settings != nullptr);

    connect(m_typeBox, &QComboBox::currentIndexChanged, this, &CFontsDlg::onTypeChanged);
    // activated fires for the user's choices only, so showType can set the index without coming
    // back here. currentIndexChanged, used for the type combo, fires for both and needs blocking.
    connect(m_faceBox, &QComboBox::activated, this, &CFontsDlg::onFaceChosen);
    connect(m_sizeBox, &QComboBox::activated, this, [this](int index) {
        if (m_loading) return;
        // "(default)" inherits the default type's size; the default type itself has none to inherit.
        if (m_sizeBox->itemData(index).toInt() == 0) {
            if (m_type > 0) current().SetSize(0);
            showType();
            return;
        }
        // commitSize skips its work while this box is ticked, so it has to be cleared first.
        m_defaultSize->setChecked(false);
        commitSize();
    });
    connect(m_sizeBox->lineEdit(), &QLineEdit::textEdited, this, &CFontsDlg::onSizeTyped);
    // Fires on Enter and when the field loses focus, which is when a typed size is checked and
    // stored.
    connect(m_sizeBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_loading) commitSize();
    });
    // clicked reports user clicks only, so the setChecked calls in showType do not write back into
    // the description.
    connect(m_bold, &QCheckBox::clicked, this, [this](bool on) { current().SetWeight(on ? kBold : kNormal); });
    connect(m_italic, &QCheckBox::clicked, this, [this](bool on) { current().m_italic = on ? 1 : 0; });
    connect(m_defaultFace, &QCheckBox::clicked, this, [this](bool on) {
        // Ticking drops the type's own face; unticking starts it from the default font's current
        // face. showType then brings the combo in line.
        current().SetFaceName(on ? std::string() : m_fonts[0].m_face);
        showType();
    });
    connect(m_defaultSize, &QCheckBox::clicked, this, [this](bool on) {
        current().SetSize(on ? 0 : m_fonts[0].m_size);
        showType();
    });

    // A purpose without a row in the table opens on the default font; purpose 13 opens on row 4.
    int first = 0;
    for (int t = 0; t < kTypeCount; ++t)
        if (kFontsDlgPurposes[t] == purpose) first = t;
    m_type = first;
    {
        // m_type is already set and showType follows, so the combo's signal has nothing to add.
        const QSignalBlocker block(m_typeBox);
        m_typeBox->setCurrentIndex(first);
    }
    showType();
}

// Loads the widgets from the current description. m_loading is up meanwhile, so the face and size
// handlers that test it ignore changes made here.
void CFontsDlg::showType() {
    m_loading = true;
    const KE::CFontDescription& d = current();
    const bool inheritFace = d.m_inheritFace != 0;
    const bool inheritSize = d.m_inheritSize != 0;
    m_bold->setChecked(d.m_weight >= kBold);
    m_italic->setChecked(d.m_italic != 0);
    // An inherited face appears as "(default)", while an inherited size appears as the default's
    // actual number. The default type has nothing to inherit and shows its own values.
    const QString face = m_type > 0 && inheritFace ? defaultFaceText() : QString::fromStdString(d.m_face);
    const int faceIndex = m_faceBox->findText(face);
    if (faceIndex >= 0) {
        m_faceBox->setCurrentIndex(faceIndex);
    } else {
        // A face missing from the list, such as a font not installed here, is appended so that it
        // can still be shown and kept.
        m_faceBox->addItem(face);
        m_faceBox->setCurrentIndex(m_faceBox->count() - 1);
    }
    const long size = m_type > 0 && inheritSize ? m_fonts[0].m_size : d.m_size;
    m_sizeBox->SetCurrentSize(int(size));
    m_sizeBox->ShowPointSize(int(size));
    // Rows 0 and 1 never offer the default face, whereas the default size is offered from row 1
    // on.
    m_defaultFace->setChecked(m_type > 1 && inheritFace);
    m_defaultSize->setChecked(m_type > 0 && inheritSize);
    m_bold->setEnabled(m_type > 0);
    m_italic->setEnabled(m_type > 0);
    m_faceBox->setEnabled(PurposeOfType(m_type) != KE::kFontSlotMusicSymbols);
    m_defaultFace->setEnabled(m_type > 1);
    m_defaultSize->setEnabled(m_type > 0);
    m_loading = false;
}

void CFontsDlg::onTypeChanged(int type) {
    if (type < 0 || type == m_type) return;
    // m_type still names the old type here, so a pending size goes to the type it was typed for.
    // If it is refused, the combo returns to that type with signals blocked, which avoids a second
    // round.
    if (!commitSize()) {
        const QSignalBlocker block(m_typeBox);
        m_typeBox->setCurrentIndex(m_type);
        return;
    }
    m_type = type;
    m_scale->setEnabled(m_type == 0 && m_scale->isChecked());
    m_scale->setVisible(m_type == 0 && m_scale->isChecked());
    showType();
}

void CFontsDlg::onFaceChosen(int index) {
    if (m_loading) return;
    const QString text = m_faceBox->itemText(index);
    // "(default)" is a label, not a family, so it is passed on as no name; the check box then
    // follows the description's own inherit flag.
    current().SetFaceName(text == defaultFaceText() ? std::string() : text.toStdString());
    m_defaultFace->setChecked(m_type > 1 && current().m_inheritFace);
}

// Runs on each keystroke, so it raises no message about half-typed text; commitSize does that
// later.
void CFontsDlg::onSizeTyped() {
    if (m_loading) return;
    m_defaultSize->setChecked(false);
    // For other types the number waits for commitSize. The mark in m_sizeSet keeps a later change
    // of the default size from scaling this purpose.
    if (m_type != 0) {
        current().SetSize(0);
        m_sizeSet[size_t(PurposeOfType(m_type))] = true;
        return;
    }
    int size = 0;
    QString message;
    if (!m_sizeBox->ParsePointSize(size, message)) return;
    for (int i = 0; i < kPurposeCount; ++i) {
        KE::CFontDescription& d = m_fonts[size_t(i)];
        // Inherited sizes follow the default by themselves, and typed ones are left alone.
        if (d.m_inheritSize || m_sizeSet[size_t(i)]) continue;
        const long open = m_openSizes[size_t(i)];
        // Scales from the opening size, so successive keystrokes do not compound. With a default
        // of 120 changed to 180, an opening size of 100 becomes 150; fractions are cut off. Where
        // both opening sizes are 0 there is no ratio, so the new size is taken as it is, and the
        // max keeps the division from meeting zero.
        d.SetSize(m_partDefaultSize == 0 && open == 0 ? size : open * size / std::max(1, m_partDefaultSize));
    }
    m_scale->setEnabled(true);
    m_scale->setVisible(true);
    m_scale->setChecked(true);
}

// Stores the size in the field into the current description; false means the user was told it is
// invalid. A ticked default size needs no reading and counts as success. So does a call made while
// another is running, which keeps editingFinished from starting a second refusal during the first.
bool CFontsDlg::commitSize() {
    if (m_committing || m_defaultSize->isChecked()) return true;
    m_committing = true;
    int size = 0;
    QString message;
    const bool ok = m_sizeBox->ParsePointSize(size, message);
    if (!ok) {
        RefuseField(message, m_sizeBox, this);
        m_sizeBox->ShowPointSize(0);
    } else {
        current().SetSize(size);
        m_sizeBox->SetCurrentSize(size);
    }
    m_committing = false;
    return ok;
}

// Saves each purpose, not just the type shown. A refused size saves nothing, and the dialog stays
// open either way.
void CFontsDlg::SaveAsDefault() {
    if (!m_settings || !commitSize()) return;
    for (int i = 0; i < kPurposeCount; ++i) m_settings->SetDefaultFont(i, m_fonts[size_t(i)], true);
}

// Replaces the working copies only, so cancelling afterwards still leaves the song unchanged.
void CFontsDlg::RestoreDefault() {
    if (!m_settings) return;
    for (int i = 0; i < kPurposeCount; ++i) m_fonts[size_t(i)] = m_settings->GetDefaultFont(i);
    showType();
}

void CFontsDlg::accept() {
    if (!commitSize()) return;
    KE::CSong& song = *m_view.GetSong();
    KE::CSongFontManager* table = song.GetSongFontManager();
    // If the edit cannot begin, the dialog stays open with the input kept. Once it has begun, the
    // code below must reach EndEditAt, so no early return belongs between them.
    if (!m_view.BeginEdit(QStringLiteral("Change Font Attributes"), false)) return;
    m_chosen = ChosenFontParts(m_parts, song);
    for (KE::CStaffArrangement* part : m_chosen) {
        // Must be compared before the loop writes purpose 0, after which the part's default would
        // match and the change would go unnoticed.
        const bool newDefault = m_fonts[0].NotEqual(table->GetDefaultFontDescription(part));
        for (int i = 0; i < kPurposeCount; ++i) m_view.GetScore()->SetSongFont(part, i, m_fonts[size_t(i)]);
        // Runs after the part's whole set is written, so inheriting fonts are resolved against the
        // new default, and inside the edit, whose undo manager it is given.
        if (newDefault) table->ResolveInheritedFonts(song.GetActiveUndoManager(), part);
    }
    m_view.EndEditAt(KE::kAllMeasures);
    m_view.InvalidateScore();
    CDialogWithHelp::accept();
}

}  // namespace CX
