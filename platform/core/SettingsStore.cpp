#include "platform/core/SettingsStore.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

namespace {

std::mutex g_nameLock;
// Every write of the process, through any store: a stamp's first half.
std::atomic<std::uint64_t> g_settingsStoreWrites{0};
std::string g_application = "Cantrix";

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QString keyPath(std::string_view section, std::string_view key) { return qs(section) + u'/' + qs(key); }

// Where QSettings keeps the user's store of the maker and an application.
QString userStorePath(const std::string& application) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString maker = QString::fromLatin1(CSettingsStore::kOrganization);
    return application.empty() ? QDir(folder).filePath(maker + QStringLiteral(".conf"))
                               : QDir(folder).filePath(maker + u'/' + qs(application) + QStringLiteral(".conf"));
}

// Missing, a regular file, or a link to one. Renaming the new settings over
// a device, a FIFO or a folder would destroy what is not ours; reading one
// could block or never end.
bool isUsableFile(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return true;
    return S_ISREG(info.st_mode);
}

// Said once per file and run: a store is opened at every call.
void reportRefused(const QString& path) {
    static std::mutex lock;
    static std::set<QString> told;
    std::lock_guard guard(lock);
    if (!told.insert(path).second) return;
    std::fprintf(stderr,
                 "Cantrix: the settings file %s is not a regular file; the settings are neither read from it nor "
                 "saved to it.\n",
                 qPrintable(QDir::toNativeSeparators(path)));
}

}  // namespace

CSettingsStore::CSettingsStore() : m_application(ApplicationName()) {}

CSettingsStore::CSettingsStore(std::string application) : m_application(std::move(application)) {}

CSettingsStore CSettingsStore::AtFile(std::string path) {
    CSettingsStore s(std::string{});
    s.m_file = std::move(path);
    return s;
}

void CSettingsStore::SetApplicationName(std::string name) {
    std::lock_guard guard(g_nameLock);
    g_application = std::move(name);
}

std::string CSettingsStore::ApplicationName() {
    std::lock_guard guard(g_nameLock);
    return g_application;
}

CSettingsStore::SStamp CSettingsStore::Stamp() const {
    SStamp stamp;
    stamp.writes = g_settingsStoreWrites.load();
    // The program's own store falls back on the maker's file.
    const std::string own = FilePath();
    const std::string maker = m_file.empty() && !m_application.empty() ? userStorePath({}).toStdString()
                                                                       : std::string();
    size_t at = 0;
    for (const std::string* path : {&own, &maker}) {
        struct stat info {};
        if (path->empty() || ::stat(path->c_str(), &info) != 0) {
            at += 6;
            continue;
        }
        stamp.files[at++] = std::int64_t(info.st_dev);
        stamp.files[at++] = std::int64_t(info.st_ino);
        stamp.files[at++] = std::int64_t(info.st_size);
        stamp.files[at++] = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp.files[at++] = std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
        stamp.files[at++] = 1;  // present
    }
    return stamp;
}

std::string CSettingsStore::FilePath() const {
    return m_file.empty() ? userStorePath(m_application).toStdString() : m_file;
}

// One QSettings per call: QSettings objects are not shared between threads,
// and instances of one process see each other's changes at once. Null when
// the store's file is not a regular file. QSettings writes through QSaveFile,
// which follows a link to its target and renames a temporary file over it.
std::unique_ptr<QSettings> CSettingsStore::open() const {
    const QString path = QString::fromStdString(FilePath());
    if (!isUsableFile(path)) {
        reportRefused(path);
        return nullptr;
    }
    if (!m_file.empty()) return std::make_unique<QSettings>(path, QSettings::IniFormat);
    // The maker's store is read as a fallback too: where it is unusable, the
    // program's own file is opened alone.
    if (!m_application.empty()) {
        const QString maker = userStorePath({});
        if (!isUsableFile(maker)) {
            reportRefused(maker);
            return std::make_unique<QSettings>(path, QSettings::IniFormat);
        }
    }
    return std::make_unique<QSettings>(QString::fromLatin1(kOrganization), qs(m_application));
}

// What open() refuses, without reading the store.
bool CSettingsStore::usable() const {
    const QString path = QString::fromStdString(FilePath());
    if (!isUsableFile(path)) {
        reportRefused(path);
        return false;
    }
    return true;
}

bool CSettingsStore::writeKept(const std::function<void(QSettings&)>& apply) const {
    auto s = open();
    if (!s) return false;
    apply(*s);
    s->sync();
    ++g_settingsStoreWrites;
    return s->status() == QSettings::NoError;
}

// A value kept by an open change set comes before the file's. False when
// the store is unusable.
bool CSettingsStore::read(const QString& key, QVariant& value) const {
    if (CSettingsChangeSet::Find(*this, key, value)) return true;
    auto s = open();
    if (!s) return false;
    value = s->value(key);
    return true;
}

int CSettingsStore::GetProfileInt(std::string_view section, std::string_view key, int def) const {
    QVariant v;
    if (!read(keyPath(section, key), v)) return def;
    bool ok = false;
    int i = v.toInt(&ok);
    return ok ? i : def;
}

std::string CSettingsStore::GetProfileString(std::string_view section, std::string_view key,
                                             std::string_view def) const {
    QVariant v;
    if (!read(keyPath(section, key), v)) return std::string(def);
    if (!v.isValid() || v.metaType().id() == QMetaType::QByteArray) return std::string(def);
    return v.toString().toStdString();
}

bool CSettingsStore::GetProfileBinary(std::string_view section, std::string_view key, std::vector<BYTE>& out) const {
    out.clear();
    QVariant v;
    if (!read(keyPath(section, key), v)) return false;
    if (!v.isValid()) return false;
    QByteArray bytes = v.toByteArray();
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool CSettingsStore::WriteProfileInt(std::string_view section, std::string_view key, int value) {
    return write(CSettingsChangeSet::EChange::Set, keyPath(section, key), value);
}

bool CSettingsStore::WriteProfileString(std::string_view section, const char* key, const char* value) {
    if (!key) return write(CSettingsChangeSet::EChange::RemoveSection, qs(section), {});
    if (!value) return write(CSettingsChangeSet::EChange::RemoveKey, keyPath(section, key), {});
    return write(CSettingsChangeSet::EChange::Set, keyPath(section, key), QString::fromUtf8(value));
}

bool CSettingsStore::WriteProfileBinary(std::string_view section, std::string_view key, const void* data, size_t size) {
    return write(CSettingsChangeSet::EChange::Set, keyPath(section, key),
                 QByteArray(static_cast<const char*>(data), qsizetype(size)));
}

// Kept while a change set is open, else written and synced at once.
bool CSettingsStore::write(CSettingsChangeSet::EChange change, const QString& key, const QVariant& value) {
    if (!usable()) return false;
    if (CSettingsChangeSet::Keep(*this, change, key, value)) {
        ++g_settingsStoreWrites;
        return true;
    }
    return writeKept([&](QSettings& s) {
        if (change == CSettingsChangeSet::EChange::Set)
            s.setValue(key, value);
        else
            s.remove(key);
    });
}
