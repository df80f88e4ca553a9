/*
 * Edits the stored transcription settings through a reusable panel of choices and a dialog built
 * around it. The panel loads its controls from the settings, or from the built-in defaults, and
 * can write them either back to the settings or into an options record for a single transcription.
 * Button ids carry the meaning of the voice and rest groups, so loading, filling and storing rely
 * on the same numbering. The dialog adds the recommendation switches and the lyric length, and
 * nothing reaches the settings until it is accepted with a readable length.
 */
#include "app/dialogs/TranscriptionOptionsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/AppSettings.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX {

namespace {

// Indexed by the id of the rest radio buttons, so the order must match their texts. The last entry
// is the marker for keeping all rests, not a length.
constexpr int kRestTicks[4] = {480, 240, 120, KE::kNeverRemoveRests};

// Runs parallel to the checkbox texts in the dialog's constructor. Reordering one without the
// other would make a box switch a different setting.
constexpr ESetting kRecommendations[5] = {ESetting::AutoRecommendSplitHands, ESetting::AutoRecommendLHRHReversal,
                                          ESetting::AutoRecommendKeyboardAtTop,
                                          ESetting::AutoRecommendGuitarTransposition, ESetting::AutoRecommendSoloStaff};

// Falls back to the setting's declared default when there is no settings object, which lets the
// controls be filled without one.
int stored(CAppSettings* settings, ESetting id) { return settings ? settings->Get(id) : CAppSettings::Def(id).def; }

QGroupBox* group(const QString& title, QWidget* parent) { return new QGroupBox(title, parent); }

}  // namespace

// Only exact lengths match: 240 gives 1, while 100 or any other unlisted value gives 3, the choice
// that removes nothing. The loop can skip the last entry because the fallback has the same result.
int CTranscriptionChoices::RestChoiceOfTicks(int ticks) {
    for (int i = 0; i < 3; ++i)
        if (kRestTicks[i] == ticks) return i;
    return 3;
}

// A choice outside 0 to 3 is read as 3. That covers the -1 a button group reports when no button
// is checked.
int CTranscriptionChoices::TicksOfRestChoice(int choice) { return kRestTicks[choice < 0 || choice > 3 ? 3 : choice]; }

// Builds the controls and ends with the defaults loaded, so the panel is usable even if its owner
// does not call Load.
CTranscriptionChoices::CTranscriptionChoices(QWidget* parent) : QWidget(parent) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* styleBox = group(QStringLiteral("Rhythm Style"), this);
    auto* styleLayout = new QVBoxLayout(styleBox);
    m_style = new QComboBox(styleBox);
    std::vector<std::string> names;
    KE::ListRhythmStyles(names);
    for (const std::string& name : names) m_style->addItem(QString::fromStdString(name));
    m_description = new QLabel(styleBox);
    m_description->setWordWrap(true);
    // Reserves room for four lines of text, so that switching between short and longer
    // descriptions does not make the layout jump.
    m_description->setMinimumHeight(m_description->fontMetrics().lineSpacing() * 4);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    styleLayout->addWidget(m_style);
    styleLayout->addWidget(m_description, 1);
    layout->addWidget(styleBox, 0, 0, 2, 1);

    auto* voiceBox = group(QStringLiteral("Detect and Display Voices"), this);
    auto* voiceLayout = new QVBoxLayout(voiceBox);
    m_voices = new QButtonGroup(this);
    const QString voiceTexts[2] = {QStringLiteral("Single Voice Only"),
                                   QStringLiteral("Split (Upper and Lower) Voices")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(voiceTexts[i], voiceBox);
        // The id is the stored value: 0 for a single voice, 1 for split voices.
        m_voices->addButton(b, i);
        voiceLayout->addWidget(b);
    }
    layout->addWidget(voiceBox, 0, 1);

    auto* tiesBox = group(QStringLiteral("To Reduce Number of Ties..."), this);
    auto* tiesLayout = new QVBoxLayout(tiesBox);
    m_overlaps = new QCheckBox(QStringLiteral("Remove Overlaps of Notes"), tiesBox);
    tiesLayout->addWidget(m_overlaps);
    layout->addWidget(tiesBox, 1, 1);

    auto* restBox = group(QStringLiteral("Remove Rests Smaller Than . . ."), this);
    auto* restLayout = new QVBoxLayout(restBox);
    m_rests = new QButtonGroup(this);
    const QString restTexts[4] = {QStringLiteral("Quarter Rest"), QStringLiteral("8th Rest"),
                                  QStringLiteral("16th Rest"), QStringLiteral("Do Not Remove Rests")};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(restTexts[i], restBox);
        // The id doubles as the index into kRestTicks.
        m_rests->addButton(b, i);
        restLayout->addWidget(b);
    }
    layout->addWidget(restBox, 2, 0);

    auto* ornamentBox = group(QStringLiteral("Transcribe Ornaments"), this);
    auto* ornamentLayout = new QVBoxLayout(ornamentBox);
    m_grace = new QCheckBox(QStringLiteral("Grace notes"), ornamentBox);
    m_trills = new QCheckBox(QStringLiteral("Trills"), ornamentBox);
    m_tremolos = new QCheckBox(QStringLiteral("Tremelos"), ornamentBox);
    for (QCheckBox* box : {m_grace, m_trills, m_tremolos}) ornamentLayout->addWidget(box);
    ornamentLayout->addStretch(1);
    layout->addWidget(ornamentBox, 2, 1);

    // Connected only after the list has been filled, so adding the styles does not trigger a
    // description lookup; Load shows the first one.
    connect(m_style, &QComboBox::currentIndexChanged, this, [this](int) { showDescription(); });
    Load(nullptr);
}

