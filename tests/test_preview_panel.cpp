// The wall of clocks in the main window: tiles laid out for the room they
// have, growing with the window and scrolling for many slots; the exact text
// in tooltips and on the clipboard; the host clock's state beside it.

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>
#include <chrono>

#include "main_dlg_rig.h"
#include "preview_panel.h"
#include "wall_view.h"

using namespace quorlane;
using namespace std::chrono;
using test::MainDlgRig;

namespace {

std::string cities(int n) {
    std::string names, display, sections;
    for (int i = 1; i <= n; ++i) {
        const std::string name = "City" + std::to_string(i);
        names += (i > 1 ? "," : "") + name;
        sections += "[" + name + "]\nAttr=+0" + std::to_string(i % 10) + "0000000\n";
    }
    return "[City]\nName=" + names + "\nDisplay=" + names + "\n" + sections;
}

// The window on 13 December 2026, 14:05:09 UTC, on a host at UTC.
test::MainDlgOptions december2026(std::string ini) {
    return {.content = std::move(ini), .now = sys_days{2026y / December / 13} + 14h + 5min + 9s, .utcOffset = 0s};
}

WallView* wallOf(const MainDlgRig& w) { return w.controls().preview->wall(); }

}  // namespace

class TestPreviewPanel : public QObject {
    Q_OBJECT
private slots:
    void geometryFitsTheRoom_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one slot, wide room: one tile at its largest") << 1 << 1200 << 600 << 1 << false;
        QTest::newRow("four slots side by side") << 4 << 900 << 200 << 4 << false;
        QTest::newRow("four slots, square room: two rows") << 4 << 600 << 450 << 2 << false;
        QTest::newRow("four slots, tall narrow room: one column") << 4 << 500 << 1200 << 1 << false;
        QTest::newRow("thirty slots in a small room scroll") << 30 << 700 << 220 << 4 << true;
        QTest::newRow("narrower than one tile: one column") << 3 << 100 << 120 << 1 << true;
        QTest::newRow("a low room (small screen): smaller tiles, a whole row in view") << 6 << 700 << 100 << 4 << true;
        QTest::newRow("lower than the smallest tile: it stays readable") << 2 << 700 << 50 << 2 << true;
    }
    void geometryFitsTheRoom() {
        QFETCH(int, count);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, columns);
        QFETCH(bool, scrolls);
        const WallGeometry g = wallGeometry(count, width, height);
        QCOMPARE(g.columns, columns);
        QCOMPARE(g.contentHeight > height, scrolls);
        QVERIFY(g.tileWidth >= WallView::kSmallestTileWidth && g.tileWidth <= WallView::kMaxTileWidth);
        // Tiles smaller than the usual least only where one of those would not fit the height or
        // the width, and then a whole row does (unless the floor is reached).
        if (g.tileWidth < WallView::kMinTileWidth) {
            QVERIFY(int(WallView::kMinTileWidth * WallView::kTileAspect) + 2 * WallView::kSpacing > height ||
                    WallView::kMinTileWidth + 2 * WallView::kSpacing > width);
            QVERIFY(g.tileHeight + 2 * WallView::kSpacing <= height || g.tileWidth == WallView::kSmallestTileWidth);
        }
        // A wall that scrolls shows whole rows: the height holds a whole number of them.
        if (scrolls && g.tileWidth > WallView::kSmallestTileWidth && g.columns * g.tileWidth + (g.columns + 1) * WallView::kSpacing <= width) {
            const int row = g.tileHeight + WallView::kSpacing;
            // (what is left below the last whole row is a few pixels of rounding, no cut row)
            QVERIFY2((height - WallView::kSpacing) % row < row / 4, qPrintable(QString::number((height - WallView::kSpacing) % row)));
        }
        QCOMPARE(g.tileHeight, qRound(g.tileWidth * WallView::kTileAspect));
        if (!scrolls) QVERIFY(g.columns * g.tileWidth + (g.columns + 1) * WallView::kSpacing <= width);
        QCOMPARE(wallGeometry(0, width, height).contentHeight, 0);
    }

    void tilesGrowWithTheWindow() {
        MainDlgRig w(december2026(cities(3)));
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        QVERIFY(w.dlg->minimumWidth() <= w.dlg->width());
        const int before = wallOf(w)->tileRect(0).width();
        w.dlg->resize(w.dlg->width() + 500, w.dlg->height() + 300);
        QTRY_VERIFY(wallOf(w)->tileRect(0).width() > before);
        // The lists above keep their height (ten years); the wall takes the growth.
        QCOMPARE(w.dlg->m_listDst->height(), w.dlg->m_listDst->maximumHeight());
        QVERIFY(w.controls().preview->height() > w.controls().preview->minimumSizeHint().height());
    }

    void manySlotsScroll() {
        MainDlgRig w(december2026(cities(40)));
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        auto* scroll = w.controls().preview->findChild<QScrollArea*>("wallScroll");
        QVERIFY(scroll);
        QCOMPARE(wallOf(w)->slotList().size(), std::size_t(40));
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(wallOf(w)->tileRect(39).bottom() < wallOf(w)->height());
        QVERIFY(wallOf(w)->tileRect(0).width() >= WallView::kMinTileWidth);
        QVERIFY(wallOf(w)->width() <= scroll->viewport()->width());  // no sideways scrolling
    }

    void exactTextInTooltipAndOnTheClipboard() {
        MainDlgRig w(december2026("[City]\nName=Paris,Kolkata\nDisplay=Paris,Kolkata\n[Paris]\nAttr=+010010100\n"
                                  "[Kolkata]\nAttr=+053000000\n[Display]\nFormat=1\n"));
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        WallView* wall = wallOf(w);
        QCOMPARE(wall->slotAt(wall->tileRect(1).center()), 1);
        QCOMPARE(wall->slotAt(QPoint(0, 0)), -1);
        QCOMPARE(wall->slotList()[1].toolTip, QString("Slot 02: Kolkata\n2026-12-13 19:35"));
        QVERIFY(wall->slotList()[0].toolTip.contains("Paris applies DST but has no dates for 2026 to 2035"));
        QVERIFY(wall->accessibleDescription().contains("02\tKolkata\t2026-12-13 19:35"));

        QGuiApplication::clipboard()->clear();
        wall->setFocus();
        QTest::keyClick(wall, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString("01\tParis\t2026-12-13 15:05\tno DST dates for 2026 to 2035\n02\tKolkata\t2026-12-13 19:35"));
    }

    void hostClockStateBesideTheWall() {
        MainDlgRig w(december2026(""));
        QLabel* label = w.controls().preview->hostClockLabel();
        w.dlg->show();
        QVERIFY(!label->isVisible());  // unknown: nothing claimed
        w.clock.setHostClockState({HostClockState::Sync::Synchronised, microseconds(4200)});
        w.controls().preview->refresh();
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QString("Host clock synchronised, error up to 4.2 ms"));
        w.clock.setHostClockState({HostClockState::Sync::Unsynchronised, seconds(16)});
        w.controls().preview->refresh();
        QCOMPARE(label->text(),
                 QString("Host clock not synchronised (error up to 16 s): the clock will be set from it as it is"));
    }
};

QTEST_MAIN(TestPreviewPanel)
#include "test_preview_panel.moc"
