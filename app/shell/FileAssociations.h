#pragma once
// Which file types the desktop opens with this program, per user through
// xdg-mime. MIDI and karaoke files are one type; taking it over keeps the
// program that had it in "PrevMidiFileAssoc", so that giving it up hands
// it back.
#include <QString>
#include <QStringList>
#include <functional>

namespace CX {

class CFileAssociations {
public:
    static constexpr const char* kDesktopFile = "cantrix.desktop";
    static constexpr const char* kMidiType = "audio/midi";
    static constexpr const char* kSongType = "application/x-ondrel-song";
    static constexpr const char* kPrevMidiKey = "PrevMidiFileAssoc";
    static constexpr const char* kPrevSongKey = "PrevOndFileAssoc";
    static constexpr const char* kSection = "FileAssociations";

    // Runs xdg-mime with the arguments and answers its output (trimmed);
    // tests may put their own in.
    using Runner = std::function<QString(const QStringList& arguments, bool* ok)>;

    CFileAssociations();
    void SetRunner(Runner runner) { m_run = std::move(runner); }

    // The desktop file now opening the type ("" when none).
    QString GetDefault(const QString& mimeType) const;
    bool IsAssociated(const QString& mimeType) const;
    bool IsMidiAssociated() const { return IsAssociated(kMidiType); }
    bool IsSongAssociated() const { return IsAssociated(kSongType); }

    // Applies the boxes' states; only changed ones are written.
    void Apply(bool midi, bool song);

    void SavePreviousAssociation(const QString& mimeType, const char* key);
    void AssociateFileType(const QString& mimeType);
    // Gives the type back to the kept program; false (and no default of
    // ours left) when none was kept.
    bool RestorePreviousAssociation(const QString& mimeType, const char* key);

private:
    QString run(const QStringList& arguments, bool* ok = nullptr) const;

    Runner m_run;
};

}  // namespace CX
