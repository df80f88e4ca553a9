#pragma once
// CDataFolder: the folder the program keeps its own files in (the MIDI
// set-up among them): the user's XDG data folder, then the maker and the
// program's name; the application's own data folders lie in the same place.
#include <string>

class CDataFolder {
public:
    // The folder's path, made when it does not exist yet (empty when it
    // cannot be made).
    static std::string GetPath();
    // The path of a file of that name in the folder.
    static std::string GetFilePath(const std::string& name);
};
