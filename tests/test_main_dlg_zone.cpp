// The main window's time-zone parts: Add and Edit with a zone, Check, and the
// clock preview panel, on a temporary settings file and a pinned clock.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <chrono>

#include "city_dlg.h"
#include "compiled_zones.h"
#include "made_zones.h"
#include "main_dlg_rig.h"
#include "preview_panel.h"
#include "wall_view.h"
#include "zone_check_dlg.h"
#include "zone_city.h"

using namespace quorlane;
using quorlane::test::MainDlgRig;

namespace {

// 1 July 2026 12:00:00 UTC, on a host at UTC.
test::MainDlgOptions july2026(std::string ini) {
    // The UTC offset of zero and the fixed noon mean preview times depend only on stored offsets:
    // Paris at +01:00 with a one-hour advance shows 12:00 + 1 + 1 = 14:00, and Kolkata at +05:30
    // shows 17:30.
    return {.content = std::move(ini),
            .now = std::chrono::sys_days{std::chrono::year{2026} / std::chrono::July / 1} + std::chrono::hours{12},
            .utcOffset = std::chrono::seconds{0}};
}

}  // namespace

// Each slot builds its own rig on its own file, so no settings or prompter steps carry from one
// test to the next.
class TestMainDlgZone : public QObject {
    Q_OBJECT

private slots:
    void addFromZoneWithoutRuleTakesTheZoneDates() {
        MainDlgRig w(july2026("[City]\nName=Rome\n[Rome]\nAttr=+010000000\n"));
        // The step's return stands for the dialog's result, so the add goes through only when
        // applyZone succeeds.
        w.prompter.steps.push_back([](QDialog& d) {
            auto& city = static_cast<CCityDlg&>(d);
            return city.applyZone("America/Santiago");
        });
        w.dlg->OnAddCity();
        QCOMPARE(w.get("City", "Name"), std::string("Rome,Santiago"));
        QCOMPARE(w.get("Santiago", "Zone"), std::string("America/Santiago"));
        // Attr reads sign, four-digit offset, DST digit, four-digit advance: UTC−04:00 with DST
        // and a one-hour advance.
        QCOMPARE(w.get("Santiago", "Attr"), std::string("-040010100"));
        // Start 09-02 00:00 and end 04-08 00:00: the DST period runs over the turn of the year.
        QCOMPARE(w.get("Santiago", "2029"), std::string("0902000004080000"));
        QVERIFY(w.prompter.boxes.empty());
    }

    // Edit keeps the zone, so OK does not replace the zone's dates by the rule's.
    void editKeepsTheZone() {
        MainDlgRig w(july2026("[City]\nName=Rome\n"));
        w.prompter.steps.push_back([](QDialog& d) { return static_cast<CCityDlg&>(d).applyZone("America/Santiago"); });
        w.dlg->OnAddCity();
        QString zoneSeen;
        // Reads the zone the edit dialog was opened with, before it is accepted unchanged.
        w.prompter.steps.push_back([&zoneSeen](QDialog& d) {
            zoneSeen = static_cast<CCityDlg&>(d).m_strZone;
            return true;
        });
        // OnEditCity works on the selected city, so Santiago must be selected first.
        w.selectCity("Santiago");
        w.dlg->OnEditCity();
        // One dialog for the add, one for the edit.
        QCOMPARE(w.prompter.dialogsRun, 2);
        QCOMPARE(zoneSeen, QString("America/Santiago"));
        QCOMPARE(w.get("Santiago", "2029"), std::string("0902000004080000"));
        QCOMPARE(w.get("City", "Name"), std::string("Rome,Santiago"));
    }

    void checkShowsDifferencesAndTakesTheZoneDates() {
        MainDlgRig w(july2026("[City]\nName=Rome\n"));
        w.prompter.steps.push_back([](QDialog& d) { return static_cast<CCityDlg&>(d).applyZone("Australia/Sydney"); });
        w.dlg->OnAddCity();
        // Nothing differs yet, so Check shows one summary box instead of its dialog.
        w.dlg->OnCheck();
        QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
        QCOMPARE(w.prompter.boxes[0].text, QString("Every city that applies DST has its dates for 2026 to 2035, and "
                                                   "every city taken from a time zone agrees with its zone."));

        // Written straight to the profile, behind the window, so that Check has one year that
        // disagrees with the zone.
        QVERIFY(w.profile.WriteProfileString("Sydney", "2027", "1010020004110300"));
        // Columns 2 to 4 are year, stored value and the zone's value; the step accepts only if
        // exactly that one row is listed, so a wrong list also fails the compare that follows.
        w.prompter.steps.push_back([](QDialog& d) {
            auto& check = static_cast<ZoneCheckDlg&>(d);
            QTreeWidget* rows = check.differenceList();
            return rows->topLevelItemCount() == 1 && rows->topLevelItem(0)->text(2) == "2027" &&
                   rows->topLevelItem(0)->text(3) == "1010020004110300" &&
                   rows->topLevelItem(0)->text(4) == "1003020004040300";
        });
        w.dlg->OnCheck();
        // Accepting the dialog writes the zone's value over the stored one.
        QCOMPARE(w.get("Sydney", "2027"), std::string("1003020004040300"));
    }