// Looks the description up by the style's name, not its index, so the list order is free to
// change.
void CTranscriptionChoices::showDescription() {
    std::string text;
    KE::GetRhythmStyleDescription(m_style->currentText().toStdString(), text);
    m_description->setText(QString::fromStdString(text));
}

// Sets each control from its setting, or from the default when settings is null. It writes nothing
// back, so it can be called repeatedly to discard what the user changed in the panel.
void CTranscriptionChoices::Load(CAppSettings* settings) {
    const QString style = settings ? QString::fromStdString(settings->GetRhythmStyle()) : QStringLiteral("?");
    const int index = m_style->findText(style, Qt::MatchExactly);
    // A stored style that is no longer in the list selects the first entry instead of leaving the
    // box without a choice.
    m_style->setCurrentIndex(index < 0 ? 0 : index);
    // The combo box sends no change signal when the index stays the same, so the description is
    // refreshed explicitly.
    showDescription();
    m_overlaps->setChecked(stored(settings, ESetting::RemoveOverlappingNotes) != 0);
    // Any nonzero stored value counts as split. Checking one button of the exclusive group clears
    // the other.
    m_voices->button(stored(settings, ESetting::TranscribeSplitVoices) != 0 ? 1 : 0)->setChecked(true);
    m_rests->button(RestChoiceOfTicks(stored(settings, ESetting::MinRestNotRemoved)))->setChecked(true);
    m_grace->setChecked(stored(settings, ESetting::TranscribeGraceNotes) != 0);
    m_trills->setChecked(stored(settings, ESetting::TranscribeTrills) != 0);
    m_tremolos->setChecked(stored(settings, ESetting::TranscribeTremelos) != 0);
}

QString CTranscriptionChoices::RhythmStyle() const { return m_style->currentText(); }

void CTranscriptionChoices::Fill(KE::CTranscriptionOptions& options) const {
    // Without a current entry the first style in the list is used. The style is applied before the
    // single fields, so that whatever it sets there, the user's own choices below win.
    options.ApplyRhythmStyle(m_style->currentIndex() < 0 ? m_style->itemText(0).toStdString()
                                                         : RhythmStyle().toStdString());
    options.smallestKeptRest = TicksOfRestChoice(m_rests->checkedId());
    options.splitVoices = m_voices->checkedId() == 1 ? 1 : 0;
    options.removeOverlaps = m_overlaps->isChecked() ? 1 : 0;
    options.graceNotes = m_grace->isChecked() ? 1 : 0;
    options.trills = m_trills->isChecked() ? 1 : 0;
    options.tremolos = m_tremolos->isChecked() ? 1 : 0;
}

