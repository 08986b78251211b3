#pragma once
// Dialog units of a font (a quarter of the average letter width, an eighth of
// the line height), so windows laid out in them keep the proportions of the
// original layout whatever font the desktop uses.

#include <QFont>
#include <QFontMetricsF>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace quorlane {

struct DialogUnits {
    double x;
    double y;
    explicit DialogUnits(const QFont& font) {
        const QFontMetricsF fm(font);
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        x = fm.horizontalAdvance(alphabet) / alphabet.size() / 4.0;
        y = fm.height() / 8.0;
    }
    int w(int units) const { return qRound(units * x); }
    int h(int units) const { return qRound(units * y); }
    QRect rect(int left, int top, int width, int height) const { return {w(left), h(top), w(width), h(height)}; }
};

}  // namespace quorlane
