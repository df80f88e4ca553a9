#include "scrivel/draw/MusicFont.h"

#include <utility>
#include <vector>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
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

// The family under which the database holds these bytes; each content is
// added once for the process (a font added to the database stays there).
QString DatabaseFamily(const QByteArray& data) {
    static std::mutex lock;
    static std::vector<std::pair<QByteArray, QString>>& added = *new std::vector<std::pair<QByteArray, QString>>;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& [bytes, family] : added)
        if (bytes == data) return family;
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QString family = id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
    added.emplace_back(data, family);
    return family;
}

QRawFont DatabaseFont(const QString& family, LONG pixelSize) {
    QFont font;
    font.setFamilies({family});
    font.setPixelSize(int(pixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    return QRawFont::fromFont(font);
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

QRawFont CMusicFont::LoadEmbeddable(LONG pixelSize) const {
    std::call_once(m_registerOnce, [this] {
        const QString family = DatabaseFamily(m_data);
        if (family.isEmpty()) return;
        // Another font of the same name (installed on the system, or bytes
        // replaced earlier) may answer for the family: only the very glyphs
        // and character map of these bytes will do.
        const QRawFont probe(m_data, 100, QFont::PreferNoHinting);
        const QRawFont found = DatabaseFont(family, 100);
        if (found.isValid() && found.fontTable("glyf") == probe.fontTable("glyf") &&
            found.fontTable("cmap") == probe.fontTable("cmap"))
            m_family = family;
    });
    if (m_family.isEmpty()) return Load(pixelSize);
    const QRawFont font = DatabaseFont(m_family, pixelSize > 0 ? pixelSize : 1);
    return font.isValid() ? font : Load(pixelSize);
}

void BuildMusicFontCharClasses() { InitGlyphClassTable(); }

void RemoveMusicFont() {
    CScrivelDC::ReleasePrototypes();
    CMusicFont::Release();
}

}  // namespace KE
