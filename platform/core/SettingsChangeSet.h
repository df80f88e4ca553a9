#pragma once
// A set of settings changes written as one: while a change set is open, the
// writes of every CSettingsStore (on any thread) are kept in memory, seen by
// every read, and written to each store's file once, when the outermost set
// ends. A start that writes dozens of values thus writes and syncs its
// settings file once instead of once a value.
class CSettingsStore;
class QVariant;
class QString;

class CSettingsChangeSet {
public:
    CSettingsChangeSet();
    // The outermost open set writes what was kept, unless Commit did.
    ~CSettingsChangeSet();
    CSettingsChangeSet(const CSettingsChangeSet&) = delete;
    CSettingsChangeSet& operator=(const CSettingsChangeSet&) = delete;

    // Ends this set now: the outermost set writes what was kept. False when
    // a store could not be written (said once on the standard error too).
    // Later calls and the destructor do nothing.
    bool Commit();

    static bool IsOpen();

    enum class EChange { Set, RemoveKey, RemoveSection };

private:
    friend class CSettingsStore;

    // Kept for the store when a set is open; false (nothing kept) otherwise.
    static bool Keep(const CSettingsStore& store, EChange change, const QString& key, const QVariant& value);
    // A kept change of the key: true with `value` (invalid: removed) when one is kept.
    static bool Find(const CSettingsStore& store, const QString& key, QVariant& value);

    bool m_open = true;
};
