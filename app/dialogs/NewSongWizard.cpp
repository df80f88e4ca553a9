/*
 * Runs the five-step setup of a new song, working on the real song in the view's document while
 * the user answers. Choosing a template loads a new song at once; leaving a later step with Next
 * stores its values and queues a refit of that song. Both go through ApplyToSong, which detaches
 * the view from the old score, changes the song and waits for the layout. Finish queues the last
 * step the same way, and OnStepDone then turns undo back on and removes the wizard. Cancel sends
 * the view its close command instead. m_busy and m_finishing keep these paths from overlapping.
 */
#include "app/dialogs/NewSongWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizardPage>

#include <map>
#include <memory>
#include <vector>

#include "app/dialogs/KeyNameLists.h"
#include "app/dialogs/MeterDlg.h"
#include "app/dialogs/MusicPicture.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/document/CantrixDoc.h"
#include "app/shell/AppSettings.h"
#include "app/shell/BuiltInTemplates.h"
#include "app/shell/CommandId.h"
#include "app/shell/PromptService.h"
#include "app/view/CantrixView.h"
#include "app/view/PrintViewAdapter.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "app/view/StaffCommands.h"
#include "platform/core/AtomicFile.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/engrave/EngravePageText.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/PageText.h"

namespace CX {

namespace {

// Maps a view to the wizard working on it, so ActiveOf can answer for several open views.
// Finishing or cancelling removes the entry before the wizard object itself is deleted.
std::map<const CCantrixView*, CNewSongWizard*>& activeWizards() {
    static std::map<const CCantrixView*, CNewSongWizard*> wizards;
    return wizards;
}

constexpr const char* kMidiFileTemplate = "MidiFileDefault";
constexpr const char* kExtractedPartTemplate = "Extracted Part";
constexpr const char* kTitleField = "<songtitle>";

// The title the last step asks for shows through a page text holding the
// song-title field; a template without one gets it, centred at the top of
// the first page.
void EnsureTitleText(KE::CSong& song) {
    KE::CEngravePageTextList* texts = KE::CEngravePageTextList::GetOrAdd(nullptr, song, true);
    if (!texts) return;
    // ApplyToSong calls this after each load and refit, so a song that already has a text with the
    // field must be left as it is, or titles would pile up.
    for (KE::POSITION pos = texts->GetHeadPosition(); pos;)
        if (KE::CEngravePageText* text = texts->GetNext(pos);
            text && text->GetText().find(kTitleField) != std::string::npos)
            return;
    auto* title = new KE::CEngravePageText(nullptr, texts);
    title->SetText(nullptr, kTitleField);
    title->SetPosition(nullptr, 1, 1, 0, 0);
    title->SetPages(nullptr, 1, 0, 0);
    title->SetAlignment(nullptr, KE::kPageTextCentred);
    song.SetPageTextsChanged();
}

}  // namespace

// A step that reads its values back as it is left, forwards or backwards.
class CNewSongWizard::CStep : public QWizardPage {
public:
    CStep(CNewSongWizard& wizard, int step, const QString& title)
        : QWizardPage(&wizard), m_wizard(wizard), m_step(step) {
        setTitle(title);
    }
    // QWizard calls this when Next brings the step up, so one page can get it several times.
    // m_lastFirstShow and m_keyFirstShow keep the one-time filling from repeating and overwriting
    // what the user entered.
    void initializePage() override {
        if (m_step == kLastStep) m_wizard.firstShowLastStep();
        // The field a user types into first has the keyboard.
        QWidget* typed = m_step == kKeyStep        ? static_cast<QWidget*>(m_wizard.m_keySpin)
                         : m_step == kMeasuresStep ? m_wizard.m_measuresEdit
                         : m_step == kLastStep     ? m_wizard.m_titleEdit
                                                   : nullptr;
        // After the wizard has placed the focus itself.
        if (typed)
            QTimer::singleShot(0, typed, [typed] {
                typed->setFocus();
                if (auto* edit = qobject_cast<QLineEdit*>(typed)) edit->selectAll();
            });
        if (m_step == kKeyStep && m_wizard.m_keyFirstShow) {
            m_wizard.m_keyFirstShow = false;
            m_wizard.fillKeyLists();
        }
    }
    // The inherited version puts registered fields back to their initial values on Back; the empty
    // one leaves the step as the user left it.
    void cleanupPage() override {}
    // Next and Finish stay enabled whatever the fields hold; bad input is refused by leaveStep
    // when the user tries to move on.
    bool isComplete() const override { return true; }

