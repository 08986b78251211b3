// The zone picker: typing filters the list, and the chosen zone comes back.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "compiled_zones.h"
#include "zone_picker_dlg.h"

using namespace quorlane;

class TestZonePickerDlg : public QObject {
    Q_OBJECT

private:
    // Reads the rows' texts in display order, which is what the filter currently leaves visible.
    static QStringList shown(const ZonePickerDlg& dlg) {
        QStringList ids;
        for (int i = 0; i < dlg.zoneList()->count(); ++i) ids << dlg.zoneList()->item(i)->text();
        return ids;
    }

private slots:
    // A default-constructed dialog reads the system database and starts with nothing selected.
    void listsEveryZoneOfTheSystem() {
        ZonePickerDlg dlg;
        const QStringList ids = shown(dlg);
        QVERIFY(ids.contains("Europe/Paris"));
        QVERIFY(ids.contains("Australia/Lord_Howe"));
        // Every name of the database, links and POSIX-style zones included.
        for (const char* id : {"Etc/GMT-3", "Etc/UTC", "US/Eastern", "Asia/Calcutta", "CET", "EST5EDT", "Factory"})
            QVERIFY2(ids.contains(id), id);
        // Copies under posix/ and the table file are not offered as zones.
        QVERIFY(!ids.contains("posix/Europe/Paris"));
        QVERIFY(!ids.contains("zone.tab"));
        QVERIFY(dlg.selectedZone().isEmpty());
    }

    // The names come from the database TZDIR names.
    void listsTheZonesOfTheDatabaseTzdirNames() {
        // TZDIR must be set before the dialog is built, since the list is filled from the database
        // it names. Typing "three" then leaves one row, and that row is selected.
        const test::CompiledZones zones("Zone Etc/GMT-3 3 - +03\nLink Etc/GMT-3 Test/Three\n");
        const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
        ZonePickerDlg dlg;
        QCOMPARE(shown(dlg), (QStringList{"Etc/GMT-3", "Test/Three"}));
        QTest::keyClicks(dlg.filterEdit(), "three");
        QCOMPARE(dlg.selectedZone(), QString("Test/Three"));
    }

    // Each row pairs the text typed with the exact list the filter must leave showing.
    void typingFilters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("city") << "paris" << QStringList{"Europe/Paris"};
        QTest::newRow("whole id") << "Europe/Paris" << QStringList{"Europe/Paris"};
        QTest::newRow("blank for underscore") << "new york" << QStringList{"America/New_York"};
        QTest::newRow("several") << "europe/p" << QStringList{"Europe/Paris", "Europe/Prague"};
        QTest::newRow("none") << "atlantis" << QStringList{};
    }

    void typingFilters() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        // Giving the dialog its own id list makes the expected rows independent of the host's
        // database.
        ZonePickerDlg dlg(nullptr, {"America/New_York", "Europe/Paris", "Europe/Prague"});
        QTest::keyClicks(dlg.filterEdit(), typed);
        QCOMPARE(shown(dlg), expected);
    }

    // One match is selected at once, so typing and Enter takes it.
    void typingAndEnterTakesTheOnlyMatch() {
        ZonePickerDlg dlg;
        // The dialog is shown before the keys are sent. Typing leaves one match selected, and
        // Enter in the filter then accepts the dialog.
        dlg.show();
        QTest::keyClicks(dlg.filterEdit(), "lord howe");
        QCOMPARE(dlg.selectedZone(), QString("Australia/Lord_Howe"));
        QTest::keyClick(dlg.filterEdit(), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void okNeedsASelection() {
        ZonePickerDlg dlg(nullptr, {"Europe/Paris", "Europe/Prague"});
        // findChild yields some button as a fallback; the loop below replaces it with the one
        // labelled OK.
        auto* ok = dlg.findChild<QPushButton*>();
        const auto buttons = dlg.findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            if (b->text() == "OK") ok = b;
        // OK starts disabled because nothing is selected.
        QVERIFY(!ok->isEnabled());
        dlg.selectZone("Europe/Prague");
        QVERIFY(ok->isEnabled());
        QCOMPARE(dlg.selectedZone(), QString("Europe/Prague"));
        QTest::keyClicks(dlg.filterEdit(), "pra");
        // A filter that still shows the selected row keeps the selection.
        QCOMPARE(dlg.selectedZone(), QString("Europe/Prague"));
        // "prax" hides Prague, so the selection is lost and OK is disabled again.
        QTest::keyClicks(dlg.filterEdit(), "x");
        QVERIFY(!ok->isEnabled());
    }
};

// QTEST_MAIN provides main with an application object. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestZonePickerDlg)
#include "test_zone_picker_dlg.moc"
