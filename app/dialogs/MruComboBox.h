#pragma once
// A combo box whose list is a most-recently-used list of strings kept in the
// program's settings: one section, one value per entry named from a format
// with "%d" (numbered from 1), newest first.
#include <QComboBox>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/core/SettingsStore.h"

namespace CX {

class CMRUComboBox : public QComboBox {
public:
    static constexpr int kDefaultMaxEntries = 10;

    explicit CMRUComboBox(QWidget* parent = nullptr);
    ~CMRUComboBox() override;

    // Where the list is kept (the program's settings by default).
    void SetStore(const CSettingsStore& store) { m_store = store; }

    void SetSection(const QString& section);
    // Refused (false, nothing changes) unless the format holds "%d".
    bool SetEntryFormat(const QString& format);
    // count <= 0: -1 and nothing changes; else -1 when the list could not be
    // rebuilt, the previous count when a list existed, else 0.
    int SetMaxEntries(int count);
    bool SetSaveOnDestroy(bool on);
    bool SetSaveAfterAdd(bool on);
    bool SetRefillAfterAdd(bool on);

    bool IsConfigValid() const;
    bool LoadList();
    bool SaveList();
    // The string becomes the newest entry; one already listed moves up.
    bool AddItem(const QString& text);
    void RefillCombo();
    void RemoveAll();

    int MaxEntries() const { return m_max; }
    const QString& Section() const { return m_section; }
    const QString& EntryFormat() const { return m_format; }
    // The recent list, newest first (empty entries included).
    const QStringList& Entries() const { return m_entries; }
    bool HasList() const { return m_hasList; }

private:
    bool RebuildList();
    bool EnsureList();
    QString EntryName(int number) const;

    CSettingsStore m_store;
    bool m_hasList = false;
    QStringList m_entries;
    QString m_section;
    QString m_format;
    int m_max = kDefaultMaxEntries;
    bool m_saveOnDestroy = true;
    bool m_saveAfterAdd = false;
    bool m_refillAfterAdd = false;
    bool m_rebuildNeeded = false;
};

}  // namespace CX
