#pragma once
// The song templates the program comes with: a few ensembles made here with
// the engine (their tracks, sounds, clefs, brackets and one part; 4/4,
// C major, a few empty measures) and written into the user's Templates
// folder while it holds none, so the new-song wizard always has a list.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace KE {
class CSong;
}

namespace CX {

class CBuiltInTemplates {
public:
    // The template the wizard offers first.
    static constexpr const char* kDefaultName = "Piano";
    static constexpr int kMeasures = 4;

    struct SStaff {
        const char* name;
        const char* shortName;
        int program;  // General MIDI, 0-based
        int clef;
    };
    // Staves first..last (indexes into the staves) under one brace or bracket.
    struct SGroup {
        int first;
        int last;
        int kind;          // kEngraveBrace or kEngraveSquareBracket
        const char* name;  // null: the group shows no name of its own
        const char* shortName;
    };
    struct STemplate {
        const char* name;
        std::vector<SStaff> staves;
        std::vector<SGroup> groups;
    };

    static const std::vector<STemplate>& All();
    static const STemplate* Find(const QString& name);

    // The template as a new song, undo off and unmodified; null when the
    // engine refused it.
    static std::unique_ptr<KE::CSong> MakeSong(const STemplate& model);

    // True when the folder holds a song template the wizard lists (the MIDI
    // import's and the part extraction's own templates do not count).
    static bool HasEnsembleTemplate(const QString& folder);
    // Where the folder has no ensemble template, writes each built-in one
    // whose file is missing (a user's file is never replaced). Returns the
    // names written; empty when none were needed or the folder is not writable.
    static QStringList WriteWhereMissing(const QString& folder);
};

}  // namespace CX
