/*
 * Keeps a list of recently used texts, newest first, and shows it in a combo box. m_entries is the
 * master list: LoadList fills it from numbered entries in the store, AddItem changes it, and
 * RefillCombo and SaveList copy it out to the combo and the store. Section, entry format and
 * maximum must be valid before a list can be built; changing the section or the format marks it
 * for a rebuild before the next add or save.
 */
#include "app/dialogs/MruComboBox.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace CX {

CMRUComboBox::CMRUComboBox(QWidget* parent) : QComboBox(parent) {}

// Writes nothing if no list was ever built, since SaveList then returns early.
CMRUComboBox::~CMRUComboBox() {
    if (m_saveOnDestroy) SaveList();
}

void CMRUComboBox::SetSection(const QString& section) {
    m_section = section;
    m_rebuildNeeded = true;
}

// The format needs "%d" as the place for the number; without it all entries would share one name.
bool CMRUComboBox::SetEntryFormat(const QString& format) {
    if (!format.contains(QLatin1String("%d"))) return false;
    m_format = format;
    m_rebuildNeeded = true;
    return true;
}

// Returns the former maximum, 0 if there was no list before, or -1 if the count is not positive or
// the section or format is not yet valid. In the latter case the new maximum is kept all the same.
int CMRUComboBox::SetMaxEntries(int count) {
    if (count <= 0) return -1;
    const int previous = m_max;
    const bool existed = m_hasList;
    m_max = count;
    if (!RebuildList()) return -1;
    return existed ? previous : 0;
}

// These three setters return the previous value, so a caller can put it back.
bool CMRUComboBox::SetSaveOnDestroy(bool on) { return std::exchange(m_saveOnDestroy, on); }
bool CMRUComboBox::SetSaveAfterAdd(bool on) { return std::exchange(m_saveAfterAdd, on); }
bool CMRUComboBox::SetRefillAfterAdd(bool on) { return std::exchange(m_refillAfterAdd, on); }

bool CMRUComboBox::IsConfigValid() const {
    return !m_section.isEmpty() && m_format.contains(QLatin1String("%d")) && m_max > 0;
}

QString CMRUComboBox::EntryName(int number) const {
    QString name = m_format;
    return name.replace(QLatin1String("%d"), QString::number(number));
}

bool CMRUComboBox::RebuildList() {
    if (!IsConfigValid()) return false;
    // The newest entries that still fit keep their order.
    QStringList kept = m_entries.mid(0, std::min<qsizetype>(m_entries.size(), m_max));
    m_entries = kept;
    m_hasList = true;
    m_rebuildNeeded = false;
    return true;
}

bool CMRUComboBox::EnsureList() { return m_hasList || RebuildList(); }

// Replaces the entries in memory with the stored ones. Empty values between others are kept so
// that the later entries keep their numbers; RefillCombo skips them.
bool CMRUComboBox::LoadList() {
    if (!RebuildList()) return false;
    m_entries.clear();
    const std::string section = m_section.toStdString();
    for (int number = 1; number <= m_max; ++number) {
        const std::string value = m_store.GetProfileString(section, EntryName(number).toStdString());
        m_entries << QString::fromStdString(value);
    }
    // Trailing gaps are no entries.
    while (!m_entries.isEmpty() && m_entries.last().isEmpty()) m_entries.removeLast();
    return true;
}

bool CMRUComboBox::SaveList() {
    if (!m_hasList || !IsConfigValid()) return false;
    if (m_rebuildNeeded && !RebuildList()) return false;
    const std::string section = m_section.toStdString();
    bool written = true;
    // Runs through all numbers up to the maximum, so that places without an entry are written as
    // null too. The write stands before `&& written`, so one failure does not stop the later
    // writes.
    for (int number = 1; number <= m_max; ++number) {
        const std::string key = EntryName(number).toStdString();
        if (number <= m_entries.size() && !m_entries.at(number - 1).isEmpty())
            written = m_store.WriteProfileString(section, key.c_str(),
                                                 m_entries.at(number - 1).toStdString().c_str()) &&
                      written;
        else
            m_store.WriteProfileString(section, key.c_str(), nullptr);
    }
    return written;
}

// Moves a known text to the front instead of listing it twice: with a maximum of 3, adding B to A,
// B, C gives B, A, C, and adding D to A, B, C drops C. Nothing is read from the store here, so
// stored entries need LoadList first.
bool CMRUComboBox::AddItem(const QString& text) {
    if (!EnsureList()) return false;
    if (m_rebuildNeeded && !RebuildList()) return false;
    m_entries.removeAll(text);
    m_entries.prepend(text);
    while (m_entries.size() > m_max) m_entries.removeLast();
    if (m_refillAfterAdd) RefillCombo();
    if (m_saveAfterAdd) SaveList();
    return true;
}

void CMRUComboBox::RefillCombo() {
    // clear() also empties the edit field, so the text is saved first and put back after the
    // refill. Signals are blocked so that listeners do not take the refill for a user's choice.
    const QString edit = currentText();
    const QSignalBlocker block(this);
    clear();
    for (const QString& entry : m_entries)
        if (!entry.isEmpty()) addItem(entry);
    if (isEditable())
        setEditText(edit);
    else
        setCurrentIndex(findText(edit));
}

// Empties the list in memory; the combo and the store keep their contents until RefillCombo and
// SaveList run.
void CMRUComboBox::RemoveAll() {
    while (!m_entries.isEmpty()) m_entries.removeLast();
}

}  // namespace CX
