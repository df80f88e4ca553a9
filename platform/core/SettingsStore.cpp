#include "platform/core/SettingsStore.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

namespace {

std::mutex g_nameLock;
std::string g_application = "Cantrix";

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QString keyPath(std::string_view section, std::string_view key) { return qs(section) + u'/' + qs(key); }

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

// One QSettings per call: QSettings objects are not shared between threads,
// and instances of one process see each other's changes at once.
std::unique_ptr<QSettings> CSettingsStore::open() const {
    if (!m_file.empty()) return std::make_unique<QSettings>(qs(m_file), QSettings::IniFormat);
    return std::make_unique<QSettings>(QString::fromLatin1(kOrganization), qs(m_application));
}

int CSettingsStore::GetProfileInt(std::string_view section, std::string_view key, int def) const {
    auto s = open();
    QVariant v = s->value(keyPath(section, key));
    bool ok = false;
    int i = v.toInt(&ok);
    return ok ? i : def;
}

std::string CSettingsStore::GetProfileString(std::string_view section, std::string_view key,
                                             std::string_view def) const {
    auto s = open();
    QVariant v = s->value(keyPath(section, key));
    if (!v.isValid() || v.metaType().id() == QMetaType::QByteArray) return std::string(def);
    return v.toString().toStdString();
}

bool CSettingsStore::GetProfileBinary(std::string_view section, std::string_view key, std::vector<BYTE>& out) const {
    auto s = open();
    QVariant v = s->value(keyPath(section, key));
    out.clear();
    if (!v.isValid()) return false;
    QByteArray bytes = v.toByteArray();
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool CSettingsStore::WriteProfileInt(std::string_view section, std::string_view key, int value) {
    auto s = open();
    s->setValue(keyPath(section, key), value);
    s->sync();
    return s->status() == QSettings::NoError;
}

bool CSettingsStore::WriteProfileString(std::string_view section, const char* key, const char* value) {
    auto s = open();
    if (!key)
        s->remove(qs(section));
    else if (!value)
        s->remove(keyPath(section, key));
    else
        s->setValue(keyPath(section, key), QString::fromUtf8(value));
    s->sync();
    return s->status() == QSettings::NoError;
}

bool CSettingsStore::WriteProfileBinary(std::string_view section, std::string_view key, const void* data, size_t size) {
    auto s = open();
    s->setValue(keyPath(section, key), QByteArray(static_cast<const char*>(data), qsizetype(size)));
    s->sync();
    return s->status() == QSettings::NoError;
}
