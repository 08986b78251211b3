// What a screen reader is told: every window and dialog, opened by the
// commands that open them, walked through its accessibility tree. Each
// control has a name of its own (none empty, none shared within its window)
// that says what it is, apart from its value: a month list named "Jan", or
// three fields all named by their group's title, fail.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "city_dlg.h"
#include "main_dlg_rig.h"
#include "option_dlg.h"
#include "progress_dlg.h"
#include "settings_path_line.h"
#include "year_dst_dlg.h"
#include "zone_picker_dlg.h"

using namespace quorlane;
using test::MainDlgRig;

namespace {

// Oslo applies DST and has no dates: Check opens its list. Rome's years fill the DST table.
const std::string kFile =
    "[City]\nName=Oslo,Rome\nDisplay=Rome,Oslo\n[Oslo]\nAttr=+010010100\n"
    "[Rome]\nAttr=+010010100\nRule=14002010040090200\n2007=0325010010280200\n";

enum class Window { Main, CityEditor, YearEditor, Options, ZonePicker, Check, History, Progress };

bool isControl(const QAccessibleInterface& iface) {
    switch (iface.role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ProgressBar:
    case QAccessible::Slider:
        return true;
    default:
        break;
    }
    // Anything else the keyboard can reach (the wall of clocks) is read too.
    const auto* widget = qobject_cast<const QWidget*>(iface.object());
    return widget && (widget->focusPolicy() & Qt::TabFocus);
}

bool isItemView(const QAccessibleInterface& iface) {
    const QAccessible::Role role = iface.role();
    return role == QAccessible::List || role == QAccessible::Table || role == QAccessible::Tree;
}

// The texts a control shows as its value: what the toolkit calls so, and
// the text of a box or a field. An item view holds many; it has none.
QStringList shownValues(const QAccessibleInterface& iface) {
    if (isItemView(iface)) return {};
    QStringList values{iface.text(QAccessible::Value).trimmed()};
    if (const auto* box = qobject_cast<const QComboBox*>(iface.object())) values << box->currentText().trimmed();
    if (const auto* edit = qobject_cast<const QLineEdit*>(iface.object())) values << edit->text().trimmed();
    values.removeAll(QString());
    return values;
}

struct Walk {
    QStringList faults;
    QStringList names;  // of the controls, in tree order

    void visit(QAccessibleInterface* iface, const QString& path) {
        if (!iface || !iface->isValid() || iface->state().invisible) return;
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString where = path + QLatin1Char('/') + QString::fromLatin1(iface->object()->metaObject()->className());
        if (isControl(*iface)) {
            if (name.isEmpty())
                faults << where + ": no name";
            else if (shownValues(*iface).contains(name))
                faults << where + ": named by its value \"" + name + "\"";
            else if (names.contains(name))
                faults << where + ": \"" + name + "\" names another control too";
            names << name;
        }
        if (isItemView(*iface)) return;  // its rows are its data, named by their text
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            // A combo box's drop-down list is a window of its own, shown only while open.
            if (iface->role() == QAccessible::ComboBox && child && child->role() == QAccessible::List) continue;
            visit(child, where);
        }
    }
};

// Walks `window`; its own name must not be empty either.
Walk walkWindow(QWidget& window) {
    Walk walk;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&window);
    if (iface->text(QAccessible::Name).trimmed().isEmpty())
        walk.faults << QString::fromLatin1(window.metaObject()->className()) + ": the window has no name";
    walk.visit(iface, QString());
    return walk;
}

}  // namespace

class TestWindowAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsNamedForWhatItIs_data() {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QStringList>("named");  // among the names, as a screen reader reads them
        QTest::newRow("main window") << Window::Main
                                     << QStringList{"City", "City name", "Add", "Edit", "Delete", "DST table",
                                                    "Add to Display", "Display", "Send", "Sync", "Option", "Check",
                                                    "Clock preview", "History...", "Encoding of the settings file",
                                                    "Open settings file"};
        QTest::newRow("city editor") << Window::CityEditor
                                     << QStringList{"City Name", "Zone...", "Sign of the time adjustment",
                                                    "Time adjustment", "DST Applied", "DST Advance", "Use rules",
                                                    "Start week", "Start weekday", "Start month", "Start time",
                                                    "End week", "End weekday", "End month", "End time", "OK", "Cancel"};
        QTest::newRow("per-year editor")
            << Window::YearEditor
            << QStringList{"Start date (normal time)", "Start time (normal time)", "End date (DST time)",
                           "End time (DST time)", "OK", "Cancel"};
        QTest::newRow("options") << Window::Options
                                 << QStringList{"Com port number", "Baud rate", "Device ID", "Port", "Port device",
                                                "12 hour", "24 hour", "Use Auto Sync", "Sync Period in minutes", "OK",
                                                "Cancel"};
        QTest::newRow("zone picker") << Window::ZonePicker
                                     << QStringList{"Find a time zone", "Time zones", "OK", "Cancel"};
        QTest::newRow("check") << Window::Check << QStringList{"What Check found", "Take these dates", "Close"};
        QTest::newRow("history") << Window::History << QStringList{"Device commands", "Close"};
        QTest::newRow("progress window") << Window::Progress << QStringList{"Cancel"};
    }

    void everyControlIsNamedForWhatItIs() {
        QFETCH(Window, window);
        QFETCH(QStringList, named);
        MainDlgRig w(test::MainDlgOptions{.content = kFile, .device = true});
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        Walk walk;
        bool walked = false;
        const auto walkDialog = [&](QDialog& d) {
            walk = walkWindow(d);
            walked = true;
            return false;
        };
        switch (window) {
        case Window::Main:
            walk = walkWindow(*w.dlg);
            walked = true;
            break;
        case Window::CityEditor:
            w.prompter.steps.push_back(walkDialog);
            w.dlg->OnAddCity();
            break;
        case Window::YearEditor:
            w.selectCity("Rome");
            w.prompter.steps.push_back(walkDialog);
            w.dlg->OnDstListDblClk(w.dstRow(" 2007 "));
            break;
        case Window::Options:
            w.prompter.steps.push_back(walkDialog);
            w.dlg->OnOption();
            break;
        case Window::ZonePicker: {
            ZonePickerDlg picker(w.dlg.get(), {"Europe/Oslo", "Europe/Paris", "Europe/Rome"});
            picker.show();
            walk = walkWindow(picker);
            walked = true;
            break;
        }
        case Window::Check:
            w.prompter.steps.push_back(walkDialog);
            w.dlg->OnCheck();
            break;
        case Window::History:
            w.dlg->OnSync();  // a record to show
            w.prompter.steps.push_back(walkDialog);
            w.dlg->OnHistory();
            break;
        case Window::Progress:
            w.dlg->m_wndProgress->showCentred();
            w.dlg->m_wndProgress->ShowProgress("Send Rome Year 2007");
            walk = walkWindow(*w.dlg->m_wndProgress);
            walked = true;
            w.dlg->m_wndProgress->hide();
            break;
        }
        QVERIFY2(walked, "the window was not opened");
        QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join('\n')));
        for (const QString& name : named) QVERIFY2(walk.names.contains(name), qPrintable(name + " is not among: " + walk.names.join(", ")));
    }

    // An editable box's text field is what has the keyboard: it is named too,
    // and the box's name is not its text, whatever is typed.
    void typedTextDoesNotNameTheCityBox() {
        MainDlgRig w(kFile);
        w.dlg->show();
        w.dlg->m_comboCity->setFocus();
        QTest::keyClick(w.dlg->m_comboCity, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.dlg->m_comboCity, "Rome");
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(w.dlg->m_comboCity);
        QCOMPARE(box->text(QAccessible::Name), QString("City"));
        QCOMPARE(box->text(QAccessible::Value), QString("Rome"));
        QCOMPARE(box->focusChild()->text(QAccessible::Name), QString("City name"));
        QCOMPARE(box->focusChild()->text(QAccessible::Value), QString("Rome"));
    }

    // The encoding label says what it is and what it says; the path label
    // holds the whole path, however little of it fits.
    void labelsOfTheSettingsLineSayWhatTheyAre() {
        MainDlgRig w(kFile);
        w.dlg->show();
        QAccessibleInterface* encoding = QAccessible::queryAccessibleInterface(w.controls().encodingLabel);
        QVERIFY2(encoding->text(QAccessible::Name).startsWith("Encoding: "), qPrintable(encoding->text(QAccessible::Name)));
        QVERIFY(encoding->text(QAccessible::Name).size() > QString("Encoding: ").size());
        bool pathNamed = false;
        for (QWidget* child : w.controls().settingsLine->findChildren<QWidget*>())
            pathNamed = pathNamed || QAccessible::queryAccessibleInterface(child)->text(QAccessible::Name) ==
                                         "Settings file: " + QString::fromStdString(w.settings.path().string());
        QVERIFY(pathNamed);
    }
};

QTEST_MAIN(TestWindowAccessibility)
#include "test_window_accessibility.moc"