    void checkFillsMissingYearsFromTheRuleAndNamesWhatItCannot() {
        // Rome uses its rule; Oslo has neither rule nor zone; 2031 to 2035 are missing.
        std::string rome = "[Rome]\nAttr=+010010100\nRule=14002010040090200\n", oslo = "[Oslo]\nAttr=+010010100\n";
        // Only 2026 to 2030 are stored; Check must find 2031 to 2035 missing for both cities.
        for (int y = 2026; y <= 2030; ++y) {
            // Set by hand: kept. (A start equal to its end would be no DST
            // period, which Check names like a missing year.)
            rome += std::to_string(y) + "=0301020010010300\n";
            oslo += std::to_string(y) + "=0329020010250300\n";
        }
        MainDlgRig w(july2026("[City]\nName=Rome,Oslo\n" + rome + oslo));
        QStringList rows;
        QString advice;
        bool takeEnabled = false;
        // Each row is recorded as its five cells joined by '|', so one compare checks a whole row.
        w.prompter.steps.push_back([&](QDialog& d) {
            auto& check = static_cast<ZoneCheckDlg&>(d);
            for (int i = 0; i < check.differenceList()->topLevelItemCount(); ++i) {
                QStringList cells;
                for (int c = 0; c < 5; ++c) cells << check.differenceList()->topLevelItem(i)->text(c);
                rows << cells.join('|');
            }
            // isVisibleTo is used because the dialog itself is never shown; a hidden advice label
            // is recorded as empty.
            advice = check.adviceLabel()->isVisibleTo(&check) ? check.adviceLabel()->text() : QString();
            takeEnabled = check.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
            return true;
        });
        w.dlg->OnCheck();
        // Five missing years for each of the two cities: Rome's rows come first, so Oslo's first
        // row is index 5.
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[0], QString("Rome|rule|2031|missing|0330010010260200"));
        // Oslo has nothing to fill from, so source and value are shown as '-'.
        QCOMPARE(rows[5], QString("Oslo|-|2031|missing|-"));
        QVERIFY2(advice.startsWith("Oslo has neither a time zone nor a rule to fill 2031 to 2035 from"), qPrintable(advice));
        // Take stays enabled because Rome's years can still be filled, even though Oslo's cannot.
        QVERIFY(takeEnabled);
        QCOMPARE(w.get("Rome", "2031"), std::string("0330010010260200"));
        // The hand-set years are kept; only the missing ones are written.
        QCOMPARE(w.get("Rome", "2026"), std::string("0301020010010300"));
        QCOMPARE(w.get("Oslo", "2031"), std::string("?"));
        QVERIFY(w.prompter.boxes.empty());
    }

    // Years no dates can mend are named by Check, also when nothing is to be
    // taken, and marked on the city's tile.
    void checkAndPreviewNameTheYearsTheClockShowsWrongly() {
        // The made zones are compiled into a directory and TZDIR points there, so "Test/Ramadan"
        // can be looked up.
        const test::CompiledZones zones(test::madeZones());
        const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
        MainDlgRig w(july2026("[City]\nName=Casablanca\nDisplay=Casablanca\n"));
        // The city is written directly through the profile with the rig's pinned clock, analysing
        // the zone from 2026.
        QVERIFY(writeCityFromZone(w.profile, w.clock, "Casablanca", analyseZone("Test/Ramadan", 2026)).result);
        // Nothing is left to take, yet the summary box still names the years no dates can fix.
        w.dlg->OnCheck();
        QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
        QCOMPARE(w.prompter.boxes[0].text,
                 QString("Every city that applies DST has its dates for 2026 to 2035, and every city taken from a time "
                         "zone agrees with its zone.\n\nCasablanca: the clock will show a wrong time at some point in "
                         "2029 to 2033, whatever dates it is given: in those years Test/Ramadan does not fit one offset, "
                         "one advance and one daylight-saving period a year that runs over the turn of the year as "
                         "2026's does."));
        // Refreshed by hand so that the preview is rebuilt now, not on its timer.
        w.controls().preview->refresh();
        const WallSlot& slot = w.controls().preview->wall()->slotList().at(0);
        QCOMPARE(slot.wrong, QString("2029 to 2033"));
        QCOMPARE(slot.missing, QString());
        QVERIFY2(slot.text.endsWith("\twrong time in 2029 to 2033"), qPrintable(slot.text));
        QVERIFY(slot.toolTip.endsWith("\nThe clock will show a wrong time at some point in 2029 to 2033; Check says why."));
    }

    // A zone this computer does not know is said so, not taken for a failed write.
    void editingACityWhoseZoneIsUnknownSaysSo() {
        MainDlgRig w(july2026("[City]\nName=Rome\n[Rome]\nAttr=+010010100\nRule=14002010040090200\nZone=Mars/Olympus\n"));
        w.prompter.steps.push_back([](QDialog&) { return true; });
        // No city is selected, and Rome, the only one, is what Edit opens.
        w.dlg->OnEditCity();
        QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
        const QString text = w.prompter.boxes[0].text;
        QVERIFY2(text.startsWith("Rome follows the time zone \"Mars/Olympus\", which this computer does not know"),
                 qPrintable(text));
        QVERIFY(!text.contains("could not be saved"));
        QCOMPARE(w.prompter.boxes[0].icon, Prompter::Icon::Warning);
        QCOMPARE(w.get("Rome", "Zone"), std::string("Mars/Olympus"));
        // With the zone unknown, the year's dates are filled from the stored rule.
        QCOMPARE(w.get("Rome", "2026"), std::string("0329010010250200"));  // from its rule
        QCOMPARE(w.get("City", "Name"), std::string("Rome"));
    }

    void previewShowsTheDisplayListInTheClockFormat() {
        MainDlgRig w(july2026("[City]\nName=Paris,Kolkata\nDisplay=Paris,Kolkata\n"
                              "[Paris]\nAttr=+010010100\n2026=0329020010250300\n[Kolkata]\nAttr=+053000000\n"));
        WallView* wall = w.controls().preview->wall();
        QCOMPARE(wall->slotList().size(), std::size_t(2));
        const WallSlot& paris = wall->slotList()[0];
        QCOMPARE(paris.slot, 1);
        QCOMPARE(paris.name, QString("Paris"));
        // 12-hour format by default: 14:00 shows as 02:00 with PM kept in its own field.
        QCOMPARE(paris.time, QString("02:00"));
        QCOMPARE(paris.period, QString("PM"));
        QVERIFY(paris.inDst);
        // Only 2026 is stored: the slot is marked, and its text says so.
        QCOMPARE(paris.missing, QString("2027 to 2035"));
        // Tab-separated: two-digit slot, name, local date and time, DST marker, then the note on
        // missing years.
        QCOMPARE(paris.text, QString("01\tParis\t2026-07-01 02:00 PM\tDST\tno DST dates for 2027 to 2035"));
        QVERIFY(paris.toolTip.contains("Paris applies DST but has no dates for 2027 to 2035"));
        // Kolkata has no DST, so its line has no DST or missing-years fields.
        QCOMPARE(wall->slotList()[1].text, QString("02\tKolkata\t2026-07-01 05:30 PM"));
        QVERIFY(wall->slotList()[1].missing.isEmpty());

        // Format 1 switches the preview to 24-hour time, and the Display list shrinks to Kolkata
        // alone.
        QVERIFY(w.profile.WriteProfileInt("Display", "Format", 1));
        QVERIFY(w.profile.WriteProfileString("City", "Display", "Kolkata"));
        // Moving the pinned clock on one minute shows that refresh reads the current time: 17:30
        // becomes 17:31.
        w.clock.advance(std::chrono::minutes{1});
        w.controls().preview->refresh();
        QCOMPARE(wall->slotList().size(), std::size_t(1));
        QCOMPARE(wall->slotList()[0].time, QString("17:31"));
        QVERIFY(wall->slotList()[0].period.isEmpty());
        QCOMPARE(wall->copyText(), QString("01\tKolkata\t2026-07-01 17:31"));
    }
};

QTEST_MAIN(TestMainDlgZone)
#include "test_main_dlg_zone.moc"
