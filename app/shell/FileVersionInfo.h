#pragma once
// A file's version block: the fixed numbers and twelve named texts. On this
// platform only the program itself carries one, built in at compile time;
// any other file has none.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace CX {

class CFileVersionInfo {
public:
    struct SFixedInfo {
        std::uint32_t signature = 0, structVersion = 0;
        std::uint32_t fileVersionMS = 0, fileVersionLS = 0;
        std::uint32_t productVersionMS = 0, productVersionLS = 0;
        std::uint32_t flagsMask = 0, flags = 0, os = 0, type = 0, subtype = 0;
        std::uint32_t dateMS = 0, dateLS = 0;
    };
    enum EString {
        kCompanyName,
        kFileDescription,
        kFileVersion,
        kInternalName,
        kLegalCopyright,
        kOriginalFileName,
        kProductName,
        kProductVersion,
        kComments,
        kLegalTrademarks,
        kPrivateBuild,
        kSpecialBuild,
        kStringCount
    };
    static const char* const kStringNames[kStringCount];

    CFileVersionInfo() = default;
    virtual ~CFileVersionInfo() = default;

    // False, and everything empty, when the file has no version block.
    bool Create(const QString& path);
    bool CreateFromModule();
    virtual void Reset();

    // Part 0 the lowest 16 bits of the low word, 1 its high bits, 2 and 3 those of the high word.
    int GetFileVersion(int part) const;
    int GetProductVersion(int part) const;
    QDateTime GetFileDate() const;
    QString GetString(EString which) const { return m_strings[std::size_t(which)]; }
    QString GetFileVersionText() const { return GetString(kFileVersion); }
    const SFixedInfo& GetFixedInfo() const { return m_fixed; }

    // Translation entries: language in the low 16 bits, code page in the high.
    // An entry of the language; with loose, else one of its primary language.
    static bool FindTranslation(const std::uint32_t* table, int length, int language, std::uint32_t& entry, bool loose);
    // The user's language exactly, then loosely, then neutral, then English, then the first entry.
    static std::uint32_t ChooseTranslation(const std::uint32_t* table, int length, int userLanguage);

private:
    static int versionPart(std::uint32_t high, std::uint32_t low, int part);

    SFixedInfo m_fixed;
    std::array<QString, kStringCount> m_strings;
};

}  // namespace CX