    CNewSongWizard& m_wizard;
    int m_step;
};

// The order counts: the default beat groups, the template folder and the view choice are set
// before the steps are built, because the build functions copy them into their controls.
CNewSongWizard::CNewSongWizard(CCantrixView& view, CCantrixDoc& document, CAppSettings* settings)
    : QWizard(&view, Qt::Window), m_view(view), m_document(document), m_settings(settings) {
    setWindowTitle(QStringLiteral("New Song"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setOption(QWizard::HaveHelpButton, false);
    setAttribute(Qt::WA_DeleteOnClose);
    m_grouping = m_meter.GetDefaultBeatGrouping();
    if (m_settings) {
        m_folder = m_settings->GetTemplatesFolder();
        // A folder without templates (a first run) gets the program's own.
        CBuiltInTemplates::WriteWhereMissing(m_folder);
        m_windowView = m_settings->Get(ESetting::DefaultWindowView) == 1;
    }
    // This replaces an earlier wizard's entry for the same view, which is why the destructor
    // compares the pointer before it erases.
    activeWizards()[&m_view] = this;
    // QWizard::back is not virtual, so the button is detached from it and tied to this class's
    // back(), which reads the step's values before moving.
    button(QWizard::BackButton)->disconnect(this);
    connect(button(QWizard::BackButton), &QAbstractButton::clicked, this, [this] { back(); });
    buildTemplateStep();
    buildMeterStep();
    buildKeyStep();
    buildMeasuresStep();
    buildLastStep();
    // The default template is loaded at once, as if chosen.
    onTemplateChosen();
}

CNewSongWizard::~CNewSongWizard() {
    auto& wizards = activeWizards();
    // Finishing or cancelling has already removed the entry, and deletion comes later, so the view
    // may by now have a newer wizard whose entry must stay.
    auto it = wizards.find(&m_view);
    if (it != wizards.end() && it->second == this) wizards.erase(it);
}

CNewSongWizard* CNewSongWizard::ActiveOf(const CCantrixView* view) {
    auto& wizards = activeWizards();
    auto it = wizards.find(view);
    return it == wizards.end() ? nullptr : it->second;
}

QStringList CNewSongWizard::TemplateNames(const QString& folder) {
    QStringList names;
    if (folder.isEmpty()) return names;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.ond")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // Cuts the four characters of the extension, so "Piano.ond" becomes "Piano";
        // onTemplateChosen adds them again to build the path.
        const QString name = file.left(file.size() - 4);
        if (name == QLatin1String(kMidiFileTemplate) || name == QLatin1String(kExtractedPartTemplate)) continue;
        names << name;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Matches by prefix, ignoring case, and the first hit in list order wins: in "Piano", "Piano Trio"
// the name "piano" gives 0. An empty default name also gives 0 when the list has entries, and -1
// means no match.
int CNewSongWizard::DefaultIndex(const QStringList& names, const QString& defaultName) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].startsWith(defaultName, Qt::CaseInsensitive)) return i;
    return -1;
}

// ---- step 1: the ensemble ----

void CNewSongWizard::buildTemplateStep() {
    auto* page = new CStep(*this, kTemplateStep, QStringLiteral("What instrument or ensemble? (step 1 of 5)"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Choose the instrument or ensemble of the new song:"), page));
    m_templates = new QListWidget(page);
    m_templates->setObjectName(QStringLiteral("TemplateList"));
    layout->addWidget(m_templates, 1);
    auto* buttons = new QHBoxLayout;
    m_setDefault = new QPushButton(QStringLiteral("Set As Default"), page);
    auto* staffSetup = new QPushButton(QStringLiteral("Staff Setup"), page);
    buttons->addWidget(m_setDefault);
    buttons->addWidget(staffSetup);
    buttons->addStretch();
    layout->addLayout(buttons);
    const QStringList names = TemplateNames(m_folder);
    m_templates->addItems(names);
    const QString wanted = m_settings ? QString::fromStdString(m_settings->GetDefaultSongTemplate())
                                      : QStringLiteral("Piano");
    const int index = DefaultIndex(names, wanted);
    // The row is set before currentRowChanged is connected. Otherwise it would load a template
    // while the other steps' controls do not exist yet; the constructor does that load once they
    // do.
    if (index >= 0) m_templates->setCurrentRow(index);
    connect(m_templates, &QListWidget::currentRowChanged, this, [this] { onTemplateChosen(); });
    connect(m_setDefault, &QPushButton::clicked, this, [this] { onSetDefault(); });
    QPointer<CCantrixView> target(&m_view);
    connect(staffSetup, &QPushButton::clicked, this, [target] {
        // The command is queued so that it runs after the click has been handled. The inner call
        // needs no check of its own, as Qt drops calls queued to an object that has been
        // destroyed.
        if (target)
            QMetaObject::invokeMethod(
                target, [target] { target->OnCommand(CStaffCommands::kCmdStaffSetup); }, Qt::QueuedConnection);
    });
    setPage(kTemplateStep, page);
}

void CNewSongWizard::onTemplateChosen() {
    // ApplyToSong sets m_busy while it works, so a row change that arrives in the middle does not
    // start a second load inside the first.
    if (m_busy) return;
    // Without a current item the previous path is kept and loaded again.
    if (QListWidgetItem* item = m_templates->currentItem())
        m_templatePath = QDir(m_folder).filePath(item->text() + QStringLiteral(".ond"));
    ApplyToSong(true);
}

void CNewSongWizard::onSetDefault() {
    QListWidgetItem* item = m_templates->currentItem();
    if (!item) {
        CPromptService::Current().Ask(QString::fromLatin1(kSetDefaultMessage), EPromptButtons::Ok,
                                      EPromptIcon::Information);
        return;
    }
    if (m_settings) m_settings->SetDefaultSongTemplate(item->text().toStdString());
}

// ---- step 2: the meter ----

void CNewSongWizard::buildMeterStep() {
    auto* page = new CStep(*this, kMeterStep, QStringLiteral("What is the meter of the new song? (step 2 of 5)"));
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    m_meterChoices = new QButtonGroup(page);
    // Radio order of the choices; pictures beside all but "Other:".
    static const char* const texts[] = {"4/4", "2/2", "3/4", "Common time", "Cut time", "6/8", "2/4", "Other:"};
    // The loop index is at once the choice number, the button id and the index into texts and
    // m_meterPictures, so these must keep the same order.
    for (int choice = 0; choice < CMeterDlg::kChoiceCount; ++choice) {
        auto* radio = new QRadioButton(QString::fromLatin1(texts[choice]), page);
        m_meterChoices->addButton(radio, choice);
        // Four choices go in a row, with the picture above its button: choice 5 gets column 2, its
        // picture in row 2 and its button in row 3. "Other:" is choice 7, with its button in row
        // 3, column 6, so its fields go in column 7.
        const int column = choice % 4 * 2;
        const int row = choice / 4 * 2;
        grid->addWidget(radio, row + 1, column);
        if (choice == CMeterDlg::kOtherChoice) continue;
        auto* picture = new CMusicPicture(page, QSize(48, 56));
        const KE::CMeterDef meter = CMeterDlg::MeterOfChoice(choice);
        picture->SetPainter([meter](QPainter& painter, const QRect& rect) {
            const KE::CMeterDef fitting(4, 4);
            DrawMeterPicture(painter, rect, meter, &fitting);
        });
        picture->SetClicked([this, choice] {
            m_meterChoices->button(choice)->setChecked(true);
            onMeterChoice(choice);
        });
        m_meterPictures[choice] = picture;
        grid->addWidget(picture, row, column);
    }
    auto* other = new QHBoxLayout;
    m_numerator = new QLineEdit(page);
    m_numerator->setMaximumWidth(80);
    m_denominator = new QComboBox(page);
    m_denominator->addItems(
        {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("32")});
    other->addWidget(m_numerator);
    other->addWidget(new QLabel(QStringLiteral("/"), page));
    other->addWidget(m_denominator);
    other->addStretch();
    grid->addLayout(other, 3, 7);
    layout->addLayout(grid);
    auto* beams = new QHBoxLayout;
    beams->addWidget(new QLabel(QStringLiteral("Beam groups:"), page));
    m_beams = new QLineEdit(page);
    beams->addWidget(m_beams);
    beams->addWidget(new QLabel(QStringLiteral("of"), page));
    m_unitPicture = new CMusicPicture(page, QSize(32, 40));
    m_unitPicture->SetPainter([this](QPainter& painter, const QRect& rect) {
        // A whole note is 1920 ticks, so a denominator of 8 draws a note of 240 ticks, an eighth.
        // Without a usable denominator the eighth is shown, which also avoids dividing by zero.
        const int den = m_grouping.m_den > 0 ? int(m_grouping.m_den) : 8;
        DrawNotePicture(painter, rect, 1920 / den);
    });
    beams->addWidget(m_unitPicture);
    beams->addStretch();
    layout->addLayout(beams);
    layout->addStretch();
    meterToControls();
    m_beams->setText(QString::fromStdString(m_grouping.FormatNumerator()));
    // idClicked, textEdited and activated report user actions and not changes made by code, so
    // meterToControls can fill these controls without calling the handlers again.
    connect(m_meterChoices, &QButtonGroup::idClicked, this, [this](int choice) { onMeterChoice(choice); });
    connect(m_numerator, &QLineEdit::textEdited, this, [this] { onOtherEdited(); });
    connect(m_denominator, &QComboBox::activated, this, [this] { onOtherEdited(); });
    // Typed beam groups are not parsed here; leaveMeterStep reads them when the user moves on, so
    // half-typed text raises no message.
    connect(m_beams, &QLineEdit::textEdited, this, [this] { m_unitPicture->update(); });
    setPage(kMeterStep, page);
}

CMusicPicture* CNewSongWizard::MeterPicture(int choice) const {
    // "Other:" is choice 7 and has no picture, so it gives null just as a number out of range
    // does.
    return choice >= 0 && choice < 7 ? m_meterPictures[choice] : nullptr;
}

// Shows m_meter in the controls, with the radio button worked out from the meter itself. The
// stored numerator and denominator texts are refreshed just for a valid "Other" meter; in other
// cases the last texts are put back, so the user's entry survives a visit to another choice.
void CNewSongWizard::meterToControls() {
    m_meterChoice = CMeterDlg::ChoiceOf(m_meter);
    if (m_meterChoice == CMeterDlg::kOtherChoice && m_numeratorValid) {
        m_numeratorText = QString::fromStdString(m_meter.FormatNumerator());
        m_denominatorText = QString::number(m_meter.m_den);
    }
    const QSignalBlocker block(m_meterChoices);
    m_meterChoices->button(m_meterChoice)->setChecked(true);
    m_numerator->setText(m_numeratorText);
    // Index 1, "4", stands when no entry matches the stored text. A stored "8" moves the selection
    // to index 2.
    m_denominator->setCurrentIndex(1);
    for (int i = 0; i < m_denominator->count(); ++i)
        if (m_denominator->itemText(i).startsWith(m_denominatorText)) {
            m_denominator->setCurrentIndex(i);
            break;
        }
    m_unitPicture->update();
}

void CNewSongWizard::controlsToMeter() {
    // checkedId is -1 when no button is checked, which then counts as choice 0.
    m_meterChoice = std::max(0, m_meterChoices->checkedId());
    m_numeratorText = m_numerator->text();
    m_denominatorText = m_denominator->currentText();
    if (m_meterChoice != CMeterDlg::kOtherChoice) {
        m_meter = CMeterDlg::MeterOfChoice(m_meterChoice);
        return;
    }
    // The text is parsed into a local meter, so a failed parse leaves m_meter at its last good
    // value and is remembered in m_numeratorValid for leaveMeterStep to refuse.
    KE::CMeterDef other(1, m_denominatorText.toInt());
    m_numeratorValid = CMeterDlg::ParseGroups(m_numeratorText.trimmed(), other);
    if (m_numeratorValid) {
        other.m_symbol = 0;
        m_meter = other;
    }
}

void CNewSongWizard::onMeterChoice(int choice) {
    m_meterChoices->button(choice)->setChecked(true);
    controlsToMeter();
    // Picking a meter replaces the beam groups with that meter's default ones, including groups
    // the user typed for the meter before.
    m_grouping = m_meter.GetDefaultBeatGrouping();
    m_beams->setText(QString::fromStdString(m_grouping.FormatNumerator()));
    meterToControls();
}

// Typing in the fields selects "Other:" by itself. meterToControls is left out on purpose here: it
// would set the numerator text again and move the cursor while the user is typing. The beam groups
// follow as soon as the numerator is valid.
void CNewSongWizard::onOtherEdited() {
    m_meterChoices->button(CMeterDlg::kOtherChoice)->setChecked(true);
    controlsToMeter();
    if (m_numeratorValid) {
        m_grouping = m_meter.GetDefaultBeatGrouping();
        m_beams->setText(QString::fromStdString(m_grouping.FormatNumerator()));
    }
    m_unitPicture->update();
}

// Gives false, with a message at the field concerned, until the meter and the beam groups can both
// be read and cover the same measure length. The meter is read first because the groups are
// compared with it.
bool CNewSongWizard::leaveMeterStep() {
    controlsToMeter();
    if (m_meterChoice == CMeterDlg::kOtherChoice && !m_numeratorValid) {
        RefuseField(QString::fromLatin1(CMeterDlg::kNumeratorMessage), m_numerator, this);
        return false;
    }
    if (!CMeterDlg::ParseGroups(m_beams->text().trimmed(), m_grouping)) {
        RefuseField(QString::fromLatin1(CMeterDlg::kBeamMessage), m_beams, this);
        return false;
    }
    // With 480 ticks a quarter, 6/8 lasts 1440 ticks. Beam groups of 3 and 3 eighths match it,
    // while 3 and 2 make 1200 and are refused if the meter has a single group.
    if (m_grouping.GetMeasureTicks() != m_meter.GetMeasureTicks()) {
        if (m_meter.GetGroupCount() < 2) {
            RefuseField(QString::fromLatin1(CMeterDlg::kBeamLengthMessage), m_beams, this);
            return false;
        }
        // An additive meter's own groups are its beam groups.
        m_grouping = m_meter;
        m_beams->setText(QString::fromStdString(m_grouping.FormatNumerator()));
    }
    return true;
}

// ---- step 3: the key ----

void CNewSongWizard::buildKeyStep() {
    auto* page = new CStep(*this, kKeyStep,
                           QStringLiteral("What is the key signature for the new song? (step 3 of 5)"));
    auto* layout = new QHBoxLayout(page);
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Major Key:"), page), 0, 0);
    // Filled when the step is first shown: the names take the song's fonts,
    // and the song is replaced whenever a template is loaded.
    m_major = new CKeyNameComboBox(page);
    lists->addWidget(m_major, 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("Minor Key:"), page), 1, 0);
    m_minor = new CKeyNameComboBox(page);
    lists->addWidget(m_minor, 1, 1);
    lists->setRowStretch(2, 1);
    layout->addLayout(lists);
    m_keySpin = new QSpinBox(page);
    // Flats are negative and sharps positive. Real keys run from -7 to 7; the outer values -8 and
    // 8 exist so that onKeySpin can notice a step past the end and wrap it.
    m_keySpin->setRange(-8, 8);
    m_keySpin->setMaximumWidth(60);
    // Set before valueChanged is connected, so onKeySpin does not run while the key lists are
    // still unfilled.
    m_keySpin->setValue(m_key.m_kind == KE::kKeyFlats ? -int(m_key.m_count) : int(m_key.m_count));
    layout->addWidget(m_keySpin);
    m_keyPicture = new CMusicPicture(page, QSize(140, 80));
    m_keyPicture->SetPainter([this](QPainter& painter, const QRect& rect) {
        painter.fillRect(rect, Qt::white);
        KE::CScrivelDC::DrawKeyPreview(&painter, m_key.m_count, m_key.m_kind, KE::kClefTreble, 90, rect);
    });
    layout->addWidget(m_keyPicture, 1);
    connect(m_keySpin, &QSpinBox::valueChanged, this, [this](int position) { onKeySpin(position); });
    connect(m_major, &QComboBox::activated, this, [this] { onKeyCombo(true); });
    connect(m_minor, &QComboBox::activated, this, [this] { onKeyCombo(false); });
    setPage(kKeyStep, page);
}

// Gives both lists the document's present song and selects m_key in them again, since Init
// rebuilds them. It has to run again after a template load, because that replaces the song the
// lists were set up with.
void CNewSongWizard::fillKeyLists() {
    const QSignalBlocker blockMajor(m_major);
    const QSignalBlocker blockMinor(m_minor);
    m_major->Init(true, m_document.GetSong());
    m_minor->Init(false, m_document.GetSong());
    m_major->SelectKey(int(m_key.m_count), int(m_key.m_kind));
    m_minor->SelectKey(int(m_key.m_count), int(m_key.m_kind));
}

void CNewSongWizard::onKeySpin(int position) {
    // The spin wraps round: past 7 flats comes 7 sharps, and back.
    if (position == -8 || position == 8) {
        // The corrected value is set with signals blocked, or valueChanged would call this method
        // again from inside itself. From 8 the position becomes -7, that is 7 flats.
        const QSignalBlocker block(m_keySpin);
        position = position < 0 ? 7 : -7;
        m_keySpin->setValue(position);
    }
    m_key.m_count = std::abs(position);
    // The sign becomes the kind and the size becomes the count: -3 is 3 flats, 2 is 2 sharps, and
    // 0 has a kind of its own.
    m_key.m_kind = position == 0 ? KE::kKeyNoAccidentals : position < 0 ? KE::kKeyFlats : KE::kKeySharps;
    m_major->SelectKey(int(m_key.m_count), int(m_key.m_kind));
    m_minor->SelectKey(int(m_key.m_count), int(m_key.m_kind));
    m_keyPicture->update();
}

// The list the user picked from sets m_key; the other list and the spin box then follow. The spin
// box is blocked so that onKeySpin does not handle the same change once more.
void CNewSongWizard::onKeyCombo(bool major) {
    m_key = (major ? m_major : m_minor)->GetKey();
    (major ? m_minor : m_major)->SelectKey(int(m_key.m_count), int(m_key.m_kind));
    const QSignalBlocker block(m_keySpin);
    m_keySpin->setValue(m_key.m_kind == KE::kKeyFlats ? -int(m_key.m_count) : int(m_key.m_count));
    m_keyPicture->update();
}

// ---- step 4: the measures ----

void CNewSongWizard::buildMeasuresStep() {
    auto* page = new CStep(*this, kMeasuresStep,
                           QStringLiteral("How many measures should the new song start with? (step 4 of 5)"));
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Number of measures:"), page));
    m_measuresEdit = new QLineEdit(QString::number(m_measures), page);
    m_measuresEdit->setMaximumWidth(80);
    row->addWidget(m_measuresEdit);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("You can add or remove measures later."), page));
    layout->addStretch();
    setPage(kMeasuresStep, page);
}

