// The main window over a Setting.ini written badly by hand (and with a 1 MB
// line and binary bytes added): it starts, shows what it can, every city's
// DST table can be shown, and ">>" changes only the Display key.

#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include "bad_settings_fixture.h"
#include "main_dlg_rig.h"

using namespace quorlane;

class TestBadSettingsWindow : public QObject {
    Q_OBJECT
private slots:
    void startsShowsAndWritesOnlyItsKey_data();
    void startsShowsAndWritesOnlyItsKey();
};

void TestBadSettingsWindow::startsShowsAndWritesOnlyItsKey_data() {
    QTest::addColumn<bool>("binary");
    QTest::newRow("as written") << false;
    QTest::newRow("1 MB line and binary bytes") << true;
}

void TestBadSettingsWindow::startsShowsAndWritesOnlyItsKey() {
    QFETCH(bool, binary);
    const std::string bytes = binary ? test::badSettingsWithBinary() : test::badSettingsFixture();
    test::MainDlgRig w(bytes);
    std::unique_ptr<CMainDlg>& dlg = w.dlg;
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));

    // Every city of the first Name key is offered; the Display list keeps its order, unknown names too.
    QComboBox& cities = *dlg->m_comboCity;
    QCOMPARE(cities.count(), binary ? 5 : 4);
    for (const char* name : {"Paris", "Rome", "Oslo", "Lima"}) QVERIFY2(cities.findText(name) >= 0, name);
    QCOMPARE(w.displayList(), QStringList({"Rome", "Paris", "Nowhere", "Rome", "Oslo", "Lima"}));

    // Each city's table shows (or stays empty and disabled) without a complaint.
    for (int i = 0; i < cities.count(); ++i) {
        cities.setCurrentIndex(i);
        dlg->ShowDstTable();
        QVERIFY(dlg->m_listDst->topLevelItemCount() == 0 || dlg->m_listDst->topLevelItemCount() == 10);
    }
    w.selectCity("Paris");
    dlg->ShowDstTable();
    // Attr position 5 is "9": not "1", so DST is not applied, as Send tells the clock.
    QCOMPARE(dlg->m_listDst->topLevelItemCount(), 0);
    QVERIFY2(w.prompter.boxes.empty(), qPrintable(w.prompter.captionsAndTexts().join("\n")));
    QCOMPARE(w.settings.read(), bytes);  // starting and showing wrote nothing

    // ">>" rewrites the value of the first Display key and nothing else.
    w.selectCity("Lima");
    dlg->OnAddToDisplay();
    QCOMPARE(dlg->m_listDisplay->count(), 7);
    const std::string expected = test::replaceOnce(bytes, "\tDisplay\t=\tRome,Paris,Nowhere,Rome,Oslo,Lima\r\n",
                                                   "\tDisplay\t=\tRome,Paris,Nowhere,Rome,Oslo,Lima,Lima\r\n");
    QVERIFY(w.settings.read() == expected);
    dlg.reset();
    QCOMPARE(w.settings.read(), expected);
}

QTEST_MAIN(TestBadSettingsWindow)
#include "test_bad_settings_window.moc"
