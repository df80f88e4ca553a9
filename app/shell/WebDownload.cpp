/*
 * Classifies web links and downloads, and hands a download to a work object kept in m_run. Start
 * checks the address, makes that object through the current maker when there is none, and starts
 * it; the default maker loads a module from the program's folder. The work reports back through
 * Say, Finish and the hooks, whose defaults, set in the constructor, lead to the application's
 * dialogs, prompts and status line. Cancel does nothing until a work object has been made.
 */
#include "app/shell/WebDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <utility>

#include "app/shell/AppSettings.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/OpenZippedMidiFileDlg.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/WebAddress.h"
#include "scrivel/foundation/OndrelException.h"

namespace CX {

namespace {

bool IsWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

CWebDownload::EKind KindOfName(const QString& name) {
    if (WebAddress::IsMidiName(name)) return CWebDownload::EKind::Midi;
    if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) return CWebDownload::EKind::Zip;
    return CWebDownload::EKind::Page;
}

QString AskSavePathWithDialog(QWidget* owner, const QString& proposed, CWebDownload::EKind kind) {
    CQVApp* app = GetQVApp();
    if (!app || !app->GetSettings()) return {};
    const bool zip = kind == CWebDownload::EKind::Zip;
    CCustomFileDialog::NextFileDialogKind = zip ? kDialogSaveZip : kDialogSave;
    // The proposed name's own suffix leads: song.KAR gives kar, while a name without a suffix gets
    // zip or mid by kind.
    QString extension = QFileInfo(proposed).suffix().toLower();
    if (extension.isEmpty()) extension = zip ? QStringLiteral("zip") : QStringLiteral("mid");
    const QStringList filters =
        zip ? QStringList{QStringLiteral("ZIP (*.zip) file (*.zip)")}
            : QStringList{QStringLiteral("MIDI (*.mid), (*.kar) or Ondrel (.ond) file (*.mid *.kar *.ond *.rmi)"),
                          QStringLiteral("MIDI file (*.mid)"), QStringLiteral("Karaoke file (*.kar)"),
                          QStringLiteral("Ondrel file (*.ond)")};
    CCustomFileDialog dialog(*app->GetSettings(), QStringLiteral("Save Downloaded File"), extension, filters, proposed,
                             owner);
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

// The module's entry: makes the work for one download object.
using FCreateRun = CWebDownload::IRun* (*)(CWebDownload&);

// Loaded from the program's own folder (never a path from outside) on the
// first download, and kept loaded: every download's work is its code.
std::unique_ptr<CWebDownload::IRun> MakeRunFromModule(CWebDownload& download, QString& why) {
    // Shared by the whole program. It stays null after a failure, so a later download tries to
    // load the module again.
    static FCreateRun create = nullptr;
    if (!create) {
        const QString path =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(CANTRIX_DOWNLOAD_MODULE));
        if (!QFileInfo(path).isFile()) {
            why = QStringLiteral("%1 is missing.").arg(QDir::toNativeSeparators(path));
            return nullptr;
        }
        // A QLibrary going out of scope does not unload its library, so the function pointer stays
        // valid after this local object is gone.
        QLibrary module(path);
        // Every symbol is bound now: one missing fails here, not mid-download.
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        // resolve loads the library first if needed and looks up the plain C name; null covers
        // both a failed load and a missing entry.
        create = reinterpret_cast<FCreateRun>(module.resolve("CantrixDownloadCreate"));
        if (!create) {
            why = module.errorString();
            return nullptr;
        }
    }
    // The module hands over a bare pointer and the caller takes ownership; IRun's virtual
    // destructor lets it be deleted from this side.
    return std::unique_ptr<CWebDownload::IRun>(create(download));
}

CWebDownload::RunMaker& RunMakerSlot() {
    // A local static is built on first use, so the default maker is in place however early
    // SetRunMaker or Start is called.
    static CWebDownload::RunMaker maker = &MakeRunFromModule;
    return maker;
}

}  // namespace

// A download that already has its work object keeps it; the new maker counts for those made later.
void CWebDownload::SetRunMaker(RunMaker maker) { RunMakerSlot() = std::move(maker); }

