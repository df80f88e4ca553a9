#pragma once
// Small helpers shared by the shell, the documents, the views and the dialogs.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

#include "platform/core/Colorref.h"

class QComboBox;
class QListWidget;
class QWidget;

namespace KE {
class CSong;
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

// Mouse movement, in pixels, that the score view takes for no movement.
constexpr int kIgnoredMouseMoveX = 4;
constexpr int kIgnoredMouseMoveY = 3;
// The symbol tool's grid.
constexpr int kSymbolGridX = 10;
constexpr int kSymbolGridY = 10;

// The wait cursor for as long as it lives (only where there is a screen).
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_set = false;
};

// Selects the first item with that data, else the first item.
void SelectComboItemByData(QComboBox* combo, qint64 data);
// Adds the names of the part's staves in its order (the conductor left out),
// each with its track as item data, and selects the current track's entry.
// Nothing is cleared first.
void FillStaffCombo(QComboBox* combo, KE::CStaffArrangement* part, KE::CTrack* current);
void FillStaffList(QListWidget* list, KE::CStaffArrangement* part, KE::CTrack* current);
// The track an entry of those lists stands for.
KE::CTrack* TrackOfItemData(const QVariant& data);
// The index of the value in a table ended by a negative entry; -1 when absent.
int IndexOfValue(int value, const int* table);

// The absolute path with every link and "." resolved; empty when it does not exist.
QString GetLongPath(const QString& path);
bool FileExists(const QString& path);
// Makes the folder and the missing folders above it, readable only by the
// current user. 0 on success, else the system's error number.
int CreateFolderForCurrentUser(const QString& folder);

// The bytes of a Qt resource as text; false when it is missing.
bool LoadTextResource(const QString& name, QString& text);

// The song stored in a Qt resource (built-in templates, the chord builder);
// null when it is missing or cannot be read.
std::unique_ptr<KE::CSong> LoadSongFromResource(const QString& name);

// Lets the user choose an existing folder, starting in `initial` (the
// current folder when empty); false when cancelled.
bool BrowseForFolder(QWidget* owner, const QString& initial, const QString& title, QString& folder);

// Puts "http://" before an address without a scheme; true when it did.
bool FixUrlScheme(QString& address);
// A duration in ticks as a note value (15 x 2^k ticks), dots and tuplet (0, 3 or 5).
void DecomposeDuration(std::int32_t ticks, std::int32_t& value, int& dots, int& tuplet);
// A light tint of the colour; 0x010101 stands for the theme's background.
COLORREF TintColor(COLORREF color, COLORREF themeBackground);

}  // namespace CX