// Writes the same values Load reads, in the same encoding, so storing and loading again restores
// the panel. A null settings object makes it do nothing.
void CTranscriptionChoices::Store(CAppSettings* settings) const {
    if (!settings) return;
    settings->Set(ESetting::RemoveOverlappingNotes, m_overlaps->isChecked() ? 1 : 0);
    settings->Set(ESetting::TranscribeSplitVoices, m_voices->checkedId() == 1 ? 1 : 0);
    // Stores ticks and not the button id, which is why Load has to map the value back.
    settings->Set(ESetting::MinRestNotRemoved, TicksOfRestChoice(m_rests->checkedId()));
    // With no style selected the stored name is kept rather than replaced by an empty one.
    if (m_style->currentIndex() >= 0) settings->SetRhythmStyle(RhythmStyle().toStdString());
    settings->Set(ESetting::TranscribeGraceNotes, m_grace->isChecked() ? 1 : 0);
    settings->Set(ESetting::TranscribeTrills, m_trills->isChecked() ? 1 : 0);
    settings->Set(ESetting::TranscribeTremelos, m_tremolos->isChecked() ? 1 : 0);
}

CTranscriptionOptionsDlg::CTranscriptionOptionsDlg(CAppSettings* settings, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_settings(settings ? settings : ProgramSettings()) {
    setWindowTitle(QStringLiteral("Transcription Options"));
    auto* layout = new QVBoxLayout(this);
    m_choices = new CTranscriptionChoices(this);
    // Replaces the defaults that the panel's constructor loaded.
    m_choices->Load(m_settings);
    layout->addWidget(m_choices);

    auto* recommend = group(QStringLiteral("Which types of staff adjustments to you wish to be recommended to you?"),
                            this);
    auto* recommendLayout = new QVBoxLayout(recommend);
    const QString texts[5] = {
        QStringLiteral("Keyboard staff probably should be split into RH and LH staves."),
        QStringLiteral("The order of a pair of keyboard staves probably should be switched from LH/RH to RH/LH."),
        QStringLiteral("The keyboard RH/LH staves should be ordered before other instrument staves."),
        QStringLiteral("The guitar part should be shown transposed an octave higher."),
        QStringLiteral("Two-notes chords in a staff that has mostly solo notes should be sequenced as two separated "
                       "notes.")};
    // The headings are inserted ahead of the first switch of each group, so switches 0 to 2 fall
    // under keyboard, 3 under guitar and 4 under solo parts.
    for (int i = 0; i < 5; ++i) {
        if (i == 0) recommendLayout->addWidget(new QLabel(QStringLiteral("For keyboard parts:"), recommend));
        if (i == 3) recommendLayout->addWidget(new QLabel(QStringLiteral("For guitar parts:"), recommend));
        if (i == 4)
            recommendLayout->addWidget(
                new QLabel(QStringLiteral("For single-note instruments and single vocal parts:"), recommend));
        m_recommend[i] = new QCheckBox(texts[i], recommend);
        m_recommend[i]->setChecked(stored(m_settings, kRecommendations[i]) != 0);
        recommendLayout->addWidget(m_recommend[i]);
    }
    layout->addWidget(recommend);

    auto* lyrics = group(QStringLiteral("Transcription of Lyrics"), this);
    auto* lyricLayout = new QHBoxLayout(lyrics);
    lyricLayout->addWidget(new QLabel(QStringLiteral("Hide lyrics with length greater than: "), lyrics));
    m_lyricLength = new QLineEdit(
        QString::number(m_settings ? m_settings->GetHideLyricsGreaterThanLength()
                                   : CAppSettings::Def(ESetting::HideLyricsGreaterThanLength).def),
        lyrics);
    m_lyricLength->setMaximumWidth(60);
    lyricLayout->addWidget(m_lyricLength);
    lyricLayout->addWidget(new QLabel(QStringLiteral("characters."), lyrics));
    lyricLayout->addStretch(1);
    layout->addWidget(lyrics);

    auto* note = new QLabel(QStringLiteral("NOTE: To apply these options to a currently opened song, use the "
                                           "Re-Transcribe command in the Staff menu."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(MakeButtonBox());
}

// Reads the length before touching the settings. A failed read leaves the dialog open with nothing
// written, so a half-stored state cannot arise from a mistyped number.
void CTranscriptionOptionsDlg::accept() {
    int length = 0;
    if (!ReadIntegerField(m_lyricLength, length, this)) return;
    if (m_settings) {
        m_choices->Store(m_settings);
        for (int i = 0; i < 5; ++i) m_settings->Set(kRecommendations[i], m_recommend[i]->isChecked() ? 1 : 0);
        m_settings->Set(ESetting::HideLyricsGreaterThanLength, length);
    }
    // The base class closes the dialog, so this comes last, after the values are stored.
    CDialogWithHelp::accept();
}

}  // namespace CX
