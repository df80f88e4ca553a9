#pragma once
// A song opened from a file until the score document takes its place: the
// song is read (a MIDI file through the document layer's reader) and kept.
#include <QString>
#include <memory>
#include <string>

#include "app/shell/ShellDocument.h"
#include "scrivel/foundation/EngineResult.h"

namespace KE {
class CSong;
}

namespace CX {

class CStandInSongDocument : public CShellDocument {
public:
    CStandInSongDocument();
    ~CStandInSongDocument() override;

    QString Title() const override;
    KE::CUndoManager* UndoManager() override;

    // Reads the file; the result's message says why it failed or what it had to leave out.
    KE::CEngineResult Load(const QString& path);
    // A MIDI or karaoke file read and transcribed into a new song, through
    // the host request handler's reader.
    static KE::CEngineResult ReadMidiSong(const std::string& path, std::unique_ptr<KE::CSong>& song);

    KE::CSong* GetSong() const { return m_song.get(); }
    const QString& GetPath() const { return m_path; }

private:
    std::unique_ptr<KE::CSong> m_song;
    QString m_path;
};

}  // namespace CX
