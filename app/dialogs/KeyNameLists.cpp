/*
 * Fills a combo box with the fifteen major or minor keys and paints their names in the song's own
 * letter font. Two fixed tables set the list order, and each item carries its row number as data,
 * which selecting, reading and painting turn back into a key through KeyAt. The popup's delegate
 * and the closed box share DrawName, which uses the song passed to Init and falls back to plain
 * text without its font.
 */
#include "app/dialogs/KeyNameLists.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <exception>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

namespace KeyNames {

namespace {
struct SKey {
    int count;
    int kind;
};
// Init stores the row numbers as item data, so the row order here is the order on screen. Both
// tables hold the same fifteen pairs, each once, so a key matches at most one row: count 0 is row
// 4 here and row 0 in the minor table.
constexpr SKey kMajor[kKeyCount] = {{3, 1}, {4, 4}, {5, 1}, {2, 4}, {0, 16}, {7, 1}, {7, 4}, {2, 1},
                                    {5, 4}, {3, 4}, {4, 1}, {1, 4}, {6, 1},  {1, 1}, {6, 4}};
constexpr SKey kMinor[kKeyCount] = {{0, 16}, {7, 1}, {7, 4}, {2, 1}, {5, 4}, {3, 4}, {4, 1}, {1, 4},
                                    {6, 1},  {1, 1}, {6, 4}, {4, 4}, {3, 1}, {2, 4}, {5, 1}};
// The music font's sharp and flat escapes in tonic names.
constexpr const char* kSharpEscape = "\\076";
// The doubled backslash makes each escape four plain characters, a backslash and three digits,
// which is what PlainName searches for.
constexpr const char* kFlatEscape = "\\079";
}  // namespace

KE::CKeySigDef KeyAt(bool major, int index) {
    if (index < 0 || index >= kKeyCount) return KE::CKeySigDef(0, KE::kKeyNoAccidentals);
    const SKey& k = major ? kMajor[index] : kMinor[index];
    return KE::CKeySigDef(k.count, k.kind);
}

std::string TonicName(bool major, int index) { return KeyAt(major, index).GetTonicName(major); }

QString PlainName(bool major, int index) {
    QString name = QString::fromStdString(TonicName(major, index));
    name.replace(QLatin1String(kSharpEscape), QStringLiteral("\u266F"));
    name.replace(QLatin1String(kFlatEscape), QStringLiteral("\u266D"));
    return name;
}

}  // namespace KeyNames

namespace {

// Names drawn by the list itself; no selection highlight, as in the score.
class CKeyNameDelegate : public QStyledItemDelegate {
public:
    explicit CKeyNameDelegate(CKeyNameComboBox* box) : QStyledItemDelegate(box), m_box(box) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->fillRect(option.rect, option.state & QStyle::State_MouseOver ? QColor(232, 232, 232) : Qt::white);
        m_box->DrawName(*painter, option.rect, index.data(Qt::UserRole).toInt());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), m_box->ItemHeight()));
        return size;
    }

private:
    CKeyNameComboBox* m_box;
};

// Init measures and DrawName draws with the same size and zoom; if they differed, names could
// outgrow their rows.
constexpr long kListFontSize = 90;
constexpr long kListZoom = 64;

}  // namespace

// The box is the delegate's parent and so deletes it, which keeps the delegate's pointer back to
// the box valid.
CKeyNameComboBox::CKeyNameComboBox(QWidget* parent) : QComboBox(parent) { setItemDelegate(new CKeyNameDelegate(this)); }

// Asks the song at each call, so the names follow a change of its current staff arrangement; -1
// means there is no font to draw with. The song isn't owned and must outlive any painting of the
// box.
long CKeyNameComboBox::fontIndex() const {
    KE::CSongFontManager* fonts = m_song ? m_song->GetFontManager() : nullptr;
    if (!fonts) return -1;
    return fonts->GetGlobalFontIndex(m_song->GetCurrentStaffArrangement(), KE::kFontSlotDialogLetters);
}

void CKeyNameComboBox::Init(bool major, KE::CSong* song) {
    m_major = major;
    m_song = song;
    clear();
    // Every item is as high as the widest name, seven sharps, measured.
    m_itemHeight = fontMetrics().height() + 4;
    if (fontIndex() >= 0) {
        try {
            KE::CScrivelDC::COptions options;
            options.fontSize = kListFontSize;
            options.zoom = kListZoom;
            KE::CScrivelDC measure(logicalDpiX(), logicalDpiY(), options);
            const std::string name = KE::CKeySigDef(7, KE::kKeySharps).GetTonicName(major);
            const CRect box = measure.MeasureSymbolText(name, 0, 0, fontIndex(), measure.GetFontSize(), kListZoom);
            // DrawName starts one pixel below the top, so the two extra pixels leave one free on
            // each side. A measured height of 20 gives 22, unless the widget font's height plus 4
            // is more.
            m_itemHeight = std::max<int>(m_itemHeight, int(measure.LogToDevY(box.Height())) + 2);
        } catch (const std::exception&) {
            // Without the music font the names fall back to the widget's own font.
        }
    }
    for (int i = 0; i < KeyNames::kKeyCount; ++i) {
        addItem(KeyNames::PlainName(major, i), i);
    }
    // Adding the first item to an empty combo box selects it; this undoes that, so GetKey reports
    // no accidentals until a key is chosen.
    setCurrentIndex(-1);
    setMinimumHeight(m_itemHeight + 6);
}

void CKeyNameComboBox::SelectKey(int count, int kind) {
    // The parameter hides the base class's count(), hence the explicit this.
    for (int i = 0; i < this->count(); ++i) {
        const KE::CKeySigDef key = KeyNames::KeyAt(m_major, itemData(i).toInt());
        if (key.m_count == count && (count == 0 || key.m_kind == kind)) {
            setCurrentIndex(i);
            update();
            return;
        }
    }
}

KE::CKeySigDef CKeyNameComboBox::GetKey() const {
    if (currentIndex() < 0) return KE::CKeySigDef(0, KE::kKeyNoAccidentals);
    return KeyNames::KeyAt(m_major, currentData().toInt());
}

void CKeyNameComboBox::DrawName(QPainter& painter, const QRect& rect, int index) const {
    if (index < 0 || index >= KeyNames::kKeyCount) return;
    if (fontIndex() >= 0) {
        try {
            KE::CScrivelDC::COptions options;
            options.fontSize = kListFontSize;
            options.zoom = kListZoom;
            KE::CScrivelDC dc(&painter, options);
            const std::string name = KeyNames::TonicName(m_major, index);
            const CRect box = dc.MeasureSymbolText(name, 0, 0, fontIndex(), dc.GetFontSize(), kListZoom);
            dc.SetViewportOrigin(CPoint(rect.left() + 2, rect.top() + 1));
            const KE::EDrawMode previous = dc.SetDrawMode(KE::EDrawMode::MusicText);
            // Shifting by -box.top puts the top of the measured box at the origin: with box.top at
            // -12 the name is drawn at y 12.
            dc.DrawSymbolText(name, 0, -box.top, fontIndex(), dc.GetFontSize(), kListZoom, nullptr);
            dc.SetDrawMode(previous);
            return;
        } catch (const std::exception&) {
        }
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, KeyNames::PlainName(m_major, index));
}

void CKeyNameComboBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // DrawName paints the name below, so the style gets no text to put in the field.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.fillRect(field, Qt::white);
    if (currentIndex() >= 0) DrawName(painter, field, currentData().toInt());
}

}  // namespace CX
