/*
 * Lets the user choose, add, save and remove chord styles, each a name with five on/off chord type
 * flags kept in an ini file. The chooser holds the flags and also the check boxes that show them,
 * and Exchange copies between the two: from the boxes before a save, to the boxes after a load.
 * Attach, directly or through Build, must come before Init, which works on the combo box it
 * supplies. The dialog wires the buttons to the chooser and puts the Exchange calls around each
 * command.
 */
#include "app/dialogs/ChordStyleDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "app/dialogs/DialogFields.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"

namespace CX {

namespace {
constexpr const char* kDefaultStyle = "Default";
}

// Gives an empty path when there are no program settings.
std::string ProgramChordStyleFile() {
    CAppSettings* settings = ProgramSettings();
    return settings ? settings->Folders().GetPath(kPathIniFile).toStdString() : std::string();
}

// ---- chooser ----

void CChordStyleChooser::Attach(QWidget* owner, QComboBox* combo, const std::array<QCheckBox*, 5>& boxes,
                                const std::string& iniPath) {
    m_owner = owner;
    m_combo = combo;
    m_boxes = boxes;
    m_ini = iniPath;
    m_combo->setEditable(true);
    // Enter in the editable box must not add an item, since the list is to show stored styles and
    // a typed text is not one until it is written.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    // The activated signal comes from a pick by the user, not from setCurrentIndex, so FillCombo
    // and SelectName do not load a style. The owner is the context object, which ends the
    // connection when it is destroyed; until then the chooser must stay alive, as the lambda holds
    // its address.
    QObject::connect(m_combo, &QComboBox::activated, m_owner, [this] { OnSelChange(); });
}

QGroupBox* CChordStyleChooser::Build(QWidget* owner, const std::string& iniPath, bool withButtons) {
    auto* frame = new QGroupBox(QStringLiteral("Detect types of chords"), owner);
    auto* layout = new QVBoxLayout(frame);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Music style:"), frame));
    auto* combo = new QComboBox(frame);
    combo->setObjectName(QStringLiteral("combo1338"));
    combo->setMinimumWidth(160);
    row->addWidget(combo, 1);
    if (withButtons) {
        const char* texts[] = {"Add", "Remove", "Save"};
        // BuildChooser looks the buttons up by these object names, so a change here must be made
        // there too.
        const char* names[] = {"button1339", "button1340", "button1343"};
        for (int i = 0; i < 3; ++i) {
            auto* b = new QPushButton(QString::fromLatin1(texts[i]), frame);
            b->setObjectName(QString::fromLatin1(names[i]));
            b->setAutoDefault(false);
            row->addWidget(b);
        }
    }
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("A music style defines the types of chords."), frame));
    layout->addWidget(
        new QLabel(QStringLiteral("Choose any combination of the following chord types (or none at all):"), frame));
    auto* boxes = new QHBoxLayout;
    // The order must match the flags array in Exchange, which pairs boxes and flags by index
    // alone.
    const char* boxTexts[] = {"9th, 11th, and 13th", "Major 7th", "6th", "sus4", "Aug"};
    const char* boxNames[] = {"check1516", "check2626", "check2627", "check2637", "check2628"};
    std::array<QCheckBox*, 5> checks{};
    for (int i = 0; i < 5; ++i) {
        checks[size_t(i)] = new QCheckBox(QString::fromLatin1(boxTexts[i]), frame);
        checks[size_t(i)]->setObjectName(QString::fromLatin1(boxNames[i]));
        boxes->addWidget(checks[size_t(i)]);
    }
    layout->addLayout(boxes);
    layout->addWidget(
        new QLabel(QStringLiteral("The following types of chords are detected regardless of music style:"), frame));
    for (const char* line : {"*  major and minor", "*  full- and half-diminished", "*  7th"})
        layout->addWidget(new QLabel(QString::fromLatin1(line), frame));
    Attach(owner, combo, checks, iniPath);
    return frame;
}

