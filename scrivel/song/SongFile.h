#pragma once
// The song file (.ond): one archived CSong with everything it owns. The song
// puts a frame around its own fields and those of every stored object: the
// base pass, then the tagged later passes 602 to 617, each closed by the end
// marker. This is the frame, the song's own fields with their version gates,
// the fix-ups that reading an older file applies, and whole-file reading and
// writing.
//
// Reading never trusts the bytes: the archive creates only registered classes
// of the expected kind and checks every count and length; on top of that the
// frame checks that every object the song owns is owned once and sits where
// it belongs, so that a crafted file ends in a clear error. Whatever a failed
// read created is freed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/EngineResult.h"

class CObject;

namespace KE {

class CConductorMeasure;
class CSong;
class CTrack;
class CTrackMeasure;

// The schema this program writes for the song (and every stored class).
constexpr int kSongFileVersion = 600;
// The last pass this program writes.
constexpr WORD kSongFileLastPass = 617;
// The pass of the key-signature modes, written only by songs that hold a
// minor key (other songs stay byte-identical to what older versions write).
constexpr WORD kKeyModePass = 618;
// The pass of 32-bit values that the base records keep in 16 bits (ornament
// offsets and the like), written only by songs that hold such a value; the
// key-mode pass is then written too, so that the passes stay in order.
constexpr WORD kWideValuesPass = 619;

// Load fix-ups that older files need once everything is read: stored classes
// record them while they read (spanning objects their ends, ornaments their
// locations), and the song runs them in this order.
enum class ELoadFixUp {
    spanningEnds,
    ornamentLocations,
};

// The song file's state for one archive, in the archive's context slot while
// the song's Serialize runs: stored classes nested in the song find their
// song and the file version there.
struct CSongFileContext : CArchiveContext {
    CSong* song = nullptr;
    // The schema of the song's class record while reading; -1 while writing.
    int fileVersion = -1;
    // Objects read only to be dropped; freed once the read is over.
    std::vector<CObject*> dropped;
    std::vector<std::function<void()>> spanningEnds;
    std::vector<std::function<void()>> ornamentLocations;
};

// What the engraved layer adds to reading a song. It registers these when
// it joins the model; without it engraved objects are taken as read.
struct CEngravedSongFileHooks {
    // Raises the damaged-song error for an engraved object that the song
    // read but does not own where it belongs.
    void (*checkLoaded)(CSong& song, const std::vector<CObject*>& created) = nullptr;
    // Deletes the measure's blank free texts and text cells.
    void (*removeBlankTexts)(CTrackMeasure& measure, int fileVersion) = nullptr;
    // Deletes the measure's brackets whose first or last track is not listed.
    void (*removeDanglingBrackets)(CConductorMeasure& measure,
                                   const std::unordered_set<const CTrack*>& tracks) = nullptr;
    // Whether an object read only to be dropped is of a kind the format drops.
    bool (*isDroppedKind)(const CObject* object) = nullptr;
    // The objects whose values need the wide-values pass, in a fixed order.
    void (*collectWideValues)(CSong& song, std::vector<CObject*>& objects) = nullptr;
    // One object's wide values; on load the damaged-song error for an object
    // that has none.
    void (*serializeWideValues)(CObject* object, CArchive& ar) = nullptr;
};

// The context of the song being read or written through the archive, or null.
CSongFileContext* GetSongFileContext(CArchive& ar);
// The file version (the schema of the song's class record) of the song being
// read through the archive; -1 while writing and for an archive without a song.
int GetSongFileVersion(CArchive& ar);
// The song being read or written through the archive, or null.
CSong* GetSongOfArchive(CArchive& ar);
// An object a stored class read only to drop it (records of the format's
// earlier versions carry such objects). It stays alive until the read is over, since later records may
// still refer to it, and is freed then unless the song took it over.
void DropObjectAfterReading(CArchive& ar, CObject* object);
// A fix-up that runs once the whole song is read (nothing outside a song read).
void DeferLoadFixUp(CArchive& ar, ELoadFixUp kind, std::function<void()> fixUp);

class CSongFile {
public:
    // The song's Serialize: the whole frame in the archive's direction.
    static void Serialize(CSong& song, CArchive& ar);

    // Files before 522 do not store the standard parts; once such a file is
    // read it gets them (a part per track, the conductor's score). Parts
    // named Sing-Along, Easy Notes, Fake Book or Piano Reduction are kept
    // and are not counted among the file's own parts.
    static void CreateStandardParts(CSong& song);

    // Reads the song that is the archive's next object. On any failure every
    // object the read created is freed and the exception passes on.
    static CSong* ReadSongObject(CArchive& ar);

    // The current form of the whole file.
    static void Write(CSong& song, std::vector<std::uint8_t>& out);
    // Through a temporary file in the target's folder, renamed over the
    // target only when complete; when it fails the old file is as it was.
    static CEngineResult WriteFile(CSong& song, const std::string& path);

    // Frees what a failed read created: every object of the archive's list of
    // created objects exactly once, with whatever they made for themselves.
    static void FreeFailedRead(CArchive& ar);

    // The text shown when the later passes of a file end early.
    static const char* const kDamagedFileMessage;
    // Set once by the engraved layer.
    static CEngravedSongFileHooks s_engravedHooks;
};

}  // namespace KE
