// The city editor's "Zone..." button: the picker fills the offset, DST and
// rule rows and suggests the name.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include "city_dlg.h"
#include "zone_picker_dlg.h"

using namespace quorlane;

// Qt Test cases for the zone part of CCityDlg, reached through the picker opened by the Zone
// button or directly through applyZone(); each case that applies a zone sets m_nZoneYear to 2026
// before show(), so the derived rows are for one fixed year.
class TestCityDlgZone : public QObject {
    Q_OBJECT

private slots:
    void buttonOpensPickerAndFillsTheRows() {
        CCityDlg dlg;
        dlg.m_nZoneYear = 2026;
        dlg.show();
        // The click blocks in the picker's modal loop, so the picker is driven from a zero-delay
        // timer queued before it; the lambda runs inside that loop, finds the picker as the active
        // modal widget, filters to "new york" and accepts. A failing QVERIFY here only returns
        // from the lambda.
        QTimer::singleShot(0, [] {
            auto* picker = qobject_cast<ZonePickerDlg*>(QApplication::activeModalWidget());
            QVERIFY(picker);
            QTest::keyClicks(picker->filterEdit(), "new york");
            picker->accept();
        });
        QTest::mouseClick(dlg.zoneButton(), Qt::LeftButton);
        // New York for 2026 fills a -5:00 offset, a 1:00 advance and a rule from the second Sunday
        // of March at 2:00 to the first Sunday of November; the suggested name is the zone's last
        // part with the underscore shown as a blank.
        QCOMPARE(dlg.nameEdit()->text(), QString("New York"));
        QCOMPARE(dlg.signBox()->currentText(), QString("-"));
        QCOMPARE(dlg.timeAdjustEdit()->time(), QTime(5, 0));
        QVERIFY(dlg.dstAppliedCheck()->isChecked());
        QCOMPARE(dlg.dstAdvanceEdit()->time(), QTime(1, 0));
        QVERIFY(dlg.useRulesCheck()->isChecked());
        QCOMPARE(dlg.startWeekBox()->currentText(), QString("2"));
        QCOMPARE(dlg.startMonthBox()->currentText(), QString("Mar"));
        QCOMPARE(dlg.ruleStartTimeEdit()->time(), QTime(2, 0));
        QCOMPARE(dlg.endWeekBox()->currentText(), QString("1"));
        QCOMPARE(dlg.endMonthBox()->currentText(), QString("Nov"));
        QCOMPARE(dlg.m_strZone, QString("America/New_York"));
        QCOMPARE(dlg.zoneLabel()->text(), QString("Zone: America/New_York"));
        // accept() packs those rows as 1002 (week index 1, Sunday, month index 2) and 10 (week 0,
        // Sunday, month 10).
        dlg.accept();
        QCOMPARE(dlg.m_nStartDay, std::uint16_t(1002));
        QCOMPARE(dlg.m_nEndDay, std::uint16_t(10));
    }

    // For Santiago applyZone still returns true but leaves use-rules unchecked and shows the
    // no-rule note; the month row is still set, here to Sep.
    void saysSoWhenNoRuleFits() {
        CCityDlg dlg;
        dlg.m_nZoneYear = 2026;
        dlg.show();
        QVERIFY(dlg.applyZone("America/Santiago"));
        QVERIFY(!dlg.useRulesCheck()->isChecked());
        QVERIFY(dlg.zoneLabel()->text().contains("No weekday rule fits"));
        QCOMPARE(dlg.startMonthBox()->currentText(), QString("Sep"));
    }

