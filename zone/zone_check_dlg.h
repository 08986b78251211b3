#pragma once
// The differences between the cities taken from a time zone and their zones,
// one row each; OK ("Take the zone's dates") lets the caller write the zone's
// values, Close leaves the file as it is.

#include <QDialog>

#include <vector>

#include "zone_check.h"

class QTreeWidget;

namespace quorlane {

class ZoneCheckDlg : public QDialog {
    Q_OBJECT
public:
    explicit ZoneCheckDlg(const std::vector<ZoneCityCheck>& checks, QWidget* parent = nullptr);

    QTreeWidget* differenceList() const { return m_list; }

private:
    QTreeWidget* m_list = nullptr;
};

// "Every city taken from a time zone agrees with its zone." or a count of
// the cities that differ.
QString zoneCheckSummary(const std::vector<ZoneCityCheck>& checks);

}  // namespace quorlane
