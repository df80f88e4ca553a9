/*
 * Runs a Qt file dialog with extra controls under the file list, chosen by the dialog's kind and
 * the current filter. The constructor takes the kind and folder from two static variables, derives
 * a file type from the kind, and builds the controls. From then on a change of filter or folder
 * goes through applyPattern or onFolderChange, which keep the controls in step with the file type.
 * On the way out, accept asks about overwriting while the dialog is still open, and CheckResult
 * judges the file extension after it has closed.
 */
#include "app/shell/CustomFileDialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"

namespace CX {

// The constructor reads both and resets them, so a dialog made without setting them is a
// kDialogOpen one that starts in the settings' folder for songs.
int CCustomFileDialog::NextFileDialogKind = 0;
QString CCustomFileDialog::NextFileDialogFolder;

namespace {

// One handler is shared by all dialogs. Being a local static, it is created at first use,
// whichever code asks first.
std::function<void(QWidget*)>& transcriptionHandler() {
    static std::function<void(QWidget*)> handler;
    return handler;
}

const char* pluralName(int type) {
    switch (type) {
    case kFileSong:
        return "song files";
    case kFileTemplate:
        return "song templates";
    case kFileMusicXml:
        return "MusicXML files";
    default:
        return "";
    }
}

// The patterns of a Qt name filter: "Song files (*.ond)" gives "*.ond".
QString patternOf(const QString& filter) {
    // Takes the last pair of parentheses only: "Songs (old) (*.ond)" gives "*.ond". A filter
    // without any at its end is used whole.
    static const QRegularExpression lastParens(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = lastParens.match(filter);
    return m.hasMatch() ? m.captured(1).trimmed() : filter.trimmed();
}

}  // namespace

// The whole pattern must match one entry, so "*.mid *.kar" gives false. `type` is written only on
// success.
bool CCustomFileDialog::FileTypeOfPattern(const QString& pattern, int& type) {
    static const struct {
        const char* pattern;
        int type;
    } kTypes[] = {{"*.ond", kFileSong}, {"*.mid", kFileSong}, {"*.xml", kFileMusicXml}, {"*.sty", kFileStyle}};
    for (const auto& t : kTypes) {
        if (pattern == QLatin1String(t.pattern)) {
            type = t.type;
            return true;
        }
    }
    return false;
}

// Kinds without a file type of their own, MIDI export among them, share the song type and so its
// default folder.
int CCustomFileDialog::FileTypeOfKind(int kind) {
    switch (kind) {
    case kDialogSaveTemplateUnused:
    case kDialogSaveTemplate:
        return kFileTemplate;
    case kDialogExportMusicXml:
        return kFileMusicXml;
    default:
        return kFileSong;
    }
}

void CCustomFileDialog::SetTranscriptionOptionsHandler(std::function<void(QWidget*)> handler) {
    transcriptionHandler() = std::move(handler);
}

CCustomFileDialog::CCustomFileDialog(CAppSettings& settings, const QString& title, const QString& defaultExtension,
                                     const QStringList& filters, const QString& initialFileName, QWidget* parent)
    : QFileDialog(parent), m_settings(settings), m_defaultExtension(defaultExtension) {
    m_kind = NextFileDialogKind;
    // Reset at once, so that the kind does not leak into the next dialog.
    NextFileDialogKind = 0;
    m_fileType = FileTypeOfKind(m_kind);
    if (!NextFileDialogFolder.isEmpty()) {
        m_initialFolder = NextFileDialogFolder;
        NextFileDialogFolder.clear();
    } else {
        m_initialFolder = m_settings.GetDefaultDirectory(m_fileType);
    }

    // The desktop's own dialog cannot carry the extra controls.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // accept asks about overwriting through the prompt service, so Qt's own question would be a
    // second one.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    const bool open = m_kind == kDialogOpen || m_kind == kDialogOpenOther;
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setWindowTitle(m_kind == kDialogSaveTemplate ? QStringLiteral("Save As Template") : title);
    if (!filters.isEmpty()) setNameFilters(filters);
    // Qt adds this suffix to a typed name that has none, so with "ond" a typed "tune" comes back
    // from selectedFiles as "tune.ond".
    if (!m_defaultExtension.isEmpty()) setDefaultSuffix(m_defaultExtension);
    setDirectory(m_initialFolder);
    if (!initialFileName.isEmpty()) selectFile(initialFileName);

    // The controls must exist before the slots are connected and applyPattern runs, as both use
    // their pointers unchecked.
    buildExtension();
    connect(this, &QFileDialog::filterSelected, this, &CCustomFileDialog::onTypeChange);
    connect(this, &QFileDialog::directoryEntered, this, [this] { onFolderChange(); });
    // Passing false keeps the type that came from the kind: a template dialog whose filter is
    // "*.ond" stays with the template folder instead of turning to the song folder.
    applyPattern(selectedNameFilter(), false);
}

void CCustomFileDialog::showEvent(QShowEvent* event) {
    // The opener may have moved the dialog to another folder after constructing it.
    onFolderChange();
    QFileDialog::showEvent(event);
}

void CCustomFileDialog::buildExtension() {
    auto* extension = new QWidget(this);
    extension->setObjectName(QStringLiteral("fileDialogExtension"));
    auto* box = new QVBoxLayout(extension);
    box->setContentsMargins(0, 6, 0, 0);
    m_defaultFolder = new QCheckBox(QStringLiteral("Set directory as default"), extension);
    m_quantizeBox = new QCheckBox(
        QStringLiteral("Quantize note locations and durations to the written notes in saved MIDI file"), extension);
    m_repeatsBox = new QCheckBox(QStringLiteral("Write out repeats and separate lyric verses in saved MIDI file"),
                                 extension);
    m_transcription = new QPushButton(QStringLiteral("Transcription Options"), extension);
    m_transcription->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_exportTip = new QLabel(QStringLiteral("TIP: If you wish to save your song as a MIDI or Karaoke file, then use "
                                            "the Export command in the File menu."),
                             extension);
    m_midiNote = new QLabel(QStringLiteral("Note: MIDI files do not keep symbols such as accents, dynamic marks and "
                                           "slurs. Save the song file as well to keep them."),
                            extension);
    m_exportTip->setWordWrap(true);
    m_midiNote->setWordWrap(true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_defaultFolder, m_quantizeBox, m_repeatsBox, m_transcription,
                                                      m_exportTip, m_midiNote})
        box->addWidget(w);

