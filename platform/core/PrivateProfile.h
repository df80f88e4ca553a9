#pragma once
// The Windows private-profile functions over CIniFile, for code that reads
// and writes INI files key by key. Each write rewrites the file atomically
// before it returns; reads reuse the parsed file while it is unchanged on
// disk. Safe to call from several threads.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The value of the key, or the default (trailing blanks removed) when the
// file, the section or the key is missing. `nSize` is the size of the
// caller's buffer in characters, terminator included: the value is cut to
// nSize - 1 characters; 0 means no limit.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    const std::string& file, size_t nSize = 0);

int GetPrivateProfileInt(std::string_view section, std::string_view key, int def, const std::string& file);

// The key names of the section (its first of that name), in file order;
// none when the file or the section is missing.
std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section, const std::string& file);

// As Windows: a null key deletes the whole section, a null value deletes the
// key; the file is created when missing. False when the file cannot be read
// or written (the file is then left as it was).
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& file);
