#include "city_box.h"

#include <QComboBox>
#include <QStringList>

#include <algorithm>

namespace quorlane {

int insertCitySorted(QComboBox& box, const QString& name) {
    int index = 0;
    while (index < box.count() && QString::compare(box.itemText(index), name, Qt::CaseInsensitive) <= 0) ++index;
    box.insertItem(index, name);
    return index;
}

void fillCitiesSorted(QComboBox& box, const std::vector<std::string>& names) {
    QStringList items;
    items.reserve(qsizetype(names.size()));
    for (const std::string& name : names) items.push_back(QString::fromStdString(name));
    // Stable, so names equal but for letter case keep the file's order, as
    // inserting them one by one after their equals does.
    std::stable_sort(items.begin(), items.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    box.addItems(items);
}

}  // namespace quorlane
