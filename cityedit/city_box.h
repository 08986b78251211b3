#pragma once
// The city box keeps its items sorted, without regard to letter case, as the
// operator reads them.

#include <QString>

class QComboBox;

namespace quorlane {

// Inserts `name` at its sorted place (after equal items) and returns its index.
int insertCitySorted(QComboBox& box, const QString& name);

}  // namespace quorlane
