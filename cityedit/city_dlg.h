#pragma once
// The city editor (template 133, "Input Dialog"): name, signed time
// adjustment, DST flag and advance, and the weekday rule. It only collects
// values; the caller presets the fields, runs it and reads them after OK.

#include <QDate>
#include <QDialog>
#include <QString>
#include <QTime>
#include <cstdint>

#include "city_record.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace quorlane {

class CCityDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCityDlg(QWidget* parent = nullptr);

    // Fields, loaded into the controls each time the dialog opens and saved
    // from them whenever it closes (OK or Cancel).
    std::uint16_t m_nStartDay = 0;  // day code: week x 1000 + weekday x 100 + month
    std::uint16_t m_nEndDay = 0;
    QString m_strName;
    int m_bDstApplied = 1;
    QTime m_DstAdvance{0, 0};
    QTime m_TimeAdjust{0, 0};
    QString m_strSign = QStringLiteral("+");
    QTime m_RuleStartTime{0, 0};
    QTime m_RuleEndTime{0, 0};
    int m_bUseRules = 0;
    // The time zone the city follows (its extra key Zone), or empty; "Zone..."
    // sets it. The zone is judged over the ten years from m_nZoneYear.
    QString m_strZone;
    int m_nZoneYear = QDate::currentDate().year();

    // The controls, for tests and scripted prompters.
    QLineEdit* nameEdit() const { return m_editName; }
    QComboBox* signBox() const { return m_comboSign; }
    QTimeEdit* timeAdjustEdit() const { return m_timeAdjust; }
    QCheckBox* dstAppliedCheck() const { return m_checkDstApplied; }
    QTimeEdit* dstAdvanceEdit() const { return m_timeDstAdvance; }
    QCheckBox* useRulesCheck() const { return m_checkUseRules; }
    QComboBox* startWeekBox() const { return m_comboStartWeek; }
    QComboBox* startWeekdayBox() const { return m_comboStartWeekday; }
    QComboBox* startMonthBox() const { return m_comboStartMonth; }
    QTimeEdit* ruleStartTimeEdit() const { return m_timeRuleStart; }
    QComboBox* endWeekBox() const { return m_comboEndWeek; }
    QComboBox* endWeekdayBox() const { return m_comboEndWeekday; }
    QComboBox* endMonthBox() const { return m_comboEndMonth; }
    QTimeEdit* ruleEndTimeEdit() const { return m_timeRuleEnd; }
    QPushButton* zoneButton() const { return m_buttonZone; }
    QLabel* zoneLabel() const { return m_labelZone; }

    // Takes the offset, DST and rule controls from `zoneId` and suggests the
    // name (when the name is empty or still the last suggestion); false, with
    // nothing changed, for a zone this system does not know.
    bool applyZone(const QString& zoneId);

    // Loads the fields into the controls; runs each time the dialog is shown.
    void OnInitDialog();
    // Saves every control into its field and packs the day codes.
    void saveFields();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnDstApplied();
    void OnZone();
    void showZone();
    // A value the zone gave was changed by hand: the city no longer follows it.
    void unlinkZone();
    void buildControls();
    // Holds the dialog at least as tall as its width needs with the zone
    // note wrapped, so no row gives up height to the note.
    void fitHeight();

    QLineEdit* m_editName = nullptr;
    QComboBox* m_comboSign = nullptr;
    QTimeEdit* m_timeAdjust = nullptr;
    QCheckBox* m_checkDstApplied = nullptr;
    QTimeEdit* m_timeDstAdvance = nullptr;
    QCheckBox* m_checkUseRules = nullptr;
    QComboBox* m_comboStartWeek = nullptr;
    QComboBox* m_comboStartWeekday = nullptr;
    QComboBox* m_comboStartMonth = nullptr;
    QTimeEdit* m_timeRuleStart = nullptr;
    QComboBox* m_comboEndWeek = nullptr;
    QComboBox* m_comboEndWeekday = nullptr;
    QComboBox* m_comboEndMonth = nullptr;
    QTimeEdit* m_timeRuleEnd = nullptr;
    QPushButton* m_buttonZone = nullptr;
    QLabel* m_labelZone = nullptr;
    QString m_strSuggestedName;
    bool m_loading = false;       // controls are being filled, not edited
    bool m_zoneUnlinked = false;  // the operator's edits ended the zone link
};

// Presets the editor from a stored record, as Edit opens it: a missing Attr
// gives an empty sign (shown as "+"), 00:00 and "DST Applied" clear.
void presetCityDlg(CCityDlg& dlg, const QString& name, const Attr& attr, const Rule& rule);
// The record the editor's fields describe.
Attr attrOf(const CCityDlg& dlg);
Rule ruleOf(const CCityDlg& dlg);

}  // namespace quorlane
