/*
 * Fills and reads staff pickers, makes folders, loads resources and works out note lengths and
 * tints. The two staff fillers share one walk over the arrangement and store the track pointer as
 * a number, which TrackOfItemData turns back. Functions that return a bool and have an output
 * argument write it only when they return true.
 */
#include "app/shell/UiUtil.h"

#include <QApplication>

#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <cerrno>

#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

CWaitCursor::CWaitCursor() {
    // A core-only application has no cursor to set. Qt stacks override cursors, so nested objects
    // work, and m_set makes the destructor pop just what this object pushed.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_set = true;
    }
}

CWaitCursor::~CWaitCursor() {
    if (m_set) QGuiApplication::restoreOverrideCursor();
}

void SelectComboItemByData(QComboBox* combo, qint64 data) {
    if (combo->count() == 0) return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toLongLong() == data) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(0);
}

namespace {

template <typename Add>
void forEachListedStaff(KE::CStaffArrangement* part, Add add) {
    if (!part) return;
    // The position carries the walk from one call to the next, so the same variable must go to the
    // first call and to those after it.
    KE::POSITION position{};
    for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(position, true); staff;
         staff = part->GetNextStaffDescription(position, false)) {
        KE::CTrack* track = staff->GetTrack();
        if (track && !track->IsConductor()) add(track);
    }
}

// The entry holds a bare address and owns nothing, so the track must outlive its use through the
// list.
QVariant dataOf(KE::CTrack* track) { return QVariant::fromValue(quintptr(track)); }

}  // namespace

KE::CTrack* TrackOfItemData(const QVariant& data) { return reinterpret_cast<KE::CTrack*>(data.value<quintptr>()); }

void FillStaffCombo(QComboBox* combo, KE::CStaffArrangement* part, KE::CTrack* current) {
    forEachListedStaff(part, [&](KE::CTrack* track) {
        combo->addItem(QString::fromStdString(track->GetName()), dataOf(track));
        if (track == current) combo->setCurrentIndex(combo->count() - 1);
    });
}

void FillStaffList(QListWidget* list, KE::CStaffArrangement* part, KE::CTrack* current) {
    forEachListedStaff(part, [&](KE::CTrack* track) {
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), list);
        item->setData(Qt::UserRole, dataOf(track));
        if (track == current) list->setCurrentItem(item);
    });
}

int IndexOfValue(int value, const int* table) {
    // The loop stops at the negative end mark before comparing it, so a negative value is never
    // found. In {1, 2, 4, -1}, 4 gives 2 and 3 gives -1.
    for (int i = 0; table[i] >= 0; ++i)
        if (table[i] == value) return i;
    return -1;
}

QString GetLongPath(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

bool FileExists(const QString& path) { return QFileInfo::exists(path); }

int CreateFolderForCurrentUser(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (clean.isEmpty()) return ENOENT;
    // Each missing level is made private to the user, so that no other
    // account can read the settings or the auto-save copies.
    qsizetype from = 1;
    // For /a/b the levels are /a, then /a/b; starting at 1 skips the root's slash.
    while (true) {
        qsizetype slash = clean.indexOf(u'/', from);
        const QString level = slash < 0 ? clean : clean.left(slash);
        const QByteArray native = QFile::encodeName(level);
        // The process umask can cut mkdir's mode, so chmod then sets exactly 0700 on a level made
        // here.
        if (::mkdir(native.constData(), 0700) != 0) {
            // Saved at once, because the folder check may change errno. A level that already
            // exists as a folder is accepted with its permissions unchanged.
            const int error = errno;
            if (error != EEXIST || !QFileInfo(level).isDir()) return error ? error : EIO;
        } else if (::chmod(native.constData(), 0700) != 0) {
            return errno;
        }
        if (slash < 0) break;
        from = slash + 1;
    }
    return 0;
}

bool LoadTextResource(const QString& name, QString& text) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

std::unique_ptr<KE::CSong> LoadSongFromResource(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    KE::CSongLoadOptions options;
    options.quiet = true;
    std::unique_ptr<KE::CSong> song;
    if (!KE::CSong::LoadFromMemory(bytes.constData(), size_t(bytes.size()), options, song)) return nullptr;
    return song;
}

bool BrowseForFolder(QWidget* owner, const QString& initial, const QString& title, QString& folder) {
    const QString chosen = QFileDialog::getExistingDirectory(
        owner, title, initial.isEmpty() ? QDir::currentPath() : initial,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return false;
    folder = chosen;
    return true;
}

bool FixUrlScheme(QString& address) {
    for (const char* scheme : {"http://", "https://", "ftp://", "file://"})
        if (address.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return false;
    address.prepend(QStringLiteral("http://"));
    return true;
}

void DecomposeDuration(std::int32_t ticks, std::int32_t& value, int& dots, int& tuplet) {
    value = 0;
    dots = 0;
    tuplet = 0;
    if (ticks <= 0) return;
    std::int32_t d = ticks;
    // A plain length of 15 x 2^k divides by both 3 and 5, so a remainder by 3 marks a triplet and
    // one by 5 a quintuplet: 160 becomes 240 with tuplet 3, 96 becomes 120 with tuplet 5.
    if (d % 3 != 0) {
        tuplet = 3;
        d = d * 3 / 2;
    } else if (d % 5 != 0) {
        tuplet = 5;
        d = d * 5 / 4;
    }
    // Below the shortest value (15 ticks) the shortest value stands.
    value = 15;
    while (value * 2 <= d) value *= 2;
    // What is left over tells the dots: 720 is 480 + 240, one dot; 840 is 480 + 360, two dots.
    // Another remainder is dropped without a dot.
    const std::int32_t rest = d - value;
    if (rest == value * 3 / 4 && rest > 0)
        dots = 2;
    else if (rest == value / 2 && rest > 0)
        dots = 1;
}

COLORREF TintColor(COLORREF color, COLORREF themeBackground) {
    if (color == 0x010101) color = themeBackground;
    const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
    // The summed gap to white. It is 0 for white, which returns here before the division.
    const int distance = 765 - r - g - b;
    if (distance == 0) return color;
    // Scales the three gaps so that they sum to about 24: black becomes 247, 247, 247 and pure red
    // 255, 243, 243.
    auto tint = [distance](int c) { return 255 - 24 * (255 - c) / distance; };
    return COLORREF(tint(r) | (tint(g) << 8) | (tint(b) << 16));
}

}  // namespace CX
