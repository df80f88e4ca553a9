#include "platform/core/PrivateProfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <list>
#include <mutex>

#include "platform/core/IniFile.h"
#include "platform/core/TextCodec.h"

namespace {

// What identifies one version of a file on disk; a rename-replaced file gets a new inode.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const std::string& path) {
    Stamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    s.ctimeSec = st.st_ctim.tv_sec;
    s.ctimeNsec = st.st_ctim.tv_nsec;
    return s;
}

struct Cached {
    std::string path;
    Stamp stamp;
    CIniFile ini;
};

constexpr size_t kCacheSize = 8;
std::mutex g_lock;
std::list<Cached> g_cache;  // most recently used first

// The parsed file, loaded again when it changed on disk. Null when unreadable.
CIniFile* fileFor(const std::string& path) {
    Stamp now = stampOf(path);
    auto it = std::find_if(g_cache.begin(), g_cache.end(), [&](const Cached& c) { return c.path == path; });
    if (it != g_cache.end()) {
        if (it->stamp == now) {
            g_cache.splice(g_cache.begin(), g_cache, it);
            return &g_cache.front().ini;
        }
        g_cache.erase(it);
    }
    Cached c{path, now, {}};
    if (!c.ini.Load(path)) return nullptr;
    g_cache.push_front(std::move(c));
    if (g_cache.size() > kCacheSize) g_cache.pop_back();
    return &g_cache.front().ini;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    const std::string& file, size_t nSize) {
    std::string value;
    {
        std::lock_guard guard(g_lock);
        CIniFile* ini = fileFor(file);
        value = ini ? ini->GetString(section, key, def) : CIniFile().GetString(section, key, def);
    }
    if (nSize == 0) return value;
    // The limit counts characters of the file's code page, not UTF-8 bytes.
    std::string bytes = TextCodec::Utf8ToWindows1252(value);
    if (bytes.size() <= nSize - 1) return value;
    bytes.resize(nSize - 1);
    return TextCodec::Windows1252ToUtf8(bytes);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int def, const std::string& file) {
    std::lock_guard guard(g_lock);
    CIniFile* ini = fileFor(file);
    return ini ? ini->GetInt(section, key, def) : def;
}

std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section, const std::string& file) {
    std::lock_guard guard(g_lock);
    CIniFile* ini = fileFor(file);
    return ini ? ini->GetKeyNames(section) : std::vector<std::string>();
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& file) {
    if (!section) return true;  // Windows: flush the cache; every write here is already on disk
    std::lock_guard guard(g_lock);
    CIniFile* ini = fileFor(file);
    if (!ini) return false;
    const std::string before = ini->GetText();
    if (!key)
        ini->DeleteSection(section);
    else if (!value)
        ini->DeleteKey(section, key);
    else
        ini->WriteString(section, key, value);
    if (ini->GetText() == before) return true;  // nothing to write (and no empty file to create)
    bool saved = ini->Save(file);
    // Keep the cache in step with the disk: the new stamp, or nothing at all.
    auto it = std::find_if(g_cache.begin(), g_cache.end(), [&](const Cached& c) { return c.path == file; });
    if (it != g_cache.end()) {
        if (saved)
            it->stamp = stampOf(file);
        else
            g_cache.erase(it);
    }
    return saved;
}