void CChordStyleChooser::Exchange(bool toControls) {
    int* flags[5] = {&m_n9_11_13ths, &m_nMajor7ths, &m_n6ths, &m_nSus4, &m_nAug};
    for (int i = 0; i < 5; ++i) {
        // A caller of Attach may leave a box null; its flag then keeps its value in both
        // directions.
        if (!m_boxes[size_t(i)]) continue;
        if (toControls)
            m_boxes[size_t(i)]->setChecked(*flags[i] != 0);
        else
            *flags[i] = m_boxes[size_t(i)]->isChecked() ? 1 : 0;
    }
}

// The list has to be filled before SelectName can search it for the name in m_strName. An empty
// name selects the first entry, because any text starts with the empty prefix.
void CChordStyleChooser::Init() {
    FillCombo();
    ReadMostRecent(m_ini);
    SelectName(QString::fromStdString(m_strName));
    Exchange(true);
}

void CChordStyleChooser::FillCombo() {
    m_combo->clear();
    // Put in first, ahead of the names from the file; Remove counts on finding it at index 0.
    m_combo->addItem(QString::fromLatin1(kDefaultStyle));
    std::vector<std::string> names;
    KE::ListChordStyles(m_ini, names, true);
    for (const std::string& name : names)
        if (!name.empty()) m_combo->addItem(QString::fromStdString(name));
}

QString CChordStyleChooser::GetName() const { return m_combo->currentText(); }

// The first item that begins with the text wins, whatever the case: with "Default" and "Jazz"
// listed, "ja" gives 1.
int CChordStyleChooser::FindPrefix(const QString& text) const {
    for (int i = 0; i < m_combo->count(); ++i)
        if (m_combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) return i;
    return -1;
}

// Takes a prefix as well as a full name. When nothing matches, the box stays as it is and the
// result is false.
bool CChordStyleChooser::SelectName(const QString& name) {
    const int index = FindPrefix(name);
    if (index < 0) return false;
    m_combo->setCurrentIndex(index);
    m_combo->setEditText(m_combo->itemText(index));
    return true;
}

void CChordStyleChooser::EnableCombo(bool enable) { m_combo->setEnabled(enable); }

void CChordStyleChooser::OnSelChange() {
    const QString name = m_combo->currentText();
    // Starts from the defaults so that flags of the style shown before do not linger under the new
    // name.
    SetDefaults();
    Persist(name.toStdString(), false, m_ini);
    WriteMostRecent(m_ini);
    Exchange(true);
}

// Persist stores when its flag is true and loads when it is false, as in OnSelChange. If storing
// fails, the user sees the message and the most recent style is not rewritten.
bool CChordStyleChooser::Write(const QString& name) {
    std::string message;
    if (!Persist(name.toStdString(), true, m_ini, &message)) {
        CPromptService::Current().Ask(QString::fromStdString(message), EPromptButtons::Ok, EPromptIcon::Warning,
                                      m_owner);
        return false;
    }
    WriteMostRecent(m_ini);
    return true;
}

void CChordStyleChooser::Save() {
    // Only a listed style is saved: an edited text names nothing yet.
    const int index = m_combo->findText(m_combo->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0) return;
    Write(m_combo->itemText(index));
}

void CChordStyleChooser::AddStyle(const QString& name) {
    if (!Write(name)) return;
    // The list is read again first, since SelectName can find only names that are in it.
    FillCombo();
    SelectName(name);
}

// Returns false only when the question for a name is turned down; a failed write has already been
// reported by Write and still gives true.
bool CChordStyleChooser::Add() {
    QString name = m_combo->currentText();
    // A typed name that is new is used without asking. With only "Default" and "Jazz" listed,
    // "Jazz 2" goes straight on, while an empty text or "Ja" brings up the question.
    if (name.isEmpty() || FindPrefix(name) >= 0) {
        QString asked;
        // m_ask, when set, answers in place of the dialog. Otherwise the lambda runs at once and
        // turns Cancel into false.
        const bool ok = m_ask ? m_ask(asked) : [&] {
            CAddChordStyleDlg dialog(m_owner);
            if (dialog.exec() != QDialog::Accepted) return false;
            asked = dialog.Name();
            return true;
        }();
        if (!ok) return false;
        name = asked;
    }
    if (!name.isEmpty() && name != QLatin1String(kDefaultStyle) && FindPrefix(name) < 0)
        AddStyle(name);
    else
        Save();
    return true;
}

