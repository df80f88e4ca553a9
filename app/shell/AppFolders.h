#pragma once
// CAppFolders: where the program keeps its own files outside the user's
// songs. Each path kind's folder is looked at once per run; a missing one is
// made (parents included) for the current user only, and a folder that
// cannot be made is reported once.
#include <QString>
#include <array>
#include <functional>

namespace CX {

enum EPathKind {
    kPathShareFolder = 0,    // the installed share folder
    kPathIniFile = 1,        // "Brenlo.ini"
    kPathSongs = 2,          // the Songs folder
    kPathTemplates = 3,      // the Templates folder
    kPathMidiConfig = 4,     // "MidiDev.cfg"
    kPathMidiConfigTmp = 5,  // its temporary file
    kPathHelpFile = 6,       // the help file
    kPathRecover = 7,        // auto-save copies
    kPathTrace = 8,          // "trace.txt"
    kPathErrorReport = 9,    // "ondrel.dmp"
    kPathPlugin = 10,        // the accompaniment plug-in's installed folder
    kPathStyles = 11,        // the user's accompaniment styles
    kPathKindCount = 12
};

class CAppFolders {
public:
    struct SRoots {
        QString data;       // $XDG_DATA_HOME/Ondrel
        QString documents;  // the user's documents folder + "/Cantrix"
        QString share;      // the installed share folder
    };

    // The roots of this user and installation.
    static SRoots DefaultRoots();

    CAppFolders() : CAppFolders(DefaultRoots()) {}
    explicit CAppFolders(SRoots roots) : m_roots(std::move(roots)) {}

    // The path of the kind; any other kind gives the data folder. A folder
    // that could not be made gives the folder alone, without the file name.
    QString GetPath(int kind);

    const SRoots& Roots() const { return m_roots; }
    QString GetDataFolder() const { return m_roots.data; }
    // The folder of the program file.
    static QString GetProgramFolder();

    // Called with help topic 85 when the user asks for help after a folder
    // could not be made.
    void SetHelpHandler(std::function<void(int topic)> handler) { m_help = std::move(handler); }

private:
    SRoots m_roots;
    std::array<bool, kPathKindCount> m_checked{};
    std::function<void(int)> m_help;
};

}  // namespace CX
