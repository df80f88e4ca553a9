#pragma once
// The new-song wizard: five steps (ensemble template, meter and beam groups,
// key, number of measures, title / view / page setup) over the new song's
// score view. Each step is applied to the song when it is left, so the
// view behind the wizard shows the song as it will be. Modeless; Finish
// keeps the song, Cancel closes the new document.
#include <QString>
#include <QWizard>

#include <functional>

#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/PageOptions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace CX {

class CAppSettings;
class CCantrixDoc;
class CCantrixView;
class CKeyNameComboBox;
class CMusicPicture;

class CNewSongWizard : public QWizard {
public:
    enum EStep { kTemplateStep = 1, kMeterStep = 2, kKeyStep = 3, kMeasuresStep = 4, kLastStep = 5 };
    static constexpr int kMaxMeasures = 500;
    static constexpr int kDefaultMeasures = 16;
    static constexpr const char* kSetDefaultMessage =
        "Select an instrument or ensemble that you wish to be offered as the default choice whenever you use the "
        "File New command.";
    static constexpr const char* kCannotOpenTemplate = "Cannot open template %1";

    // Builds the steps over the view's document and loads the default
    // template at once. Settings may be null (tests without a program).
    CNewSongWizard(CCantrixView& view, CCantrixDoc& document, CAppSettings* settings);
    ~CNewSongWizard() override;

    // The wizard running over a view, or null.
    static CNewSongWizard* ActiveOf(const CCantrixView* view);

    // The template list of a folder: "*.ond" without their suffix, sorted,
    // the MIDI-file and extracted-part templates left out.
    static QStringList TemplateNames(const QString& folder);
    // The first name beginning with the default (case ignored), or -1.
    static int DefaultIndex(const QStringList& names, const QString& defaultName);

    QString GetTemplatePath() const { return m_templatePath; }
    int GetMeasureCount() const { return m_measures; }
    const KE::CMeterDef& GetMeter() const { return m_meter; }
    const KE::CMeterDef& GetBeamGrouping() const { return m_grouping; }
    KE::CKeySigDef GetKey() const { return m_key; }
    QString GetTitle() const { return m_title; }
    bool IsWindowViewChosen() const { return m_windowView; }
    bool IsBusy() const { return m_busy; }

    // Loads the chosen template (reload) or fits the song the document holds
    // to the settings, and gives the view a new score for it.
    void ApplyToSong(bool reload);
    // The view's answer to a finished step (2..5), delivered queued.
    void OnStepDone(int step);

    // ---- widgets, for tests ----
    QListWidget* TemplateList() const { return m_templates; }
    QPushButton* SetDefaultButton() const { return m_setDefault; }
    QButtonGroup* MeterChoices() const { return m_meterChoices; }
    CMusicPicture* MeterPicture(int choice) const;
    QLineEdit* NumeratorEdit() const { return m_numerator; }
    QComboBox* DenominatorCombo() const { return m_denominator; }
    QLineEdit* BeamEdit() const { return m_beams; }
    CKeyNameComboBox* MajorCombo() const { return m_major; }
    CKeyNameComboBox* MinorCombo() const { return m_minor; }
    QSpinBox* KeySpin() const { return m_keySpin; }
    CMusicPicture* KeyPicture() const { return m_keyPicture; }
    QLineEdit* MeasuresEdit() const { return m_measuresEdit; }
    QLineEdit* TitleEdit() const { return m_titleEdit; }
    QRadioButton* WindowViewRadio() const { return m_windowRadio; }
    QRadioButton* PageViewRadio() const { return m_pageRadio; }
    QCheckBox* DefaultPageSetupCheck() const { return m_defaultPageSetup; }

    // How the page setup dialog runs ("Review or Change Page Setup"); unset:
    // the view's page setup.
    std::function<void(bool useDefault)> pageSetup;

    // QWizard checks a page only on Next: Back checks it too (the Back
    // button is rewired to this).
    void back();
    bool validateCurrentPage() override;
    void done(int result) override;

private:
    class CStep;
    void buildTemplateStep();
    void buildMeterStep();
    void buildKeyStep();
    void buildMeasuresStep();
    void buildLastStep();
    void onTemplateChosen();
    void onSetDefault();
    // The step's values read (and checked) as the page is left.
    bool leaveStep(int step);
    // Meter page exchange.
    void meterToControls();
    void controlsToMeter();
    void onMeterChoice(int choice);
    void onOtherEdited();
    bool leaveMeterStep();
    // The key names in the current song's fonts, the key selected.
    void fillKeyLists();
    void onKeySpin(int position);
    void onKeyCombo(bool major);
    void firstShowLastStep();
    bool defaultPageSetupEqualsPart() const;
    void reviewPageSetup();
    void finish();
    // Rewrites the template with the default page setup, through a
    // temporary file; false (said so) when it cannot be written.
    bool rewriteTemplateWithDefaultPageSetup();
    void postStep(int step);

    CCantrixView& m_view;
    CCantrixDoc& m_document;
    CAppSettings* m_settings;
    bool m_busy = false;
    bool m_finishing = false;

    QString m_folder;
    QString m_templatePath;
    KE::CMeterDef m_meter{4, 4};
    KE::CMeterDef m_grouping;
    int m_meterChoice = 0;
    QString m_numeratorText = QStringLiteral("3");
    QString m_denominatorText = QStringLiteral("8");
    bool m_numeratorValid = true;
    KE::CKeySigDef m_key;
    bool m_keyFirstShow = true;
    int m_measures = kDefaultMeasures;
    QString m_title;
    bool m_windowView = true;
    bool m_useDefaultPageSetup = false;
    bool m_lastFirstShow = true;
    KE::CPageOptions m_firstPageOptions;

    QListWidget* m_templates = nullptr;
    QPushButton* m_setDefault = nullptr;
    QButtonGroup* m_meterChoices = nullptr;
    CMusicPicture* m_meterPictures[7] = {};
    QLineEdit* m_numerator = nullptr;
    QComboBox* m_denominator = nullptr;
    QLineEdit* m_beams = nullptr;
    CMusicPicture* m_unitPicture = nullptr;
    CKeyNameComboBox* m_major = nullptr;
    CKeyNameComboBox* m_minor = nullptr;
    QSpinBox* m_keySpin = nullptr;
    CMusicPicture* m_keyPicture = nullptr;
    QLineEdit* m_measuresEdit = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QRadioButton* m_windowRadio = nullptr;
    QRadioButton* m_pageRadio = nullptr;
    QCheckBox* m_defaultPageSetup = nullptr;
};

}  // namespace CX
