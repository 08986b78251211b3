// The window started in a German locale: its texts are English, so the
// numbers in them are English too ("2.7 s", never "2,7 s").

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>
#include <clocale>
#include <cstdlib>

#include "main_dlg_rig.h"
#include "option_dlg.h"

using namespace quorlane;
using test::MainDlgRig;

namespace {

// Every label of `window` that shows a number with a decimal comma.
QStringList decimalCommas(const QWidget& window) {
    static const QRegularExpression comma(QStringLiteral("[0-9],[0-9]"));
    QStringList found;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->text().contains(comma)) found << label->text();
    return found;
}

}  // namespace

class TestWindowLocale : public QObject {
    Q_OBJECT
private slots:
    void theProgramRunsInGerman() {
        QVERIFY2(QString::fromLatin1(std::setlocale(LC_NUMERIC, nullptr)).startsWith("de_DE"),
                 "the de_DE.UTF-8 locale is missing (scripts/setup.sh makes it)");
        QCOMPARE(QLocale().toString(2.5), QString("2,5"));  // what the locale itself writes
    }

    void optionsNamesDurationsWithAPoint() {
        MainDlgRig w("[City]\nName=Rome\nDisplay=Rome,Rome\n[Rome]\nAttr=+010000000\n");
        QString note;
        QStringList commas;
        w.prompter.steps.push_back([&](QDialog& d) {
            auto& options = static_cast<COptionDlg&>(d);
            note = options.m_labelLinkTiming->text();
            commas = decimalCommas(options);
            return false;
        });
        w.dlg->OnOption();
        QVERIFY2(note.contains(QRegularExpression(QStringLiteral("A message takes at most [0-9]+\\.[0-9] s"))), qPrintable(note));
        QVERIFY2(commas.isEmpty(), qPrintable(commas.join('\n')));
    }

    void theMainWindowToo() {
        MainDlgRig w("[City]\nName=Rome\nDisplay=Rome\n[Rome]\nAttr=+010000000\n");
        w.dlg->show();
        w.dlg->OnSync();
        QVERIFY2(decimalCommas(*w.dlg).isEmpty(), qPrintable(decimalCommas(*w.dlg).join('\n')));
    }
};

int main(int argc, char** argv) {
    // As a German desktop starts it: the toolkit takes the locale from here.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    QApplication app(argc, argv);
    TestWindowLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_locale.moc"
