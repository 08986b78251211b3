#pragma once
// The city box keeps its items sorted, without regard to letter case, as the
// operator reads them.

#include <QString>

#include <string>
#include <vector>

class QComboBox;

namespace quorlane {

// Inserts `name` at its sorted place (after equal items) and returns its index.
int insertCitySorted(QComboBox& box, const QString& name);

// Appends `names` to the box in that same order: sorted once, not inserted
// one by one (a thousand cities cost a sort, not half a million compares).
void fillCitiesSorted(QComboBox& box, const std::vector<std::string>& names);

}  // namespace quorlane
