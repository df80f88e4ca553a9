#pragma once
// CCustomFileDialog: every open, save, export and download prompt. A Qt file
// dialog (not the desktop's own, so that it can carry the extra controls)
// that remembers a default folder per file type, offers the MIDI export and
// transcription options where they apply, and keeps songs from being saved
// under a MIDI or MusicXML name. Its opener sets the one-shot kind (and,
// when needed, the one-shot folder) just before constructing it.
#include <QFileDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace CX {

class CAppSettings;

enum EFileDialogKind {
    kDialogOpen = 0,
    kDialogSave = 1,
    kDialogSaveZip = 2,
    kDialogSaveTemplateUnused = 3,
    kDialogSaveTemplate = 4,
    kDialogExportMidi = 5,
    kDialogExportMusicXml = 6,
    kDialogOpenOther = 7
};

class CCustomFileDialog : public QFileDialog {
public:
    static int NextFileDialogKind;
    static QString NextFileDialogFolder;

    // The file type that a filter pattern ("*.ond", "*.mid", "*.xml", "*.sty") stands for.
    static bool FileTypeOfPattern(const QString& pattern, int& type);
    static int FileTypeOfKind(int kind);

    // `filters` in Qt's form ("Song files (*.ond)"); `defaultExtension` without the dot.
    CCustomFileDialog(CAppSettings& settings, const QString& title, const QString& defaultExtension,
                      const QStringList& filters, const QString& initialFileName = {}, QWidget* parent = nullptr);

    // Runs the dialog; a save under a name the kind must not take ends in Rejected.
    int DoModal();
    // What DoModal does once the dialog has ended with `result`.
    int CheckResult(int result);

    int Kind() const { return m_kind; }
    int FileType() const { return m_fileType; }
    QString InitialFolder() const { return m_initialFolder; }
    bool QuantizeAsWritten() const { return m_quantize; }
    bool WriteOutRepeats() const { return m_writeRepeats; }

    // The transcription options dialog belongs to the dialogs; until it is
    // here, the button runs what is set (nothing by default).
    static void SetTranscriptionOptionsHandler(std::function<void(QWidget*)> handler);

    // The extra controls, for tests.
    QCheckBox* DefaultFolderCheck() const { return m_defaultFolder; }
    QCheckBox* QuantizeCheck() const { return m_quantizeBox; }
    QCheckBox* RepeatsCheck() const { return m_repeatsBox; }
    QPushButton* TranscriptionButton() const { return m_transcription; }
    QLabel* ExportTip() const { return m_exportTip; }
    QLabel* MidiNote() const { return m_midiNote; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildExtension();
    void onTypeChange(const QString& filter);
    // `followType`: a chosen filter also sets the file type; the first one,
    // set by the opener, leaves the kind's type.
    void applyPattern(const QString& filter, bool followType);
    void onFolderChange();
    void onSetDefaultFolder(bool checked);
    void labelDefaultFolder();

    CAppSettings& m_settings;
    QString m_defaultExtension;
    bool m_quantize = false;
    bool m_writeRepeats = false;
    int m_kind = 0;
    int m_fileType = 0;
    QString m_initialFolder;

    QCheckBox* m_defaultFolder = nullptr;
    QCheckBox* m_quantizeBox = nullptr;
    QCheckBox* m_repeatsBox = nullptr;
    QPushButton* m_transcription = nullptr;
    QLabel* m_exportTip = nullptr;
    QLabel* m_midiNote = nullptr;
};

}  // namespace CX
