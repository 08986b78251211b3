// Add, Edit and Delete of a city, and the per-year DST editor opened from the
// DST table. Each keeps [City] Name, the city's section, the city box and the
// Display list in step.

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QTreeWidget>
#include <algorithm>
#include <string>

#include "city_box.h"
#include "city_dlg.h"
#include "city_list.h"
#include "city_record.h"
#include "clock.h"
#include "display_list_view.h"
#include "dst_rule.h"
#include "dst_table.h"
#include "main_dlg.h"
#include "profile.h"
#include "prompter.h"
#include "year_dst_dlg.h"
#include "zone_city.h"
#include "zone_names.h"

namespace quorlane {

namespace {

std::string text(const QString& s) { return s.toStdString(); }

// Runs the editor until it is cancelled or holds a name that can be a city
// (and that the settings file's code page can hold). A refused name reopens
// the editor with everything the operator typed.
bool runCityEditor(Prompter& prompter, QWidget* parent, const Profile& profile, CCityDlg& dlg) {
    for (;;) {
        if (!prompter.runDialog(dlg)) return false;
        const std::string name = text(dlg.m_strName);
        auto problem = cityNameProblem(name);
        if (!problem) problem = profile.cannotHold(name);
        if (!problem) return true;
        prompter.message(parent, QStringLiteral("Warning"), QString::fromStdString(*problem), Prompter::Icon::Warning);
    }
}

bool listsExactly(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void CMainDlg::OnAddCity() {
    CCityDlg dlg(this);
    dlg.m_nZoneYear = m_clock.localYear();
    if (!runCityEditor(m_prompter, this, *m_profile, dlg)) return;
    // The duplicate test and the writes see one state of the file, which no
    // other program changes meanwhile.
    FileChange change(*this);
    if (!change || nameTaken(text(dlg.m_strName))) return;
    storeEditedCity(dlg, change);
}

// An accepted edit deletes the city and adds it again under the edited name:
// it moves to the end of [City] Name, loses its first Display entry, and its
// ten year entries are recomputed from the rule.
void CMainDlg::OnEditCity() {
    const int shown = shownCityIndex();
    if (shown < 0) return;
    const QString oldName = m_comboCity->itemText(shown);
    const std::string old = text(oldName);
    CCityDlg dlg(this);
    const StoredCity stored = readCity(*m_profile, old);
    presetCityDlg(dlg, oldName, Attr::parse(stored.attr), Rule::parseForEditor(stored.ruleForEditor()));
    dlg.m_strZone = QString::fromStdString(stored.zone);
    dlg.m_nZoneYear = m_clock.localYear();
    if (!runCityEditor(m_prompter, this, *m_profile, dlg)) return;

    FileChange change(*this);
    if (!change) return;
    const std::string name = text(dlg.m_strName);
    // A change of letter case alone names the same city and is not a duplicate.
    if (!isDuplicateName(old, name) && nameTaken(name)) return;

    OnDeleteCity();
    if (listsExactly(cityNames(*m_profile), old)) return;  // the delete failed and was reported

    if (!storeEditedCity(dlg, change)) {
        // Nothing of the edit was stored: the city keeps its Display entry,
        // and the window shows the file as it is.
        QCoreApplication::removePostedEvents(m_listDisplay, QEvent::KeyPress);
        reloadFromFile();
        m_comboCity->setCurrentIndex(m_comboCity->findText(oldName));
    }
}

bool CMainDlg::nameTaken(const std::string& name) {
    if (!isDuplicateName(cityNameList(*m_profile), name)) return false;
    tell(QStringLiteral("Warning"), QStringLiteral("City Already Exist"), Prompter::Icon::Warning);
    return true;
}

bool CMainDlg::storeEditedCity(const CCityDlg& dlg, FileChange& change) {
    const std::string name = text(dlg.m_strName);
    const bool written = checkWrite(appendCityName(*m_profile, name)) &&
                         checkWrite(writeCityRecord(*m_profile, name, attrOf(dlg), ruleOf(dlg))) &&
                         checkWrite(ApplyDstRule(*m_profile, m_clock, name));
    // A zone that cannot be taken is said; the city keeps its rule's dates.
    if (written) storeZone(name, text(dlg.m_strZone));
    if (!written || !change.commit()) return false;
    m_comboCity->setCurrentIndex(insertCitySorted(*m_comboCity, dlg.m_strName));
    ShowDstTable();
    return true;
}

// A zone this computer does not know (the file came from another one) is no
// failed write: the city keeps naming it, its dates come from its rule, and
// the operator is told so.
void CMainDlg::storeZone(const std::string& name, const std::string& zone) {
    if (zone.empty() || zoneKnown(zone)) {
        checkWrite(followZone(*m_profile, m_clock, name, zone));
        return;
    }
    tell(QStringLiteral("Quorlane"),
         QStringLiteral("%1 follows the time zone \"%2\", which this computer does not know, so its DST "
                        "dates were computed from its rule instead.\n\nThe city keeps the zone: where it "
                        "is known, Check takes the zone's dates again.")
             .arg(QString::fromStdString(name), QString::fromStdString(zone)),
         Prompter::Icon::Warning);
}

// The city's section stays in the file; only the lists forget it.
void CMainDlg::OnDeleteCity() {
    const int index = shownCityIndex();
    if (index < 0) return;
    const QString name = m_comboCity->itemText(index);
    if (!checkWrite(removeCityName(*m_profile, text(name)))) return;

    m_listDisplay->queueDeleteOf(text(name));

    m_comboCity->removeItem(index);
    m_comboCity->setCurrentIndex(m_comboCity->count() > 0 ? 0 : -1);
    ShowDstTable();
}

// The entry is a calendar value of the city: no time zone enters.
void CMainDlg::OnDstListDblClk(QTreeWidgetItem* item) {
    const int shown = shownCityIndex();
    if (!item || shown < 0) return;
    const QString rowText = item->text(0);
    const std::string city = text(m_comboCity->itemText(shown));
    const int year = leadingNumber(rowYearKey(text(rowText)));

    CYearDstDlg dlg(QStringLiteral("DST for year") + rowText, this);
    presetYearDstDlg(dlg, YearEntry::parse(readYearEntry(*m_profile, city, year)), leadingNumber(text(rowText)));
    if (!m_prompter.runDialog(dlg)) return;

    checkWrite(writeYearEntry(*m_profile, city, year, yearEntryOf(dlg).format()));
    ShowDstTable();
}

}  // namespace quorlane
