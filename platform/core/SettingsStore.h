#pragma once
// The program's settings, kept where Windows would use the registry key
// "Software\<maker>\<program>": a QSettings store of the organisation "Ondrel"
// and the program's name, with the same section and key names. Every call
// opens the store afresh, so a CSettingsStore may be used from any thread.
// A write goes to a temporary file in the store's folder that is renamed
// over the store's file. A store whose file is anything but a regular file
// (or a link to one) is neither read nor written: reads give the defaults,
// writes fail and say so once on the standard error. While a
// CSettingsChangeSet is open, writes are kept and written when it ends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SettingsChangeSet.h"
#include "platform/core/Types.h"

class QSettings;
class QString;
class QVariant;

class CSettingsStore {
public:
    static constexpr const char* kOrganization = "Ondrel";

    // The program's own store (application name from SetApplicationName, "Cantrix" by default).
    CSettingsStore();
    // The store of another application name of the maker; an empty name is
    // the maker's store shared by all its programs ("Software\Ondrel").
    explicit CSettingsStore(std::string application);
    // A store in one INI-format file (tests, portable set-ups).
    static CSettingsStore AtFile(std::string path);

    // The file the store lives in.
    std::string FilePath() const;

    // Differs from an earlier stamp whenever a read may have come to give
    // another value since: any write of this process (kept by a change set
    // or written) or another program's change of the store's files. Lets a
    // caller keep what it read until then.
    struct SStamp {
        std::uint64_t writes = 0;
        std::array<std::int64_t, 12> files{};
        bool operator==(const SStamp&) const = default;
    };
    SStamp Stamp() const;

    static void SetApplicationName(std::string name);
    static std::string ApplicationName();

    // A missing key, or a value of another type, gives the default.
    int GetProfileInt(std::string_view section, std::string_view key, int def) const;
    std::string GetProfileString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // False (and `out` empty) when the key is missing.
    bool GetProfileBinary(std::string_view section, std::string_view key, std::vector<BYTE>& out) const;

    // False when the store could not be written.
    bool WriteProfileInt(std::string_view section, std::string_view key, int value);
    // As Windows: a null value deletes the key; a null key deletes the section.
    bool WriteProfileString(std::string_view section, const char* key, const char* value);
    bool WriteProfileBinary(std::string_view section, std::string_view key, const void* data, size_t size);

private:
    friend class CSettingsChangeSet;

    std::unique_ptr<QSettings> open() const;
    bool usable() const;
    bool read(const QString& key, QVariant& value) const;
    bool write(CSettingsChangeSet::EChange change, const QString& key, const QVariant& value);
    // Applies the changes and writes the file once; false when it could not be written.
    bool writeKept(const std::function<void(QSettings&)>& apply) const;

    std::string m_application;
    std::string m_file;  // set: an INI file instead of the user's store
};
