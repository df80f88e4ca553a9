#pragma once
// CTemplateSong: a song of the Templates folder with its current part, for
// the MIDI import's layouts. The song goes with the record.
#include <QString>
#include <memory>

namespace KE {
class CSong;
class CStaffArrangement;
}  // namespace KE

namespace CX {

class CAppSettings;

class CTemplateSong {
public:
    static constexpr const char* kMidiFileDefault = "MidiFileDefault.ond";
    static constexpr const char* kExtractedPart = "Extracted Part.ond";

    CTemplateSong();
    ~CTemplateSong();
    CTemplateSong(const CTemplateSong&) = delete;
    CTemplateSong& operator=(const CTemplateSong&) = delete;

    // Reads the named template of the settings' Templates folder; false
    // (and no song) when it is missing or cannot be read.
    bool Load(CAppSettings& settings, const QString& name);
    bool LoadFile(const QString& path);

    KE::CSong* Song() const { return m_song.get(); }
    KE::CStaffArrangement* Part() const { return m_part; }

private:
    std::unique_ptr<KE::CSong> m_song;
    KE::CStaffArrangement* m_part = nullptr;
};

}  // namespace CX
