// The window on a small screen and at a scale factor: a 1024x600 laptop, and
// 1920x1080 at QT_SCALE_FACTOR=2 (960x540 to lay out in), each less a title
// bar and a panel. Every button and the settings line lie inside the window,
// nothing is squeezed below the size it needs, a row of tiles stays whole;
// every dialog fits; a very long city name is shortened where it is shown,
// never widening a window past the screen. The suite also runs with
// QT_SCALE_FACTOR=2 set.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "accessible_names.h"
#include "load_state_line.h"
#include "main_dlg_rig.h"
#include "preview_panel.h"
#include "progress_dlg.h"
#include "settings_path_line.h"
#include "wall_view.h"
#include "zone_check_dlg.h"
#include "zone_picker_dlg.h"

using namespace quorlane;
using test::MainDlgRig;

namespace {

// The room a window has on each screen, in the window's own (logical) pixels.
const QSize kLaptop(1024, 600 - 30 - 26);          // a title bar and a panel off 1024x600
const QSize kScaledFullHd(1920 / 2, 1080 / 2 - 40);  // 1920x1080 at scale 2, less title bar and panel

const QString kLongName = QString(300, QChar('L')) + "ville";  // 305 characters, no break

std::string fileWith(int shown, const QString& name = "Rome") {
    const std::string city = name.toStdString();
    std::string display = "[City]\nName=" + city + ",Oslo\nDisplay=" + city;
    for (int i = 1; i < shown; ++i) display += ",Oslo";
    // Both apply DST with no dates and no rule: the tiles carry their warning
    // strips, and Check names both as cities it cannot fill.
    return display + "\n[" + city + "]\nAttr=+010010100\n[Oslo]\nAttr=+010010100\n";
}

// Whether `widget` lies wholly inside `window`.
bool inside(const QWidget& widget, const QWidget& window) {
    const QRect r(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return window.rect().contains(r);
}

// The visible buttons and labels of `window` that lie outside it or got less room than they need.
QStringList cut(QWidget& window) {
    QStringList faults;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->window() != &window) continue;
        const bool button = qobject_cast<QAbstractButton*>(w) != nullptr;
        const bool line = dynamic_cast<SettingsPathLine*>(w) != nullptr;
        if (!button && !line) continue;
        const QString name = w->accessibleName().isEmpty() ? w->metaObject()->className() : w->accessibleName();
        if (!inside(*w, window)) faults << name + " lies outside the window";
        // What it needs: the size it was given outright (a fixed one), else what its content asks.
        const QSize needed(w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width(),
                           w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height());
        if (w->width() < needed.width() || w->height() < needed.height())
            faults << name + QStringLiteral(" is cut: %1x%2 of %3x%4")
                                 .arg(w->width())
                                 .arg(w->height())
                                 .arg(needed.width())
                                 .arg(needed.height());
    }
    return faults;
}

}  // namespace

