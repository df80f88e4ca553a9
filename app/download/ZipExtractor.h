#pragma once
// Unpacks the MIDI and song files of a downloaded zip into one folder. Only
// plain files named *.mid, *.kar, *.ond or *.rmi are taken; an entry that
// would land outside the folder (a path with "..", an absolute path, a
// symbolic link) refuses the whole zip, as does one over the size limit.
// Only the first kMaxEntries MIDI files are taken. Safe to run off the UI thread.
#include <QString>
#include <QStringList>
#include <functional>

namespace CX {

class CZipExtractor {
public:
    enum class EResult { Ok, Unreadable, NoMidiFiles, UnsafeEntry, TooLarge, WriteFailed, Cancelled };
    static constexpr qint64 kDefaultMaxBytes = 64LL * 1024 * 1024;
    // Only this many MIDI files of one zip are taken (the first, in the zip's order).
    static constexpr int kMaxEntries = 1000;
    // Told after each file written (done, of total); false stops the unpacking.
    using Progress = std::function<bool(int done, int total)>;

    explicit CZipExtractor(QString zipPath, qint64 maxBytes = kDefaultMaxBytes);

    // The MIDI and song entries (base names), in the zip's order; false when
    // the zip cannot be read or holds an unsafe entry.
    bool List(QStringList& names, EResult* why = nullptr);
    // Writes the listed entries into the folder. An existing file is only
    // replaced when `overwrite` says so (a skipped file is left out of
    // `written`).
    EResult Extract(const QString& folder, QStringList& written,
                    const std::function<bool(const QString& path)>& overwrite = {}, const Progress& progress = {});
    // The MIDI and song entries of the zip read last, those beyond kMaxEntries included.
    int MidiEntryCount() const { return m_midiEntries; }

private:
    QString m_zip;
    qint64 m_maxBytes;
    int m_midiEntries = 0;
};

}  // namespace CX