// ---- step 5: title, view and page setup ----

void CNewSongWizard::buildLastStep() {
    auto* page = new CStep(*this, kLastStep, QStringLiteral("Some last questions (step 5 of 5)"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("Title:"), page));
    m_titleEdit = new QLineEdit(page);
    title->addWidget(m_titleEdit, 1);
    layout->addLayout(title);
    m_windowRadio = new QRadioButton(QStringLiteral("Window View"), page);
    m_pageRadio = new QRadioButton(QStringLiteral("Page View"), page);
    auto* views = new QButtonGroup(page);
    views->addButton(m_windowRadio, 0);
    views->addButton(m_pageRadio, 1);
    layout->addWidget(m_windowRadio);
    layout->addWidget(m_pageRadio);
    m_defaultPageSetup = new QCheckBox(QStringLiteral("Do you wish to use your default page setup?"), page);
    layout->addWidget(m_defaultPageSetup);
    auto* review = new QPushButton(QStringLiteral("Review or Change Page Setup"), page);
    layout->addWidget(review, 0, Qt::AlignLeft);
    layout->addStretch();
    (m_windowView ? m_windowRadio : m_pageRadio)->setChecked(true);
    connect(review, &QPushButton::clicked, this, [this] { reviewPageSetup(); });
    setPage(kLastStep, page);
}

