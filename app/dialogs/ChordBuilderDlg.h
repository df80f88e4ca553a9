#pragma once
// "Chord Builder": a modeless window in which a chord name is built from a
// root, an optional slash bass, a chord type, a fifth and 9th, 11th and
// 13th extensions. The name is shown large, its notes on a small grand
// staff; the chord can be played, and every choice is written into the
// chord symbol at the builder's location as its own "Edit Chord" step.
// Cancel puts back the name the builder was last pointed at.
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/foundation/Location.h"

class QButtonGroup;
class QCheckBox;
class QLabel;

namespace KE {
class CChordBuilderPreview;
class CSong;
}  // namespace KE

namespace CX {

class CAppSettings;
class CCantrixView;
class CMusicPicture;

class CChordBuilderDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2337;
    enum EGroup { kRoot, kBass, kType, kFifth, kNinth, kEleventh, kThirteenth, kGroupCount };

    // The codes of the root buttons in their order; the bass buttons are
    // "none" (36) and then the same.
    static const std::array<int, 17> kRootCodes;

    // The chord-name tool's side: moving to the chord before or after, and
    // being told the window closed. Unset: nothing happens.
    struct SToolLink {
        std::function<void(bool next)> moveToAdjacent;
        std::function<void()> closed;
        // Unset: the main frame's play-along sound command.
        std::function<void()> selectSound;
        // Plays MIDI notes together; unset: the program's note audition.
        std::function<void(const std::vector<int>& notes)> play;
    };

    // `view` is the score view whose chord symbols the builder edits; the
    // settings hold the three options (null: defaults, nothing stored).
    CChordBuilderDlg(CCantrixView* view, CAppSettings* settings, SToolLink link = {}, QWidget* parent = nullptr);
    ~CChordBuilderDlg() override;

    // Points the builder at a chord name (and a location when given).
    void SetChord(const QString& name, const KE::CLocation* location, bool play);

    QString ChordName() const { return m_name; }
    QString NameToRestore() const { return m_restore; }
    const KE::CChordNameFormat& Chord() const { return m_chord; }
    bool HasLocation() const { return m_hasLocation; }
    QString LocationText() const;

    // A click on button `index` of a group, as the user would make it.
    void ChooseButton(EGroup group, int index);
    int ChosenIndex(EGroup group) const;
    QButtonGroup* Group(EGroup group) const { return m_groups[size_t(group)]; }
    QCheckBox* PlayBox() const { return m_playBox; }
    QCheckBox* TrebleBox() const { return m_trebleBox; }
    QCheckBox* BassBox() const { return m_bassBox; }

    void PlayChord();
    // "Close": stores the options; Cancel (reject) restores the name.
    void accept() override;
    void reject() override;

private:
    void Build();
    void ShowValues();
    void TakeValues();
    void OnStructureRadio(EGroup group, int index);
    void UpdateName();
    void ApplyToScore();
    void DrawName(class QPainter& painter, const class QRect& rect);
    void DrawPreview(class QPainter& painter, const class QRect& rect);
    void Finish();

    QPointer<CCantrixView> m_view;
    CAppSettings* m_settings;
    SToolLink m_link;
    QString m_name = QStringLiteral("C");
    QString m_restore = QStringLiteral("C");
    KE::CChordNameFormat m_chord;
    bool m_play = true;
    bool m_showTreble = true;
    bool m_showBass = false;
    bool m_playAfterRepaint = false;
    bool m_hasLocation = false;
    KE::CLocation m_location;
    std::array<QButtonGroup*, kGroupCount> m_groups{};
    QCheckBox* m_playBox = nullptr;
    QCheckBox* m_trebleBox = nullptr;
    QCheckBox* m_bassBox = nullptr;
    QLabel* m_locationLabel = nullptr;
    CMusicPicture* m_namePicture = nullptr;
    CMusicPicture* m_previewPicture = nullptr;
    std::unique_ptr<KE::CChordBuilderPreview> m_preview;
    bool m_finished = false;
};

}  // namespace CX
