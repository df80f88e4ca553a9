#pragma once
// What auto-save needs of a score view: its document's path, a memory image
// of its song, and the song's auto-save-needed flag.
#include <QString>
#include <cstdint>
#include <vector>

namespace CX {

class CAutoSaveClient {
public:
    virtual ~CAutoSaveClient() = default;
    // The document's full path; empty while the song has no file.
    virtual QString AutoSavePath() const = 0;
    // Serialises the song exactly as a save would; false when that failed.
    virtual bool SerializeForAutoSave(std::vector<std::uint8_t>& image) = 0;
    // Set at the end of every edit, cleared by a save and by each auto-save.
    virtual bool IsAutoSaveNeeded() const = 0;
    virtual void ClearAutoSaveNeeded() = 0;
};

}  // namespace CX