// Lays the saved defaults over a copy of the part's options and compares the two, so an option
// that the defaults leave alone cannot cause a difference. Without settings or a part the answer
// is false.
bool CNewSongWizard::defaultPageSetupEqualsPart() const {
    KE::CSong* song = m_document.GetSong();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part || !m_settings) return false;
    KE::CPageOptions defaults = part->GetPageOptions();
    m_settings->ApplyPageSetupDefaults(defaults);
    return defaults == part->GetPageOptions();
}

// Fills the step from the song the first time it is shown; later visits keep the typed title and
// the check box. The page options found now are what finish() later compares with the defaults.
void CNewSongWizard::firstShowLastStep() {
    if (!m_lastFirstShow) return;
    m_lastFirstShow = false;
    KE::CSong* song = m_document.GetSong();
    m_title = song ? QString::fromStdString(song->GetTitle()) : QString();
    if (KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr)
        m_firstPageOptions = part->GetPageOptions();
    m_useDefaultPageSetup = defaultPageSetupEqualsPart();
    m_titleEdit->setText(m_title);
    m_defaultPageSetup->setChecked(m_useDefaultPageSetup);
}

// The controls are stored first, so the dialog gets the check box as it stands now. pageSetup is a
// replaceable callback; when it is empty the printer page setup is opened for this view.
void CNewSongWizard::reviewPageSetup() {
    m_title = m_titleEdit->text();
    m_windowView = m_windowRadio->isChecked();
    m_useDefaultPageSetup = m_defaultPageSetup->isChecked();
    if (pageSetup) {
        pageSetup(m_useDefaultPageSetup);
    } else {
        CPrintViewAdapter target(m_view);
        CPrinterPageSetupMgr::PageSetup(&target, m_useDefaultPageSetup, true);
    }
    // The dialog may have changed the part's options or the defaults, so the check box is worked
    // out again from both instead of keeping its earlier state.
    m_useDefaultPageSetup = defaultPageSetupEqualsPart();
    m_defaultPageSetup->setChecked(m_useDefaultPageSetup);
}