    // Rows count from 0, so rowCount() is the first free row: in a grid of four rows the controls
    // go into row 4, across all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(extension, grid->rowCount(), 0, 1, grid->columnCount());
    else
        layout()->addWidget(extension);

    // Uses `clicked`, not `toggled`: onFolderChange ticks the box from code, and that must not
    // write the setting.
    connect(m_defaultFolder, &QCheckBox::clicked, this, &CCustomFileDialog::onSetDefaultFolder);
    connect(m_quantizeBox, &QCheckBox::toggled, this, [this](bool on) { m_quantize = on; });
    connect(m_repeatsBox, &QCheckBox::toggled, this, [this](bool on) { m_writeRepeats = on; });
    connect(m_transcription, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so a handler set after the dialog was built still runs; with
        // none set the button does nothing.
        if (transcriptionHandler()) transcriptionHandler()(this);
    });

    // What the kind offers.
    m_quantizeBox->hide();
    m_repeatsBox->hide();
    m_midiNote->hide();
    m_exportTip->hide();
    // The constructor's applyPattern call sets the other controls again by filter. The export tip
    // depends on the kind alone, and this is the one place that shows it.
    switch (m_kind) {
    case kDialogSave:
        m_transcription->hide();
        m_exportTip->show();
        break;
    case kDialogSaveZip:
    case kDialogSaveTemplateUnused:
    case kDialogSaveTemplate:
    case kDialogExportMusicXml:
        m_transcription->hide();
        break;
    case kDialogExportMidi:
        m_transcription->hide();
        m_quantizeBox->show();
        m_repeatsBox->show();
        m_midiNote->show();
        break;
    default:
        break;
    }
    labelDefaultFolder();
}

// Must run after each change of m_fileType, or the label names a different type from the one whose
// folder the box stores.
void CCustomFileDialog::labelDefaultFolder() {
    m_defaultFolder->setText(QStringLiteral("Set directory as default for ") + QLatin1String(pluralName(m_fileType)));
}

void CCustomFileDialog::onTypeChange(const QString& filter) { applyPattern(filter, true); }

void CCustomFileDialog::applyPattern(const QString& filter, bool followType) {
    const QString pattern = patternOf(filter);
    // Looks for a part of the pattern, as one filter may list several: "*.mid *.kar" counts as
    // MIDI.
    const bool midi = pattern.contains(QLatin1String("*.mid")) || pattern.contains(QLatin1String("*.kar"));
    const bool midiOptions = m_kind != kDialogOpen && m_kind != kDialogSaveZip && midi;
    m_quantizeBox->setVisible(midiOptions);
    m_repeatsBox->setVisible(midiOptions);
    m_midiNote->setVisible(midiOptions);
    // When opening, the button shows for every filter except exactly "*.ond", so a mixed "*.ond
    // *.mid" shows it as well.
    if (m_kind == kDialogOpen)
        m_transcription->setVisible(pattern.compare(QLatin1String("*.ond"), Qt::CaseInsensitive) != 0);
    else
        m_transcription->setVisible(m_kind == kDialogSaveZip);
    int type = 0;
    // A pattern that FileTypeOfPattern does not know leaves the type, and with it the default
    // folder, as it was.
    if (followType && FileTypeOfPattern(pattern, type)) {
        m_fileType = type;
        labelDefaultFolder();
    }
    // The stored folder depends on the type, so the tick is worked out again even though the
    // folder on show has not changed.
    onFolderChange();
}

