#include "scrivel/draw/MusicFont.h"

#include <QFile>
#include <QString>

#include "scrivel/draw/GlyphClassTable.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"

// The resource lives in this static library; its registration must be pulled
// in explicitly or the linker may drop it.
static void InitMusicFontResource() { Q_INIT_RESOURCE(music_font); }

namespace KE {

namespace {

constexpr const char* kMissingFontMessage =
    "Music font named 'Sonoret' could not be loaded. Reboot after installing Miravox.";

std::mutex g_lock;
std::shared_ptr<const CMusicFont> g_face;
QByteArray g_replacement;
bool g_replaced = false;

QByteArray EmbeddedFontData() {
    static std::once_flag once;
    std::call_once(once, [] { InitMusicFontResource(); });
    QFile file(QStringLiteral(":/fonts/Sonoret.ttf"));
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

LONG BigEndianWord(const QByteArray& table, int offset, bool isSigned) {
    if (offset < 0 || offset + 2 > table.size()) return 0;
    const auto hi = std::uint8_t(table[offset]);
    const auto lo = std::uint8_t(table[offset + 1]);
    const std::uint16_t v = std::uint16_t((hi << 8) | lo);
    return isSigned ? LONG(std::int16_t(v)) : LONG(v);
}

[[noreturn]] void RaiseMissingFont() { RaiseEngineError(kMusicFontMissingError, kMissingFontMessage, nullptr); }

}  // namespace

CMusicFont::CMusicFont(const QByteArray& data) : m_data(data) {
    const QRawFont probe(m_data, 100, QFont::PreferNoHinting);
    if (!probe.isValid() || probe.familyName() != QLatin1String(kMusicFontFace)) RaiseMissingFont();
    // Codes map to characters 0..255 of the font's table; a symbol font may
    // keep them at U+F000 and up instead.
    for (int code = 0; code < 256; ++code) {
        quint32 index = 0;
        int count = 1;
        QChar c = QChar(ushort(code));
        if (probe.glyphIndexesForChars(&c, 1, &index, &count) && count == 1 && index != 0) {
            m_glyphs[size_t(code)] = index;
            continue;
        }
        c = QChar(ushort(0xF000 + code));
        count = 1;
        index = 0;
        if (probe.glyphIndexesForChars(&c, 1, &index, &count) && count == 1) m_glyphs[size_t(code)] = index;
    }
    const QByteArray head = probe.fontTable("head");
    const LONG upem = BigEndianWord(head, 18, false);
    if (upem > 0) m_values.unitsPerEm = upem;
    const QByteArray os2 = probe.fontTable("OS/2");
    if (os2.size() < 78) RaiseMissingFont();
    m_values.subscriptOffset = CPoint(BigEndianWord(os2, 14, true), BigEndianWord(os2, 16, true));
    m_values.superscriptOffset = CPoint(BigEndianWord(os2, 22, true), BigEndianWord(os2, 24, true));
    m_values.winAscent = BigEndianWord(os2, 74, false);
    m_values.winDescent = BigEndianWord(os2, 76, false);
}

std::shared_ptr<const CMusicFont> CMusicFont::Get() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_face) g_face = std::make_shared<const CMusicFont>(g_replaced ? g_replacement : EmbeddedFontData());
    return g_face;
}

void CMusicFont::ReplaceFontData(const QByteArray& data) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_replacement = data;
        g_replaced = !data.isEmpty();
        g_face.reset();
    }
    // Contexts made from the former face must not be copied any more.
    CScrivelDC::ReleasePrototypes();
}

void CMusicFont::Release() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_face.reset();
}

QRawFont CMusicFont::Load(LONG pixelSize) const {
    QRawFont font(m_data, qreal(pixelSize > 0 ? pixelSize : 1), QFont::PreferNoHinting);
    if (!font.isValid()) RaiseMissingFont();
    return font;
}

void BuildMusicFontCharClasses() { InitGlyphClassTable(); }

void RemoveMusicFont() {
    CScrivelDC::ReleasePrototypes();
    CMusicFont::Release();
}

}  // namespace KE
