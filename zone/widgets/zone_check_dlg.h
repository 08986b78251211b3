#pragma once
// Check's findings, one row each: the years of a city that applies DST with
// no dates among the ten Send transmits, and for a city taken from a time
// zone what differs from the zone now. OK ("Take these dates") lets the
// caller write what can be taken (the zone's values, the rule's dates for
// the missing years); a city with neither is named with what to do. Close
// leaves the file as it is.

#include <QDialog>

#include <vector>

#include "city_check.h"

class QLabel;
class QTreeWidget;

namespace quorlane {

class ZoneCheckDlg : public QDialog {
    Q_OBJECT
public:
    ZoneCheckDlg(const std::vector<CityCheck>& checks, int startYear, QWidget* parent = nullptr);

    QTreeWidget* differenceList() const { return m_list; }
    // What the operator must do for the cities Take cannot help (empty when none).
    QLabel* adviceLabel() const { return m_advice; }

private:
    QTreeWidget* m_list = nullptr;
    QLabel* m_advice = nullptr;
};

// One sentence on what Check found over the ten years from `startYear`, then
// a paragraph for each city whose time the clock will show wrongly in some
// years whatever dates it is given.
QString checkSummary(const std::vector<CityCheck>& checks, int startYear);

}  // namespace quorlane
