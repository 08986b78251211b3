#pragma once
// Dialog units of a font, so the main window's controls keep the proportions
// of the original layout whatever font the desktop uses.

#include <QFont>
#include <QFontMetricsF>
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
};

}  // namespace quorlane
