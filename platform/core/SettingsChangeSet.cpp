/*
 * Holds back the process's settings writes while at least one change set is open, and writes them
 * file by file when the last set ends. The constructor and Commit raise and lower a shared count.
 * Keep appends a change to the list of its store's file, and Find searches that list before the
 * file is read. One mutex guards the count and the lists, so sets opened on different threads
 * count together.
 */
#include "platform/core/SettingsChangeSet.h"

#include <QDir>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/SettingsStore.h"

namespace {

struct SKeptSettingsChange {
    int change;
    QString key;
    QVariant value;
};

struct SKeptSettingsFile {
    CSettingsStore store;
    // In the order written: the replay must end with the newest change of a key.
    std::vector<SKeptSettingsChange> changes;
};

// One for the process: a store may be written from any thread.
struct SSettingsChangeSetState {
    // Held while changes are kept, looked up or written, so that a write
    // made outside a set lands after the set's own.
    std::mutex lock;
    int open = 0;
    std::map<std::string, SKeptSettingsFile> files;
};

SSettingsChangeSetState& SettingsChangeSetState() {
    static SSettingsChangeSetState state;
    return state;
}

}  // namespace

CSettingsChangeSet::CSettingsChangeSet() {
    SSettingsChangeSetState& state = SettingsChangeSetState();
    std::lock_guard guard(state.lock);
    ++state.open;
}

CSettingsChangeSet::~CSettingsChangeSet() { Commit(); }

bool CSettingsChangeSet::IsOpen() {
    SSettingsChangeSetState& state = SettingsChangeSetState();
    std::lock_guard guard(state.lock);
    return state.open > 0;
}

bool CSettingsChangeSet::Commit() {
    if (!m_open) return true;
    // Cleared first, so that the destructor after an explicit Commit does not lower the count
    // twice.
    m_open = false;
    SSettingsChangeSetState& state = SettingsChangeSetState();
    std::lock_guard guard(state.lock);
    // With two sets open the first to end takes the count from 2 to 1 and reports true, though
    // nothing is written yet.
    if (--state.open > 0) return true;
    bool written = true;
    // The lock stays held throughout, so writeKept must not reach Keep or Find: the mutex is not
    // recursive.
    for (auto& entry : std::exchange(state.files, {})) {
        const std::string& file = entry.first;
        SKeptSettingsFile& kept = entry.second;
        const bool ok = kept.store.writeKept([&](QSettings& settings) {
            for (const SKeptSettingsChange& c : kept.changes) {
                if (c.change == int(EChange::Set))
                    settings.setValue(c.key, c.value);
                else
                    settings.remove(c.key);
            }
        });
        if (!ok) {
            // The other files are still written; the changes of this one are dropped, as the map
            // was emptied above.
            written = false;
            std::fprintf(stderr, "Cantrix: the settings could not be saved to %s.\n",
                         qPrintable(QDir::toNativeSeparators(QString::fromStdString(file))));
        }
    }
    return written;
}

bool CSettingsChangeSet::Keep(const CSettingsStore& store, EChange change, const QString& key, const QVariant& value) {
    SSettingsChangeSetState& state = SettingsChangeSetState();
    std::lock_guard guard(state.lock);
    if (state.open == 0) return false;
    const std::string file = store.FilePath();
    auto it = state.files.find(file);
    // Keyed by path, so different store objects on one file share a list and keep their common
    // order.
    if (it == state.files.end()) it = state.files.emplace(file, SKeptSettingsFile{store, {}}).first;
    it->second.changes.push_back({int(change), key, change == EChange::Set ? value : QVariant()});
    return true;
}

bool CSettingsChangeSet::Find(const CSettingsStore& store, const QString& key, QVariant& value) {
    SSettingsChangeSetState& state = SettingsChangeSetState();
    std::lock_guard guard(state.lock);
    if (state.files.empty()) return false;
    const auto it = state.files.find(store.FilePath());
    if (it == state.files.end()) return false;
    const std::vector<SKeptSettingsChange>& changes = it->second.changes;
    // Newest first: after a set of "A/x" and then a removal of "A", the removal is met first and
    // hides the set.
    for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
        if (c->change == int(EChange::Set)) {
            if (c->key != key) continue;
            value = c->value;
            return true;
        }
        // A removal takes the keys under it too, as QSettings does.
        if (key == c->key || (key.startsWith(c->key) && key.at(c->key.size()) == u'/')) {
            // True with an invalid value stops the reader from falling back on the file, which
            // still has the key. Removing "A" covers "A/x" but not "AB/x".
            value = QVariant();
            return true;
        }
    }
    return false;
}
