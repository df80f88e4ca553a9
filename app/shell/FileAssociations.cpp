/*
 * Reads and changes the desktop's default program for a file type by running xdg-mime through a
 * replaceable runner. Apply compares the wanted states with the current ones and takes a type over
 * or gives it back. Giving back uses the program kept in the settings, or else strikes this
 * program from the user's mimeapps.list, a step that edits the file directly and does not pass
 * through the runner.
 */
#include "app/shell/FileAssociations.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/core/AtomicFile.h"
#include "platform/core/SettingsStore.h"

namespace CX {

namespace {

QString runXdgMime(const QStringList& arguments, bool* ok) {
    QProcess process;
    process.start(QStringLiteral("xdg-mime"), arguments);
    // Blocks the caller for up to ten seconds. A program that fails to start, times out, crashes
    // or exits with a nonzero code counts as failed.
    const bool done = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (ok) *ok = done;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// xdg-mime cannot take a default away: the line goes from the user's list.
void removeUserDefault(const QString& mimeType, const QString& desktopFile) {
    const QString path =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("mimeapps.list");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    QStringList kept;
    bool inDefaults = false;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')))
            inDefaults = trimmed == QLatin1String("[Default Applications]") ||
                         trimmed == QLatin1String("[Added Associations]");
        // The "=" in the prefix keeps a longer type name that begins the same way from matching.
        if (inDefaults && trimmed.startsWith(mimeType + QLatin1Char('='))) {
            // Entries end in ";", so empty parts are skipped.
            // "audio/midi=cantrix.desktop;other.desktop;" becomes "audio/midi=other.desktop;", and
            // a line naming only this program is dropped.
            QStringList apps = trimmed.mid(mimeType.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            apps.removeAll(desktopFile);
            if (!apps.isEmpty()) kept << mimeType + QLatin1Char('=') + apps.join(QLatin1Char(';')) + QLatin1Char(';');
            continue;
        }
        kept << line;
    }
    // Splitting kept the empty piece after a final newline, so joining writes that newline back.
    const QByteArray bytes = kept.join(QLatin1Char('\n')).toUtf8();
    CAtomicFile::Write(QFile::encodeName(path).toStdString(), bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace

CFileAssociations::CFileAssociations() : m_run(&runXdgMime) {}

QString CFileAssociations::run(const QStringList& arguments, bool* ok) const {
    bool done = false;
    const QString output = m_run(arguments, &done);
    if (ok) *ok = done;
    // Output of a failed run is discarded, so GetDefault answers "" both for no default and for a
    // failure.
    return done ? output : QString();
}

QString CFileAssociations::GetDefault(const QString& mimeType) const {
    return run({QStringLiteral("query"), QStringLiteral("default"), mimeType});
}

bool CFileAssociations::IsAssociated(const QString& mimeType) const {
    return GetDefault(mimeType) == QLatin1String(kDesktopFile);
}

void CFileAssociations::SavePreviousAssociation(const QString& mimeType, const char* key) {
    const QString current = GetDefault(mimeType);
    // Keeping this program's own entry would overwrite the earlier program, leaving nothing to
    // hand the type back to.
    if (current.isEmpty() || current == QLatin1String(kDesktopFile)) return;
    CSettingsStore().WriteProfileString(kSection, key, current.toUtf8().constData());
}

void CFileAssociations::AssociateFileType(const QString& mimeType) {
    run({QStringLiteral("default"), QString::fromLatin1(kDesktopFile), mimeType});
}

bool CFileAssociations::RestorePreviousAssociation(const QString& mimeType, const char* key) {
    const QString kept = QString::fromStdString(CSettingsStore().GetProfileString(kSection, key, ""));
    // The kept value stays: a later take-over and give-back finds it again.
    if (kept.size() >= 2 && kept != QLatin1String(kDesktopFile)) {
        run({QStringLiteral("default"), kept, mimeType});
        return true;
    }
    removeUserDefault(mimeType, QString::fromLatin1(kDesktopFile));
    return false;
}

void CFileAssociations::Apply(bool midi, bool song) {
    if (midi != IsMidiAssociated()) {
        if (midi) {
            // Must come before AssociateFileType, which replaces the default that is to be kept.
            SavePreviousAssociation(kMidiType, kPrevMidiKey);
            AssociateFileType(kMidiType);
        } else {
            RestorePreviousAssociation(kMidiType, kPrevMidiKey);
        }
    }
    // Song files are taken over without keeping the earlier program; giving them up still looks
    // under kPrevSongKey first.
    if (song != IsSongAssociated()) {
        if (song)
            AssociateFileType(kSongType);
        else
            RestorePreviousAssociation(kSongType, kPrevSongKey);
    }
}

}  // namespace CX
