#pragma once
// The wall of clocks, drawn: one tile per Display slot in slot order, each as
// the clock shows it (city name, the time in large digits in the clock's
// 12/24-hour format, a DST mark while DST is in effect, the date), with a
// warning strip on a slot whose DST dates run out within the ten years Send
// transmits, in some of whose years the clock will show a wrong time, or
// that the clock does not hold as Send would load it now. The
// tiles grow with the room they are given; when they would become too small
// the wall keeps them readable and scrolls instead. Every tile's exact text
// is its tooltip, and Copy (Ctrl+C, or the context menu) puts all of them on
// the clipboard.

#include <QString>
#include <QWidget>
#include <vector>

namespace quorlane {

struct WallSlot {
    int slot = 0;
    QString name;
    QString time;     // "14:05" or "02:05"
    QString period;   // "AM"/"PM", empty in 24-hour form
    QString date;     // "Sun 13 Dec 2026"
    bool inDst = false;
    QString missing;  // "2031 to 2035" when DST dates run out, else empty
    QString wrong;    // "2029 to 2033" when the clock will show a wrong time in those years, else empty
    bool notHeld = false;  // the clock does not hold this slot as Send would load it now
    QString text;     // the exact text: "01\tParis\t2026-07-01 14:00\tDST"
    QString toolTip;  // the exact text in words, with what a warning means
};

// Where the tiles go in an area of `width` x `height`.
struct WallGeometry {
    int columns = 1;
    int tileWidth = 0;
    int tileHeight = 0;
    int left = 0;           // the grid is centred
    int top = 0;            // ... also up and down when it fits
    int contentHeight = 0;  // more than the area's height: the wall scrolls
};
WallGeometry wallGeometry(int count, int width, int height);

class WallView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinTileWidth = 150;
    static constexpr int kSmallestTileWidth = 110;  // only where a row of kMinTileWidth is too tall for the room
    static constexpr int kMaxTileWidth = 420;
    static constexpr int kSpacing = 8;
    static constexpr double kTileAspect = 0.62;  // height per width

    explicit WallView(QWidget* parent = nullptr);

    void setSlots(std::vector<WallSlot> tiles);
    const std::vector<WallSlot>& slotList() const { return m_slots; }
    // The exact texts, one line per slot.
    QString copyText() const;
    // Puts copyText() on the clipboard.
    void copy();
    // Lays the tiles out for a viewport of that size; returns the height the
    // wall then needs.
    int arrange(int width, int height);
    // The tile under `pos`, or -1.
    int slotAt(const QPoint& pos) const;
    QRect tileRect(int index) const;

    // What the wall says when the Display list is empty.
    static QString emptyText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintTile(QPainter& painter, const WallSlot& slot, const QRect& rect) const;
    // The focus frame, around the part of the wall in view.
    void paintFocus(QPainter& painter) const;

    std::vector<WallSlot> m_slots;
    WallGeometry m_geometry;
    int m_areaHeight = 0;
};

}  // namespace quorlane