// ---- moving between steps ----

bool CNewSongWizard::leaveStep(int step) {
    switch (step) {
    case kMeterStep:
        return leaveMeterStep();
    case kKeyStep:
        // The major list can speak for the whole step because onKeySpin and onKeyCombo keep it on
        // the same key as the spin box and the minor list.
        m_key = m_major->GetKey();
        return true;
    case kMeasuresStep: {
        // A local copy takes the number, so a refused entry leaves m_measures unchanged. Accepted
        // values run from 1 to kMaxMeasures.
        int count = m_measures;
        if (!ReadIntegerField(m_measuresEdit, count, 1, kMaxMeasures, true, this)) return false;
        m_measures = count;
        return true;
    }
    case kLastStep:
        m_title = m_titleEdit->text();
        m_windowView = m_windowRadio->isChecked();
        m_useDefaultPageSetup = m_defaultPageSetup->isChecked();
        return true;
    default:
        return true;
    }
}

bool CNewSongWizard::validateCurrentPage() {
    const int step = currentId();
    if (!leaveStep(step)) return false;
    if (step == kLastStep) {
        // Finish is refused while ApplyToSong is still changing the song; the user can press it
        // again afterwards.
        if (m_busy) return false;
        finish();
        return true;
    }
    // The template is applied as it is chosen; the others once they are left.
    if (step != kTemplateStep && !m_busy) postStep(step);
    return true;
}