CWebDownload::EKind CWebDownload::ClassifyAddress(const QUrl& address) {
    // An address with a query is a page that makes its answer, not a file.
    if (!IsWebAddress(address) || address.hasQuery()) return EKind::Page;
    return KindOfName(address.path());
}

CWebDownload::EKind CWebDownload::ClassifyDownload(const QString& fileName, const QString& mimeType) {
    const EKind byName = KindOfName(fileName);
    // A telling name outranks the reported type: a.zip sent as audio/midi is a Zip.
    if (byName != EKind::Page) return byName;
    const QString type = mimeType.toLower();
    if (type == QLatin1String("audio/midi") || type == QLatin1String("audio/x-midi")) return EKind::Midi;
    if (type == QLatin1String("application/zip") || type == QLatin1String("application/x-zip-compressed"))
        return EKind::Zip;
    return EKind::Page;
}

QString CWebDownload::SafeFileName(const QUrl& address, const QString& contentDisposition) {
    return WebAddress::SafeFileName(address, contentDisposition);
}

QString CWebDownload::BadDownloadText(const QString& path, const QString& engineError) {
    QString text = QStringLiteral(
                       "File %1 was downloaded, but it is not a correctly formatted MIDI file.  Ondrel therefore "
                       "cannot convert this file to music ondrel.")
                       .arg(path);
    if (!engineError.isEmpty()) text += QStringLiteral("\n\n") + engineError;
    return text;
}

CWebDownload::CWebDownload(QWidget* owner, QObject* parent) : QObject(parent), m_owner(owner) {
    // The hooks that capture this read m_owner when they run, so a copy of them must not outlive
    // this object. SetHooks replaces the whole set, not single entries.
    m_hooks.askSavePath = [this](const QString& proposed, EKind kind) {
        return AskSavePathWithDialog(m_owner, proposed, kind);
    };
    m_hooks.openDocument = [](const QString& path) { return GetQVApp() && GetQVApp()->OpenDocumentFile(path); };
    m_hooks.chooseFile = [this](const QStringList& names, const QString& folder) {
        COpenOneOfMultipleZippedMidiFilesDlg dialog(names, folder, m_owner);
        return dialog.exec() == QDialog::Accepted ? dialog.SelectedName() : QString();
    };
    m_hooks.confirmOverwrite = [](const QString& path) {
        return CPromptService::Current().Ask(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                                             EPromptButtons::YesNo, EPromptIcon::Question) == EPromptAnswer::Yes;
    };
    m_hooks.engineError = [] {
        // The detail holds the tip the message points to.
        std::string message, detail;
        KE::GetLastEngineError(&message, &detail);
        return QString::fromStdString(detail.empty() ? message : message + "\n\n" + detail);
    };
    m_hooks.statusText = [](const QString& text) {
        if (GetQVApp() && GetQVApp()->GetMainFrame()) GetQVApp()->GetMainFrame()->SetStatusText(text);
    };
}

// Members go in reverse order of declaration, so m_run is destroyed first, while the hooks and the
// finished handler still exist.
CWebDownload::~CWebDownload() = default;

void CWebDownload::Say(const QString& text) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, m_owner);
}

void CWebDownload::Finish(bool opened) {
    // The status line is cleared before the handler runs, so text the handler sets there stays.
    if (m_hooks.statusText) m_hooks.statusText(QString());
    if (m_done) m_done(opened);
}

bool CWebDownload::Start(const QUrl& address, EKind kind) {
    if (!IsWebAddress(address)) {
        Say(QString::fromLatin1(kOnlyWeb));
        return false;
    }
    // A failed attempt leaves m_run null and the next Start tries again; an empty maker ends in
    // the same message with no reason given.
    if (!m_run) {
        QString why;
        if (const RunMaker& make = RunMakerSlot()) m_run = make(*this, why);
        if (!m_run) {
            Say(QString::fromLatin1(kNoModule).arg(why));
            return false;
        }
    }
    m_run->Start(address, kind);
    // True means that the work was handed over, not that a file arrived; the outcome comes through
    // Finish.
    return true;
}

void CWebDownload::Cancel() {
    if (m_run) m_run->Cancel();
}

}  // namespace CX
