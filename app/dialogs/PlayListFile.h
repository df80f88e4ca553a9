#pragma once
// Play-list files (".ply"): a header of comment lines, then one stored song
// path a line, without its extension. A path inside the play-list folder is
// kept relative to it. Entries are data only: they are looked up as files,
// never run or expanded.
#include <QString>
#include <QStringList>

#include <vector>

class QByteArray;

namespace CX {

class CPlayListFile {
public:
    // Larger files are read only in part, and then never rewritten.
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr int kMaxSongs = 10000;

    struct SRead {
        std::vector<QString> songs;
        // False when the file could not be opened (the list is then empty).
        bool opened = false;
        // Set when only part of the file was read; the message says why.
        bool partial = false;
        QString message;
    };

    // The eleven comment lines every rewrite begins with.
    static const QStringList& HeaderLines();

    static QString PlayListPath(const QString& folder, const QString& name);
    // The names of the folder's play lists, sorted as the list box shows them.
    static QStringList ListPlayLists(const QString& folder);

    // Comment lines (';' first) are skipped; every other line, an empty one
    // included, is a stored path. Carriage returns at line ends go.
    static std::vector<QString> Parse(const QByteArray& bytes, bool* truncated = nullptr);
    static SRead Read(const QString& path);
    // The whole file as written: header, then the songs with CRLF between them.
    static QByteArray Compose(const QString& folder, const std::vector<QString>& songs);
    // Whole or nothing; false with the reason when the file could not be written.
    static bool Write(const QString& path, const QString& folder, const std::vector<QString>& songs);
    // Creates (or empties) the file; false when that failed.
    static bool CreateEmpty(const QString& path);

    // A stored path as written: relative when it lies inside the folder.
    static QString RelativeToFolder(const QString& stored, const QString& folder);
    // The shown name: the file title of the stored path, else the whole path.
    static QString ShownName(const QString& stored);
    // The stored path made absolute: a path without a leading separator or a
    // drive lies in the folder; "\" reads as "/".
    static QString BaseOf(const QString& stored, const QString& folder);
    // The existing file of the stored path, trying ".ond", ".mid" and ".kar";
    // empty when none exists (`missing` then holds the message naming them).
    static QString Resolve(const QString& stored, const QString& folder, QString* missing = nullptr);
    static QString MissingMessage(const QString& stored);
    // The first item that equals the name exactly (case counts); -1 if none.
    static int FindByName(const QStringList& items, const QString& name);
};

}  // namespace CX