// Going back stores the step's values but queues no refit. They reach the song with the next
// ApplyToSong, which passes on the values of all steps and not just the latest one.
void CNewSongWizard::back() {
    if (!leaveStep(currentId())) return;
    QWizard::back();
}

// Queued, so the wizard can turn the page before the refit and layout begin. The wizard may be
// deleted before the call arrives, which is why the lambda holds a QPointer and checks it.
void CNewSongWizard::postStep(int step) {
    QPointer<CNewSongWizard> self(this);
    QMetaObject::invokeMethod(
        &m_view,
        [self, step] {
            if (self) self->OnStepDone(step);
        },
        Qt::QueuedConnection);
}

// Runs from the queue once a step has been left. The template step needs nothing here, since
// onTemplateChosen has applied it already; the last step is applied like the others and then ends
// the wizard.
void CNewSongWizard::OnStepDone(int step) {
    if (step <= kTemplateStep) return;
    ApplyToSong(false);
    if (step != kLastStep) return;
    KE::CSong* song = m_document.GetSong();
    // Undo comes back on after the final ApplyToSong, which turns it off. The wizard's own changes
    // therefore stay out of the history and the user's first edit starts it.
    if (song) song->SetUndoEnabled(1);
    if (m_windowView) m_view.SetWindowView();
    m_view.JoinEditCycle();
    // Removed now because deleteLater waits for the event loop, and until then ActiveOf would
    // still report a wizard that has finished.
    activeWizards().erase(&m_view);
    m_view.SetZoomPercent(CQVView::kNoZoomPercent);
    m_view.ScrollTo(0, 0);
    hide();
    deleteLater();
}

