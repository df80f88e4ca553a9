#pragma once
// The lists of the 15 major and the 15 minor keys, each item drawn as the
// key's tonic name in the score's text font so that its sharps and flats look
// as they do on the page. A key is an accidental count 0..7 with its kind
// (KE::kKeySharps, kKeyFlats or kKeyNoAccidentals).
#include <QComboBox>

#include "scrivel/foundation/KeySigDef.h"

namespace KE {
class CSong;
}

namespace CX {

namespace KeyNames {
constexpr int kKeyCount = 15;
// The key at a list index (0..14) of the major or the minor list.
KE::CKeySigDef KeyAt(bool major, int index);
// The tonic name with the music font's escapes, as the list draws it.
std::string TonicName(bool major, int index);
// The same name with plain sharp and flat signs, for the item's text.
QString PlainName(bool major, int index);
}  // namespace KeyNames

class CKeyNameComboBox : public QComboBox {
public:
    explicit CKeyNameComboBox(QWidget* parent = nullptr);

    // Fills the list; the song (may be null) gives the current part's text
    // font for the names.
    void Init(bool major, KE::CSong* song);
    bool IsMajor() const { return m_major; }
    int ItemHeight() const { return m_itemHeight; }
    // Selects the first item of that count and, unless the count is 0, that
    // kind; leaves the selection when none matches.
    void SelectKey(int count, int kind);
    // The selected key; no accidentals when nothing is selected.
    KE::CKeySigDef GetKey() const;
    // Draws one item's name with its top at the rectangle's top.
    void DrawName(QPainter& painter, const QRect& rect, int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    long fontIndex() const;

    bool m_major = true;
    KE::CSong* m_song = nullptr;
    int m_itemHeight = 0;
};

}  // namespace CX
