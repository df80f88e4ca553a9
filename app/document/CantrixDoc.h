#pragma once
// The product's song document: new songs (the default song or one copied
// from the clipboard) and saving the MIDI template.
#include "app/document/QVDoc.h"
#include "app/shell/CommandId.h"

namespace KE {
class CClipboard;
class CKeySigDef;
class CMeterDef;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixDoc : public CQVDoc {
public:
    static constexpr int kCommandSaveAsTemplate = CommandId::FileSaveAsTemplate;
    // The new song's length and meter.
    static constexpr int kNewSongMeasures = 16;

    // A new document: the default song, or the clipboard's while a new song
    // is made from it.
    bool OnNewDocument();
    // The default song: one track of 16 measures of 4/4 beside the conductor.
    bool InitNewSong();
    // A song file as the start of a new song (the built-in template when the
    // path is empty), fitted to the measures, meter and key asked for. A
    // template that cannot be read is replaced by the built-in one, quiet or
    // not (the document never stays without a song), and false is returned
    // all the same, so the caller can say so; nothing is shown here.
    bool LoadTemplateSong(const QString& path, int measures, const KE::CMeterDef& meter,
                          const KE::CMeterDef& beatGrouping, const KE::CKeySigDef& key, const QString& title,
                          bool quiet);
    // The song fitted: devices of the current set-up, every measure of the
    // meter, exactly `measures` measures, the title, the key (drum staves
    // none) and the settings' duration adjustments; nothing to undo.
    bool FitTemplateSong(int measures, const KE::CMeterDef& meter, const KE::CMeterDef& beatGrouping,
                         const KE::CKeySigDef& key, const QString& title);
    // The name the built-in template is asked for by.
    static constexpr const char* kBuiltInTemplateName = "Built-in Template";

    // Made through the song template's own open: the document makes its song.
    void SetBuildSong(bool build) { m_buildSong = build; }

    // "New from clipboard": a new document holding the clipboard's music,
    // with an empty undo history, viewing the clipboard's measures; null (and
    // said so) when the clipboard is empty, null and silent while the sequencer runs.
    static std::unique_ptr<CCantrixDoc> NewFromClipboard(KE::CClipboard* clipboard);

    // "Save as template": after a warning, saves the song as the template of
    // songs transcribed from MIDI files, proposing its name in the templates folder.
    bool OnSaveAsTemplate();

    bool OnCommand(int id) override;

private:
    // The new song's track plays on the current set-up's default device and
    // is named after its sound.
    static void NameNewTrack(KE::CTrack& track);

    bool m_buildSong = false;
};

}  // namespace CX
