// The main window's time-zone parts: Add and Edit with a zone, Check, and the
// clock preview panel, on a temporary settings file and a pinned clock.

#include <QComboBox>
#include <QTreeWidget>
#include <QtTest>
#include <chrono>
#include <memory>

#include "no_device.h"
#include "city_dlg.h"
#include "cityedit_prompter.h"
#include "clock.h"
#include "main_dlg.h"
#include "port.h"
#include "preview_panel.h"
#include "profile.h"
#include "temp_settings.h"
#include "waiter.h"
#include "zone_check_dlg.h"

using namespace quorlane;
using quorlane::test::CityEditPrompter;
using quorlane::test::TempSettings;

namespace {

// 1 July 2026 12:00:00 UTC, on a host at UTC.
struct World {
    explicit World(const std::string& ini) : settings(ini), profile(settings.path()) {}
    TempSettings settings;
    Profile profile;
    FixedClock clock{std::chrono::sys_days{std::chrono::year{2026} / std::chrono::July / 1} + std::chrono::hours{12},
                     std::chrono::seconds{0}};
    CityEditPrompter prompter;
    test::NoDevicePort port;
    test::NoWaiter waiter;
    std::unique_ptr<CMainDlg> dlg = std::make_unique<CMainDlg>(profile, clock, prompter, port, waiter);

    std::string get(const char* section, const char* key) const { return profile.GetProfileString(section, key, "?"); }
};

}  // namespace

class TestMainDlgZone : public QObject {
    Q_OBJECT

private slots:
    void addFromZoneWithoutRuleTakesTheZoneDates() {
        World w("[City]\nName=Rome\n[Rome]\nAttr=+010000000\n");
        w.prompter.steps.push_back([](QDialog& d) {
            auto& city = static_cast<CCityDlg&>(d);
            return city.applyZone("America/Santiago");
        });
        w.dlg->OnAddCity();
        QCOMPARE(w.get("City", "Name"), std::string("Rome,Santiago"));
        QCOMPARE(w.get("Santiago", "Zone"), std::string("America/Santiago"));
        QCOMPARE(w.get("Santiago", "Attr"), std::string("-040010100"));
        QCOMPARE(w.get("Santiago", "2029"), std::string("0902000004080000"));
        QVERIFY(w.prompter.boxes.empty());
    }

    // Edit keeps the zone, so OK does not replace the zone's dates by the rule's.
    void editKeepsTheZone() {
        World w("[City]\nName=Rome\n");
        w.prompter.steps.push_back([](QDialog& d) { return static_cast<CCityDlg&>(d).applyZone("America/Santiago"); });
        w.dlg->OnAddCity();
        QString zoneSeen;
        w.prompter.steps.push_back([&zoneSeen](QDialog& d) {
            zoneSeen = static_cast<CCityDlg&>(d).m_strZone;
            return true;
        });
        w.dlg->m_comboCity->setCurrentIndex(w.dlg->m_comboCity->findText("Santiago"));
        w.dlg->OnEditCity();
        QCOMPARE(w.prompter.dialogsRun, 2);
        QCOMPARE(zoneSeen, QString("America/Santiago"));
        QCOMPARE(w.get("Santiago", "2029"), std::string("0902000004080000"));
        QCOMPARE(w.get("City", "Name"), std::string("Rome,Santiago"));
    }

    void checkShowsDifferencesAndTakesTheZoneDates() {
        World w("[City]\nName=Rome\n");
        w.prompter.steps.push_back([](QDialog& d) { return static_cast<CCityDlg&>(d).applyZone("Australia/Sydney"); });
        w.dlg->OnAddCity();
        w.dlg->OnCheck();
        QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
        QCOMPARE(w.prompter.boxes[0].text, QString("Every city taken from a time zone agrees with its zone."));

        QVERIFY(w.profile.WriteProfileString("Sydney", "2027", "1010020004110300"));
        w.prompter.steps.push_back([](QDialog& d) {
            auto& check = static_cast<ZoneCheckDlg&>(d);
            QTreeWidget* rows = check.differenceList();
            return rows->topLevelItemCount() == 1 && rows->topLevelItem(0)->text(2) == "2027" &&
                   rows->topLevelItem(0)->text(3) == "1010020004110300" &&
                   rows->topLevelItem(0)->text(4) == "1003020004040300";
        });
        w.dlg->OnCheck();
        QCOMPARE(w.get("Sydney", "2027"), std::string("1003020004040300"));
    }

    void previewShowsTheDisplayListInTheClockFormat() {
        World w("[City]\nName=Paris,Kolkata\nDisplay=Paris,Kolkata\n"
                "[Paris]\nAttr=+010010100\n2026=0329020010250300\n[Kolkata]\nAttr=+053000000\n");
        QTreeWidget* lines = w.dlg->m_preview->lines();
        QCOMPARE(lines->topLevelItemCount(), 2);
        QCOMPARE(lines->topLevelItem(0)->text(0), QString("01"));
        QCOMPARE(lines->topLevelItem(0)->text(1), QString("Paris"));
        QCOMPARE(lines->topLevelItem(0)->text(2), QString("2026-07-01 02:00 PM  DST"));
        QCOMPARE(lines->topLevelItem(1)->text(2), QString("2026-07-01 05:30 PM"));

        QVERIFY(w.profile.WriteProfileInt("Display", "Format", 1));
        QVERIFY(w.profile.WriteProfileString("City", "Display", "Kolkata"));
        w.clock.advance(std::chrono::minutes{1});
        w.dlg->m_preview->refresh();
        QCOMPARE(lines->topLevelItemCount(), 1);
        QCOMPARE(lines->topLevelItem(0)->text(2), QString("2026-07-01 17:31"));
    }
};

QTEST_MAIN(TestMainDlgZone)
#include "test_main_dlg_zone.moc"