    // A name equal to the last suggestion is replaced by the next one, Paris then Berlin, while a
    // typed name such as Home is kept; Kolkata gives a 5:30 offset with DST unchecked, and an
    // unknown zone returns false and leaves m_strZone at the previous zone.
    void typedNameStaysAndSuggestionFollows() {
        CCityDlg dlg;
        dlg.m_nZoneYear = 2026;
        dlg.show();
        QVERIFY(dlg.applyZone("Europe/Paris"));
        QCOMPARE(dlg.nameEdit()->text(), QString("Paris"));
        QVERIFY(dlg.applyZone("Europe/Berlin"));
        QCOMPARE(dlg.nameEdit()->text(), QString("Berlin"));
        dlg.nameEdit()->setText("Home");
        QVERIFY(dlg.applyZone("Asia/Kolkata"));
        QCOMPARE(dlg.nameEdit()->text(), QString("Home"));
        QVERIFY(!dlg.dstAppliedCheck()->isChecked());
        QCOMPARE(dlg.timeAdjustEdit()->time(), QTime(5, 30));
        QVERIFY(!dlg.applyZone("Europe/Atlantis"));
        QCOMPARE(dlg.m_strZone, QString("Asia/Kolkata"));
    }

    // A value the zone gave that the operator changes ends the link; the
    // name is not such a value.
    void handEditUnlinksTheZone() {
        // Neither a new name nor the use-rules click clears m_strZone, but picking another start
        // month does and changes the note; applying the zone again restores the plain note.
        CCityDlg dlg;
        dlg.m_nZoneYear = 2026;
        dlg.show();
        QVERIFY(dlg.applyZone("Europe/Paris"));
        dlg.nameEdit()->setText("Lutetia");
        dlg.useRulesCheck()->click();
        QCOMPARE(dlg.m_strZone, QString("Europe/Paris"));
        dlg.startMonthBox()->setCurrentIndex(3);
        QVERIFY(dlg.m_strZone.isEmpty());
        QVERIFY(dlg.zoneLabel()->text().contains("changed by hand"));
        QVERIFY(dlg.applyZone("Europe/Paris"));
        QCOMPARE(dlg.zoneLabel()->text(), QString("Zone: Europe/Paris"));
    }

    // The note comes while the editor is open: the editor grows to hold it,
    // and no row gives up height to it.
    void aNoteShownLaterSquashesNoRow_data() {
        QTest::addColumn<QString>("zone");
        QTest::newRow("no rule fits") << "America/Santiago";
        QTest::newRow("short note") << "Europe/Paris";
    }
    void aNoteShownLaterSquashesNoRow() {
        QFETCH(QString, zone);
        CCityDlg dlg;
        dlg.m_nZoneYear = 2026;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.applyZone(zone));
        // Lets the layout pass queued by the note run, so the heights read below are the laid-out
        // ones.
        QCoreApplication::processEvents();
        const QList<QWidget*> rows = {dlg.nameEdit(),         dlg.signBox(),          dlg.timeAdjustEdit(),
                                      dlg.dstAdvanceEdit(),   dlg.useRulesCheck(),    dlg.startWeekBox(),
                                      dlg.ruleStartTimeEdit(), dlg.endMonthBox(),     dlg.ruleEndTimeEdit()};
        // Each row must keep at least its size-hint height, and the word-wrapped note at least the
        // height it needs at its current width.
        for (const QWidget* w : rows)
            QVERIFY2(w->height() >= w->sizeHint().height(), qPrintable(w->objectName() + QString(" is %1 px of %2")
                                                                          .arg(w->height()).arg(w->sizeHint().height())));
        const QLabel* note = dlg.zoneLabel();
        QVERIFY(note->isVisible());
        QVERIFY2(note->height() >= note->heightForWidth(note->width()),
                 qPrintable(QString("the note is %1 px of %2").arg(note->height()).arg(note->heightForWidth(note->width()))));
        // The operator cannot squash it by hand either.
        dlg.resize(dlg.width(), 10);
        QCoreApplication::processEvents();
        // After a resize to 10 px the rows still hold their size hints, so the dialog's minimum
        // size must win over the requested height.
        for (const QWidget* w : rows) QVERIFY2(w->height() >= w->sizeHint().height(), qPrintable(w->objectName()));
    }

    void noZoneNoNote() {
        CCityDlg dlg;
        dlg.show();
        QVERIFY(dlg.zoneLabel()->isHidden());
    }
};

QTEST_MAIN(TestCityDlgZone)
#include "test_city_dlg_zone.moc"