class TestWindowSmallScreen : public QObject {
    Q_OBJECT
private slots:
    void mainWindowFits_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<int>("shown");
        QTest::newRow("1024x600, two cities") << kLaptop << 2;
        QTest::newRow("1024x600, twelve cities") << kLaptop << 12;
        QTest::newRow("1920x1080 at scale 2, two cities") << kScaledFullHd << 2;
        QTest::newRow("1920x1080 at scale 2, twelve cities") << kScaledFullHd << 12;
    }
    void mainWindowFits() {
        QFETCH(QSize, room);
        QFETCH(int, shown);
        MainDlgRig w(fileWith(shown));
        CMainDlg& dlg = *w.dlg;
        QVERIFY2(dlg.minimumSizeHint().width() <= room.width() && dlg.minimumSizeHint().height() <= room.height(),
                 qPrintable(QStringLiteral("the window needs at least %1x%2")
                                .arg(dlg.minimumSizeHint().width())
                                .arg(dlg.minimumSizeHint().height())));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.resize(room);
        QTRY_COMPARE(dlg.size(), room);
        QApplication::processEvents();

        QVERIFY2(cut(dlg).isEmpty(), qPrintable(cut(dlg).join('\n')));
        // The last line, the settings file and its buttons, is on screen.
        const MainDlgControls& c = dlg.controls();
        QVERIFY(inside(*c.settingsLine, dlg));
        QVERIFY(c.openButton->isVisible() && c.encodingButton->isVisible());
        // A row of tiles is in view whole: digits, date and warning strip.
        WallView* wall = c.preview->wall();
        auto* scroll = c.preview->findChild<QScrollArea*>("wallScroll");
        const QRect firstTile(wall->mapTo(scroll->viewport(), wall->tileRect(0).topLeft()), wall->tileRect(0).size());
        QVERIFY2(scroll->viewport()->rect().contains(firstTile),
                 qPrintable(QStringLiteral("tile %1x%2 in a view of %3x%4")
                                .arg(firstTile.width())
                                .arg(firstTile.height())
                                .arg(scroll->viewport()->width())
                                .arg(scroll->viewport()->height())));
        QVERIFY(wall->slotList()[1].missing.size() > 0);  // the strip is drawn on it
        // The DST table and the Display list show some years, however few.
        QVERIFY(dlg.m_listDst->height() >= dlg.m_listDst->minimumHeight());
        QCOMPARE(dlg.m_listDisplay->height(), dlg.m_listDst->height());
    }

    // With room to spare the lists show their ten years and the wall takes the rest.
    void roomToSpareGoesToTheWall() {
        MainDlgRig w(fileWith(2));
        w.dlg->show();
        w.dlg->resize(1600, 1000);
        QTRY_COMPARE(w.dlg->size(), QSize(1600, 1000));
        QCOMPARE(w.dlg->m_listDst->height(), w.dlg->m_listDst->maximumHeight());
        QVERIFY(w.dlg->m_listDst->topLevelItemCount() == 0 || w.dlg->m_listDst->maximumHeight() > w.dlg->m_listDst->minimumHeight());
        QVERIFY(w.controls().preview->wall()->tileRect(0).width() > WallView::kMinTileWidth);
    }

    void dialogsFitTheSmallestScreen_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("city editor") << "city editor";
        QTest::newRow("per-year editor") << "per-year editor";
        QTest::newRow("options") << "options";
        QTest::newRow("check, with a 305-character name") << "check";
        QTest::newRow("history") << "history";
    }
    void dialogsFitTheSmallestScreen() {
        QFETCH(QString, dialog);
        MainDlgRig w(test::MainDlgOptions{.content = fileWith(2, kLongName), .device = true});
        w.dlg->show();
        QSize opened, least;
        QStringList faults;
        const auto measure = [&](QDialog& d) {
            QApplication::processEvents();
            opened = d.size();
            least = d.minimumSizeHint();
            d.resize(least.expandedTo(d.minimumSize()));
            QApplication::processEvents();
            faults = cut(d);
            return false;
        };
        w.prompter.steps.push_back(measure);
        if (dialog == "city editor") {
            w.dlg->OnAddCity();
        } else if (dialog == "per-year editor") {
            w.selectCity(kLongName);
            w.dlg->OnDstListDblClk(w.dlg->m_listDst->topLevelItem(0));
        } else if (dialog == "options") {
            w.dlg->OnOption();
        } else if (dialog == "check") {
            w.dlg->OnCheck();
        } else if (dialog == "history") {
            w.dlg->OnSync();
            w.dlg->OnHistory();
        }
        QCOMPARE(w.prompter.dialogsRun, 1);
        const QSize room = kScaledFullHd.boundedTo(kLaptop);
        QVERIFY2(opened.width() <= room.width() && opened.height() <= room.height(),
                 qPrintable(QStringLiteral("opens at %1x%2").arg(opened.width()).arg(opened.height())));
        QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
                 qPrintable(QStringLiteral("needs %1x%2").arg(least.width()).arg(least.height())));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void theZonePickerFits() {
        ZonePickerDlg picker(nullptr, {"Europe/Oslo", "Europe/Paris"});
        picker.show();
        const QSize room = kScaledFullHd.boundedTo(kLaptop);
        QVERIFY(picker.width() <= room.width() && picker.height() <= room.height());
        QVERIFY(picker.minimumSizeHint().width() <= room.width());
    }

    // A 305-character name is shortened where it is shown, whole in the
    // tooltip and for a screen reader, and widens nothing.
    void aVeryLongNameWidensNothing() {
        MainDlgRig shortName(fileWith(2));
        MainDlgRig longName(fileWith(2, kLongName));
        QCOMPARE(longName.dlg->minimumSizeHint().width(), shortName.dlg->minimumSizeHint().width());
        longName.dlg->show();
        shortName.dlg->show();
        QCOMPARE(longName.dlg->width(), shortName.dlg->width());

        // The Display list fits the entry to its width; its tooltip is the whole name.
        QListWidget* display = longName.dlg->m_listDisplay;
        QTRY_VERIFY(display->visualItemRect(display->item(0)).width() <= display->viewport()->width());
        QCOMPARE(display->item(0)->text(), kLongName);
        // The city box does not grow; its tooltip is the whole name.
        QComboBox* box = longName.dlg->m_comboCity;
        longName.selectCity(kLongName);
        QHelpEvent hover(QEvent::ToolTip, box->rect().center(), box->mapToGlobal(box->rect().center()));
        QApplication::sendEvent(box, &hover);
        QCOMPARE(box->toolTip(), kLongName);
        // The wall's tile names it whole in its tooltip and for a screen reader.
        WallView* wall = longName.controls().preview->wall();
        QVERIFY(wall->slotList()[0].toolTip.contains(kLongName));
        QVERIFY(wall->accessibleDescription().contains(kLongName));
        // The progress window's step is shortened to fit, whole in its tooltip.
        CProgressDlg& progress = *longName.dlg->m_wndProgress;
        progress.ShowProgress("Send " + kLongName.toStdString() + " Year 2007");
        QVERIFY(progress.stepLabel()->fontMetrics().horizontalAdvance(progress.stepLabel()->text()) <=
                progress.stepLabel()->width());
        QVERIFY(progress.stepLabel()->text().endsWith("Year 2007"));
        QCOMPARE(progress.stepLabel()->toolTip(), "Send " + kLongName + " Year 2007");
        QCOMPARE(progress.stepText(), "Send " + kLongName + " Year 2007");
    }

    void checkShortensTheNameAndKeepsItWholeInTooltips() {
        MainDlgRig w(fileWith(2, kLongName));
        w.dlg->show();
        QString tip, summaryShown, summarySpoken;
        int width = 0;
        w.prompter.steps.push_back([&](QDialog& d) {
            auto& check = static_cast<ZoneCheckDlg&>(d);
            width = check.width();
            for (int i = 0; i < check.differenceList()->topLevelItemCount(); ++i)
                if (check.differenceList()->topLevelItem(i)->text(0) == kLongName)
                    tip = check.differenceList()->topLevelItem(i)->toolTip(0);
            summaryShown = check.adviceLabel()->text();
            summarySpoken = check.adviceLabel()->accessibleName();
            return false;
        });
        w.dlg->OnCheck();
        QVERIFY(width <= kScaledFullHd.width());
        QCOMPARE(tip, kLongName);
        QVERIFY2(!summaryShown.contains(kLongName), qPrintable(summaryShown));
        QVERIFY(summaryShown.contains(shortenedName(kLongName)));
        QVERIFY(summarySpoken.contains(kLongName));
    }
};

QTEST_MAIN(TestWindowSmallScreen)
#include "test_window_small_screen.moc"