void CChordStyleChooser::Remove() {
    const QString name = m_combo->currentText();
    if (name == QLatin1String(kDefaultStyle)) {
        CPromptService::Current().Ask(QStringLiteral("The 'Default' chord style cannot be removed."),
                                      EPromptButtons::Ok, EPromptIcon::Warning, m_owner);
        return;
    }
    KE::ChordStyle::Remove(name.toStdString(), m_ini);
    // The removed style must stay neither in the flags nor as the most recent one, so the default
    // style is loaded before WriteMostRecent runs.
    SetDefaults();
    Persist(kDefaultStyle, false, m_ini);
    FillCombo();
    WriteMostRecent(m_ini);
    m_combo->setCurrentIndex(0);
}

// ---- "Add Chord Style" ----

CAddChordStyleDlg::CAddChordStyleDlg(QWidget* parent) : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Add Chord Style"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter name for new chord style:"), this));
    m_edit = new QLineEdit(this);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The text is returned as typed and may be empty; Add checks for that.
QString CAddChordStyleDlg::Name() const { return m_edit->text(); }

// ---- "Chord Style" ----

CChordStyleDlg::CChordStyleDlg(CCantrixView* view, KE::CScore* score, KE::CSong* song, const std::string& iniPath,
                               const QString& initialName, QWidget* parent, int templateId)
    : CDialogWithHelp(templateId, parent),
      m_view(view),
      m_score(score),
      m_song(song),
      m_initial(initialName),
      m_ini(iniPath) {
    // The derived dialog has to call BuildChooser and then StartChooser itself, since the second
    // fills the widgets that the first creates.
    if (templateId != kTemplateId) return;  // a derived dialog lays itself out
    setWindowTitle(QStringLiteral("Chord Style"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildChooser());
    AddDialogButtons(this, layout);
    StartChooser();
}

QGroupBox* CChordStyleDlg::BuildChooser() {
    // The last argument must be true: the lookups below need the Add, Remove and Save buttons to
    // exist.
    QGroupBox* frame = m_chooser.Build(this, m_ini, true);
    connect(frame->findChild<QPushButton*>(QStringLiteral("button1339")), &QPushButton::clicked, this,
            [this] { OnAdd(); });
    connect(frame->findChild<QPushButton*>(QStringLiteral("button1340")), &QPushButton::clicked, this,
            [this] { OnRemove(); });
    connect(frame->findChild<QPushButton*>(QStringLiteral("button1343")), &QPushButton::clicked, this,
            [this] { OnSave(); });
    return frame;
}

void CChordStyleDlg::StartChooser() {
    m_chooser.Init();
    // Comes after Init, which fills the list searched here; an unknown name leaves Init's
    // selection in place.
    if (!m_initial.isEmpty()) m_chooser.SelectName(m_initial);
    m_chooser.Exchange(true);
}

// Add stores the flags, not the boxes, so the boxes are read first. They are set again afterwards
// to show what the chooser then holds.
void CChordStyleDlg::OnAdd() {
    m_chooser.Exchange(false);
    m_chooser.Add();
    m_chooser.Exchange(true);
}

// The boxes are not read first, because they describe the style being removed; afterwards they
// show the flags that Remove has loaded.
void CChordStyleDlg::OnRemove() {
    m_chooser.Remove();
    m_chooser.Exchange(true);
}

void CChordStyleDlg::OnSave() {
    m_chooser.Exchange(false);
    m_chooser.Save();
}

// Hands over the flags and the combo box's text, listed or not, as the chosen name. It does not
// write the style itself: changed boxes reach the file through Add or Save.
void CChordStyleDlg::accept() {
    m_chooser.Exchange(false);
    m_chosen = m_chooser.GetName();
    CDialogWithHelp::accept();
}

}  // namespace CX
