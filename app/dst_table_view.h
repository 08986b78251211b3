#pragma once
// The DST table beside the city box: ten years of the selected city, one row
// a year, headed " Year ", "DST Start" and "DST End".

#include <QTreeWidget>
#include <vector>

#include "dst_table.h"

namespace quorlane {

struct DialogUnits;

class DstTableView : public QTreeWidget {
    Q_OBJECT
public:
    // Wide enough for its three columns and tall enough for ten years; on a
    // small screen it may be made as short as four, and then scrolls.
    DstTableView(const DialogUnits& du, QWidget* parent);

    // Shows `rows` in ascending order of year; no rows leaves it empty and
    // disabled (a city without daylight-saving time).
    void showRows(const std::vector<DstRow>& rows);

    QSize sizeHint() const override;

signals:
    // The operator asked to edit a year: a double-click on its row, or
    // Enter or F2 while it is the current row.
    void yearChosen(QTreeWidgetItem* row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quorlane
