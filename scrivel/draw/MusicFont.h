#pragma once
// CMusicFont: the music font "Sonoret", carried inside the library and loaded
// from memory. Glyphs are addressed by one-byte codes; each code is drawn by
// its glyph index, so no font fallback or shaping can change what is drawn.
//
// The face is loaded once for the process and shared; the raw fonts made at
// each pixel size are independent copies, so a layout worker and the UI
// thread never use the same font engine.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include "platform/core/Point.h"
#include "platform/core/Types.h"

namespace KE {

constexpr std::int32_t kMusicFontMissingError = 17298;
constexpr const char* kMusicFontFace = "Sonoret";

class CMusicFont {
public:
    // The font's own values, in font units (y upwards from the baseline).
    struct CFaceValues {
        LONG unitsPerEm = 1500;
        CPoint subscriptOffset;    // the left stem attachment point of the filled head
        CPoint superscriptOffset;  // the right stem attachment point
        LONG winAscent = 0;
        LONG winDescent = 0;
    };

    // The face of the process, loaded at first use; raises error 17298 when
    // the bytes do not hold a font of face "Sonoret".
    static std::shared_ptr<const CMusicFont> Get();
    // The bytes to load in place of the embedded font (an empty array brings
    // the embedded one back). The next Get loads them.
    static void ReplaceFontData(const QByteArray& data);
    // Forgets the loaded face; the engine's exit calls it.
    static void Release();

    // A raw font of the face at a pixel size (the negative font height).
    QRawFont Load(LONG pixelSize) const;
    // The same through the application font database, whose font engines
    // know the face by name: a PDF writer embeds such a font once instead of
    // writing every glyph as an outline. Load's font when the database does
    // not give back exactly this face.
    QRawFont LoadEmbeddable(LONG pixelSize) const;
    // The glyph index of a code; 0 when the font has no glyph for it.
    quint32 GlyphIndex(BYTE code) const { return m_glyphs[code]; }
    const CFaceValues& Values() const { return m_values; }

    explicit CMusicFont(const QByteArray& data);

private:
    QByteArray m_data;
    std::array<quint32, 256> m_glyphs{};
    CFaceValues m_values;
    mutable std::once_flag m_registerOnce;
    mutable QString m_family;  // the database's family of the face; empty when it has none
};

// The engine's start-up record takes these two (CEngineServices): the glyph
// classes of text with glyph escapes, and the release of the font at exit.
void BuildMusicFontCharClasses();
void RemoveMusicFont();

}  // namespace KE