// Ticks the box when the folder on show is the stored default for the current type. Both paths are
// made absolute first, so a stored relative path can match too.
void CCustomFileDialog::onFolderChange() {
    const QString current = directory().absolutePath();
    const QString stored = QDir(m_settings.ReadDefaultDirectory(m_fileType)).absolutePath();
    m_defaultFolder->setChecked(current.compare(stored, Qt::CaseInsensitive) == 0);
}

void CCustomFileDialog::onSetDefaultFolder(bool checked) {
    // Unticking writes nothing: the stored folder stays, and the box is ticked again the next time
    // onFolderChange runs in that folder.
    if (checked) m_settings.WriteDefaultDirectory(m_fileType, directory().absolutePath());
}

// Called when the user confirms, which need not close the dialog: choosing a folder enters it, and
// refusing to overwrite a file returns to the dialog with the choice intact.
void CCustomFileDialog::accept() {
    const QStringList files = selectedFiles();
    const QString chosen = files.isEmpty() ? QString() : files.first();
    if (acceptMode() == QFileDialog::AcceptSave && !chosen.isEmpty()) {
        const QFileInfo info(chosen);
        if (info.isDir()) {
            QFileDialog::accept();  // goes into the folder
            return;
        }
        if (info.exists() &&
            CPromptService::Current().Ask(
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(chosen)),
                EPromptButtons::YesNo, EPromptIcon::Warning, this) != EPromptAnswer::Yes)
            return;
    }
    QFileDialog::accept();
    // QFileDialog::accept may keep the dialog open, for example when a file to open does not
    // exist, so the folder is remembered only once the result says Accepted. This happens before
    // CheckResult, so it holds even if the name is then turned down.
    if (result() == QDialog::Accepted && !chosen.isEmpty())
        m_settings.SetDefaultDirectoryCache(m_fileType, QFileInfo(chosen).absolutePath());
}

int CCustomFileDialog::DoModal() { return CheckResult(exec()); }

// Runs after the dialog has closed, so a name turned down here ends the whole prompt with Rejected
// instead of letting the user correct it.
int CCustomFileDialog::CheckResult(int result) {
    if (result != QDialog::Accepted) return result;
    // Opening and the zip kind take any extension; only these four kinds are checked.
    if (m_kind != kDialogSave && m_kind != kDialogSaveTemplate && m_kind != kDialogExportMidi &&
        m_kind != kDialogExportMusicXml)
        return result;
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return result;
    const QString path = files.first();
    const QString extension = QFileInfo(path).suffix().toLower();
    // Compared in lower case, so "Tune.OND" passes where "ond" is expected.
    if (extension == m_defaultExtension.toLower()) return result;

    static const QStringList kMidi = {QStringLiteral("mid"), QStringLiteral("kar")};
    static const QStringList kXml = {QStringLiteral("xml"), QStringLiteral("musicxml")};
    // Exports take their own formats; only a song must not be saved as one.
    if (m_kind == kDialogExportMidi && kMidi.contains(extension)) return result;
    // Each export accepts only its own family: "tune.kar" passes a MIDI export, while "tune.xml"
    // there goes on to the question below.
    if (m_kind == kDialogExportMusicXml && kXml.contains(extension)) return result;
    CPromptService& prompt = CPromptService::Current();
    // For a song or template, "tune.mid" is refused outright, while an unknown ending such as
    // "tune.txt" only leads to the question below.
    if ((m_kind == kDialogSave || m_kind == kDialogSaveTemplate) &&
        (kMidi.contains(extension) || kXml.contains(extension))) {
        // The prompts here belong to the parent window, as this dialog is already hidden.
        prompt.Ask(QStringLiteral("Please use the Export command in the File menu to export a MIDI, Karaoke, or "
                                  "MusicXml file."),
                   EPromptButtons::Ok, EPromptIcon::Information, parentWidget());
        return QDialog::Rejected;
    }
    // One arg call fills both places in a single pass, so a "%2" inside the path itself is not
    // replaced.
    const QString ask = QStringLiteral(
                            "File %1 is expected to have a '.%2' file extension.\nAre you sure that you "
                            "want to save the file with this name?")
                            .arg(QDir::toNativeSeparators(path), m_defaultExtension);
    if (prompt.Ask(ask, EPromptButtons::YesNo, EPromptIcon::Question, parentWidget()) != EPromptAnswer::Yes) {
        prompt.Ask(QStringLiteral("File not saved at your request."), EPromptButtons::Ok, EPromptIcon::Information,
                   parentWidget());
        return QDialog::Rejected;
    }
    return result;
}

}  // namespace CX