// With reload a new song is loaded from m_templatePath; without it the present song is refitted to
// the stored values. An empty title is passed on as "Title" in both cases. m_busy stays set until
// the layout is finished.
void CNewSongWizard::ApplyToSong(bool reload) {
    m_busy = true;
    // Layout is stopped before the song is touched, so that it does not read measures while they
    // are being replaced or deleted.
    m_view.StopLayout();
    if (reload) {
        // A new song object: the view lets go of the old one's score and history first.
        m_view.LeaveEditCycle();
        m_view.ReleaseScore();
        // An empty path is the built-in template, which the document always has.
        if (!m_document.LoadTemplateSong(m_templatePath, m_measures, m_meter, m_grouping, m_key,
                                         m_title.isEmpty() ? QStringLiteral("Title") : m_title, true) &&
            !m_templatePath.isEmpty()) {
            // Reached when a chosen file could not be loaded. The work then goes on with whatever
            // song the document holds.
            const QString message = QString::fromLatin1(kCannotOpenTemplate).arg(m_templatePath);
            m_view.ShowStatusText(message);
            CPromptService::Current().Ask(message, EPromptButtons::Ok, EPromptIcon::Warning);
        }
        m_view.OnSongReplaced(m_document.GetSong());
        // Before the key step has been shown there is nothing to refresh, as its first display
        // fills the lists from the song current at that time.
        if (!m_keyFirstShow) fillKeyLists();
    } else {
        // The same song refitted. Its measures come and go, so the view lays
        // it out with a new score: the old pages would keep measures the
        // refit deleted.
        m_view.LeaveEditCycle();
        m_view.ReleaseScore();
        m_document.FitTemplateSong(m_measures, m_meter, m_grouping, m_key,
                                   m_title.isEmpty() ? QStringLiteral("Title") : m_title);
        m_view.OnSongReplaced(m_document.GetSong());
    }
    KE::CSong* song = m_document.GetSong();
    if (song) {
        // Switched off again on each pass, because a loaded song is a new object; the title text
        // and the changes below are then not recorded for undo.
        song->SetUndoEnabled(0);
        EnsureTitleText(*song);
        song->SetHideRestingStaves(0);
        song->MarkAllMeasuresDirty(true);
    }
    m_view.EngraveAndLayout(-1, true);
    // The next step starts from a finished layout, never a running one.
    if (KE::CScore* score = m_view.GetScore()) score->WaitForLayout();
    m_busy = false;
    // Queued, as the view's own updates may take the focus first.
    QPointer<CNewSongWizard> self(this);
    QTimer::singleShot(0, this, [self] {
        // OnStepDone hides the wizard right after the last ApplyToSong, and this check keeps a
        // hidden wizard from being raised again.
        if (self && self->isVisible()) {
            self->raise();
            self->activateWindow();
        }
    });
}

