/*
 * Inserts a city name into a combo box after every item that is equal or smaller when case is
 * ignored, so the box stays sorted.
 */
#include "city_box.h"

#include <QComboBox>

namespace quorlane {

int insertCitySorted(QComboBox& box, const QString& name) {
    int index = 0;
    while (index < box.count() && QString::compare(box.itemText(index), name, Qt::CaseInsensitive) <= 0) ++index;
    box.insertItem(index, name);
    return index;
}

}  // namespace quorlane