// Saves the view choice, applies the default page setup if asked for, and queues the last step.
// The wizard stays open until OnStepDone has applied that step.
void CNewSongWizard::finish() {
    if (m_settings) m_settings->Set(ESetting::DefaultWindowView, m_windowView ? 1 : 0);
    KE::CSong* song = m_document.GetSong();
    if (m_useDefaultPageSetup && song && m_settings) {
        KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
        // Starts from the part's present options, so whatever the defaults do not set is kept when
        // the result goes to the parts.
        KE::CPageOptions defaults = part ? part->GetPageOptions() : KE::CPageOptions();
        m_settings->ApplyPageSetupDefaults(defaults);
        if (KE::CListStaffArrangement* parts = song->GetPartList())
            parts->ApplyPageOptionsToParts(nullptr, nullptr, defaults);
        // The file is rewritten when its options, as first seen at the last step, differ from the
        // result, so the next song from this template starts with the defaults. The length test
        // also rules out the empty path of the built-in template. A failed rewrite does not stop
        // the new song.
        if (!(m_firstPageOptions == defaults) && m_templatePath.size() > 2) rewriteTemplateWithDefaultPageSetup();
    }
    // From here done() ignores further requests to finish or cancel until the queued step has run
    // and removed the wizard.
    m_finishing = true;
    postStep(kLastStep);
}

// Changes the page setup in the template file itself. m_settings must not be null, which finish()
// has checked. A failed load or an exception just gives false, while a failed write also tells the
// user.
bool CNewSongWizard::rewriteTemplateWithDefaultPageSetup() {
    std::unique_ptr<KE::CSong> copy;
    KE::CSongLoadOptions options;
    options.quiet = true;
    try {
        // The template is loaded afresh instead of saving the document's song, so the title,
        // meter, key and measures entered in the wizard do not end up in the template.
        if (!KE::CSong::LoadFromFile(m_templatePath.toStdString(), options, copy) || !copy) return false;
        copy->SetUndoEnabled(0);
        KE::CPageOptions defaults;
        if (KE::CStaffArrangement* part = copy->GetCurrentStaffArrangement()) defaults = part->GetPageOptions();
        m_settings->ApplyPageSetupDefaults(defaults);
        if (KE::CListStaffArrangement* parts = copy->GetPartList())
            parts->ApplyPageOptionsToParts(nullptr, nullptr, defaults);
        std::vector<std::uint8_t> bytes;
        copy->SaveToMemory(bytes);
        // The template is replaced only once the whole new file is written.
        if (!CAtomicFile::Write(QFile::encodeName(m_templatePath).toStdString(), bytes.data(), bytes.size())) {
            CPromptService::Current().Ask(
                QStringLiteral("The template %1 could not be updated with the default page setup.").arg(m_templatePath),
                EPromptButtons::Ok, EPromptIcon::Warning);
            return false;
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Takes both Finish and Cancel and does not call the base class, whose version would close the
// dialog at once. After Finish the wizard has to stay until the last step is applied.
void CNewSongWizard::done(int result) {
    if (m_finishing) return;
    if (result == QDialog::Accepted) {
        // Finish: checked as Next is; the view ends the wizard once the last step is applied.
        validateCurrentPage();
        return;
    }
    // Cancel: the new document is closed through the ordinary close command;
    // a song that was never begun has nothing to save.
    activeWizards().erase(&m_view);
    // Both modified marks are cleared before the close command is queued, so the command finds an
    // unmodified document.
    if (KE::CSong* song = m_document.GetSong()) song->ClearModified();
    m_document.SetModifiedFlag(false);
    // Queued so that done() returns before the view begins to close; the view is the wizard's
    // parent and would take the wizard with it.
    QPointer<CCantrixView> target(&m_view);
    QMetaObject::invokeMethod(
        &m_view,
        [target] {
            if (target) target->OnCommand(CommandId::WindowCloseView);
        },
        Qt::QueuedConnection);
    // The base class is not called and close() is not used, so the delete-on-close attribute does
    // not act and the wizard has to hide and delete itself.
    hide();
    deleteLater();
}

}  // namespace CX
