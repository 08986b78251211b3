// The main window on a settings file shared with other programs: files
// written on Windows in a legacy code page, names that differ in the case of a
// non-ASCII letter, and changes another program makes while the window is open.

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <chrono>
#include <filesystem>

#include "city_dlg.h"
#include "city_list.h"
#include "load_state_line.h"
#include "main_dlg_layout.h"
#include "preview_panel.h"
#include "wall_view.h"
#include "main_dlg_rig.h"
#include "profile.h"

using namespace quorlane;
using quorlane::test::MainDlgRig;
using quorlane::test::typeName;

namespace {

std::string fixture(const std::string& name) { return test::fixture("encodings/" + name); }

// A window over its own file, on 15 March 2026 in UTC+08:00.
test::MainDlgOptions march2026(std::string ini) {
    return {.content = std::move(ini), .now = std::chrono::sys_days{std::chrono::year{2026} / std::chrono::March / 15}};
}

const std::string kThree = "[City]\nName=Paris,Rome,Oslo\nDisplay=Rome,Oslo,Paris\n"
                           "[Paris]\nAttr=+010010100\n[Rome]\nAttr=+010000000\n[Oslo]\nAttr=+010000000\n";

}  // namespace

class TestMainDlgSharedFile : public QObject {
    Q_OBJECT
private slots:
    void showsAWindowsFileAsText();
    void deleteOfALegacyNameKeepsTheFilesCodePage();
    void letterCaseOfEveryLetterMakesADuplicate();
    void nameTheCodePageCannotHoldIsRefused();
    void encodingIsShownAndCanBeChosen();
    void noBoxIsShownWhileTheFileIsLocked();
    void followsAnotherProgramKeepingTheSelection();
    void ownWritesCauseNoReload();
    void aFailedSaveLeavesTheListsShowingTheFile();
    void aFileThatVanishesIsSaidToBeGoneAndItsWindowKept();
    void aHundredthShownCityIsRefusedAtOnce();
};

void TestMainDlgSharedFile::showsAWindowsFileAsText() {
    MainDlgRig w(march2026(fixture("cp932-Setting.ini")));
    QCOMPARE(w.displayList(), (QStringList{"云南", "能代", "東京"}));
    w.selectCity("云南");
    QCOMPARE(w.dlg->m_listDst->topLevelItemCount(), 10);
    QCOMPARE(w.dlg->m_listDst->topLevelItem(0)->text(1), QStringLiteral("Mar 29, 02:00"));
}

void TestMainDlgSharedFile::deleteOfALegacyNameKeepsTheFilesCodePage() {
    MainDlgRig w(march2026(fixture("cp1252-Setting.ini")));
    w.selectCity("Zürich");
    w.dlg->OnDeleteCity();
    QCoreApplication::sendPostedEvents();  // the queued Delete key
    QCOMPARE(w.displayList(), (QStringList{"São Paulo", "Paris"}));
    const std::string bytes = w.settings.read();
    QVERIFY(bytes.find("Name=Paris,S\xE3o Paulo\r\nDisplay=S\xE3o Paulo,Paris\r\n") != std::string::npos);
    QVERIFY(bytes.find("[Z\xFCrich]\r\n") != std::string::npos);  // sections stay
}

void TestMainDlgSharedFile::letterCaseOfEveryLetterMakesADuplicate() {
    MainDlgRig w(march2026("[City]\nName=Zürich,Paris\nDisplay=Paris,Zürich\n[Zürich]\nAttr=+010010100\n"));
    w.prompter.steps.push_back(typeName("ZÜRICH"));
    w.dlg->OnAddCity();
    QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
    QCOMPARE(w.prompter.boxes[0].text, QStringLiteral("City Already Exist"));
    QCOMPARE(cityNames(w.profile), (std::vector<std::string>{"Zürich", "Paris"}));

    // Deleting Zürich takes its own Display entry, matched without regard to case.
    w.selectCity("Zürich");
    w.dlg->OnDeleteCity();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(w.displayList(), QStringList{"Paris"});
}

void TestMainDlgSharedFile::nameTheCodePageCannotHoldIsRefused() {
    const std::string before = fixture("cp1252-Setting.ini");
    MainDlgRig w(march2026(before));
    w.prompter.steps.push_back(typeName("東京"));
    QString reopenedWith;
    w.prompter.steps.push_back([&](QDialog& dialog) {
        reopenedWith = qobject_cast<CCityDlg*>(&dialog)->nameEdit()->text();
        return false;
    });
    w.dlg->OnAddCity();
    QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
    QCOMPARE(w.prompter.boxes[0].caption, QStringLiteral("Warning"));
    // Three names do not tell 1252 for sure, but none of the code pages they fit holds 東.
    QVERIFY2(w.prompter.boxes[0].text.contains("Windows-1252 (Western)"), qPrintable(w.prompter.boxes[0].text));
    QVERIFY2(w.prompter.boxes[0].text.contains("none of which has the character \"東\""),
             qPrintable(w.prompter.boxes[0].text));
    QCOMPARE(reopenedWith, QStringLiteral("東京"));
    QCOMPARE(w.settings.read(), before);
}

void TestMainDlgSharedFile::encodingIsShownAndCanBeChosen() {
    MainDlgRig w(march2026(fixture("cp1252-Setting.ini")));
    QLabel* encoding = w.controls().encodingLabel;
    QVERIFY(encoding);
    // Three names do not tell 1252 for sure ("São" or "Săo" in 1250).
    QCOMPARE(encoding->text(), QStringLiteral("(Windows-1252 (Western), detected, not sure)"));
    // A screen reader hears what the label is and what it says.
    QCOMPARE(encoding->accessibleName(), QStringLiteral("Encoding: Windows-1252 (Western), detected, not sure"));
    QToolButton* button = w.controls().encodingButton;
    QVERIFY(button && button->isEnabled());
    const auto choose = [&](int page) {
        for (QAction* action : button->menu()->actions())
            if (action->isCheckable() && action->data().toInt() == page) action->trigger();
    };

    // The operator knows better: the file came from a Central European machine.
    choose(1250);
    QVERIFY(w.settings.read().find("\r\n[File]\r\nCodePage=1250\r\n") != std::string::npos);
    QCOMPARE(w.displayList(), (QStringList{"Săo Paulo", "Zürich", "Paris"}));
    QCOMPARE(encoding->text(), QStringLiteral("(Windows-1250 (Central European), named in the file)"));

    choose(0);  // back to what the names suggest
    QCOMPARE(w.displayList(), (QStringList{"São Paulo", "Zürich", "Paris"}));
    QCOMPARE(encoding->text(), QStringLiteral("(Windows-1252 (Western), detected, not sure)"));

    // Confirmed, the file keeps it, and a name that needed it goes in.
    choose(1252);
    QCOMPARE(encoding->text(), QStringLiteral("(Windows-1252 (Western), named in the file)"));
    w.prompter.steps.push_back(typeName("Genève"));
    w.dlg->OnAddCity();
    QVERIFY(w.settings.read().find("Name=Paris,Z\xFCrich,S\xE3o Paulo,Gen\xE8ve\r\n") != std::string::npos);

    // A file of UTF-8 text is UTF-8 whatever is chosen.
    MainDlgRig utf8(march2026("[City]\nName=Zürich\n"));
    QVERIFY(!utf8.controls().encodingButton->isEnabled());
    // Unless its names may be in a code page after all (梅森 in 936 is valid UTF-8: "÷ɭ").
    MainDlgRig doubtful(march2026("[City]\nName=\xC3\xB7\xC9\xAD\n"));
    QVERIFY(doubtful.controls().encodingButton->isEnabled());
}

void TestMainDlgSharedFile::noBoxIsShownWhileTheFileIsLocked() {
    // Whoever reads a box takes their time: another program must not wait on them.
    MainDlgRig w(march2026(kThree));
    std::vector<bool> lockFreeAtBox;
    w.prompter.onMessage = [&](const test::RecordingPrompter::Box&) {
        Profile other(w.settings.path());
        other.setLockWait(std::chrono::milliseconds(0));
        Profile::Change change(other);
        lockFreeAtBox.push_back(bool(change));
    };
    w.prompter.steps.push_back(typeName("ROME"));  // a duplicate: "City Already Exist"
    w.dlg->OnAddCity();
    QCOMPARE(lockFreeAtBox, std::vector<bool>{true});
}

void TestMainDlgSharedFile::followsAnotherProgramKeepingTheSelection() {
    MainDlgRig w(march2026(kThree));
    w.selectCity("Rome");
    w.dlg->m_listDisplay->setCurrentRow(1);  // Oslo
    {
        Profile other(w.settings.path());  // another program
        QVERIFY(appendCityName(other, "Athens").ok());
        QVERIFY(other.WriteProfileString("City", "Display", "Athens,Rome,Oslo,Paris").ok());
    }
    QTRY_COMPARE(w.cityBox(), (QStringList{"Athens", "Oslo", "Paris", "Rome"}));
    QTRY_COMPARE(w.displayList(), (QStringList{"Athens", "Rome", "Oslo", "Paris"}));
    QCOMPARE(w.cityText(), QStringLiteral("Rome"));
    QCOMPARE(w.dlg->m_listDisplay->currentItem()->text(), QStringLiteral("Oslo"));

    // A city that is gone leaves the first one selected.
    {
        Profile other(w.settings.path());
        QVERIFY(removeCityName(other, "Rome").ok());
    }
    QTRY_COMPARE(w.cityBox(), (QStringList{"Athens", "Oslo", "Paris"}));
    QCOMPARE(w.cityText(), QStringLiteral("Athens"));
}

void TestMainDlgSharedFile::ownWritesCauseNoReload() {
    MainDlgRig w(march2026(kThree));
    QSignalSpy refilled(w.dlg->m_comboCity->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(w.dlg->m_comboCity->model(), &QAbstractItemModel::rowsRemoved);
    w.selectCity("Oslo");
    w.dlg->OnAddToDisplay();
    QTest::qWait(400);  // the watcher has fired and settled
    QCOMPARE(w.displayList(), (QStringList{"Rome", "Oslo", "Paris", "Oslo"}));
    QCOMPARE(refilled.count() + removed.count(), 0);
    QCOMPARE(w.cityText(), QStringLiteral("Oslo"));
}

// A save that fails (the file read-only, locked by another program): the
// Display list shows the file again, and Send loads what the file holds.
void TestMainDlgSharedFile::aFailedSaveLeavesTheListsShowingTheFile() {
    bool failing = false;
    test::MainDlgOptions options = march2026(kThree);
    options.device = true;
    options.writer = [&failing](const std::filesystem::path& path, const std::string& bytes) {
        if (failing) return WriteResult{path.string() + ": Read-only file system"};
        return writeFileAtomically(path, bytes);
    };
    MainDlgRig w(options);
    w.selectCity("Oslo");
    failing = true;
    QTest::mouseClick(w.controls().addToDisplay, Qt::LeftButton);
    QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
    QVERIFY(w.prompter.boxes[0].text.startsWith("The settings could not be saved."));
    QCOMPARE(w.displayList(), (QStringList{"Rome", "Oslo", "Paris"}));
    // A Delete that could not be saved leaves the entry where it stands.
    w.dlg->m_listDisplay->setCurrentRow(0);
    QTest::keyClick(w.dlg->m_listDisplay, Qt::Key_Delete);
    QCOMPARE(w.prompter.boxes.size(), std::size_t(2));
    QCOMPARE(w.displayList(), (QStringList{"Rome", "Oslo", "Paris"}));
    QCOMPARE(w.dlg->controls().preview->wall()->slotList().size(), std::size_t(3));

    failing = false;
    w.prompter.boxes.clear();
    w.dlg->OnSend();
    QCOMPARE(w.prompter.texts(), QStringList{"Quorlane Sending Success!"});
    QCOMPARE(w.port.written.size(), std::size_t(31));  // clear memory, ten years of the three cities in the file
}

// Another program moves the settings file away: the window says so, keeps
// what it showed, and sends nothing until the file is back.
void TestMainDlgSharedFile::aFileThatVanishesIsSaidToBeGoneAndItsWindowKept() {
    test::MainDlgOptions options = march2026(kThree);
    options.device = true;
    MainDlgRig w(options);
    // As the program reads its file: once per turn of the event loop.
    w.profile.setRereadEveryRead(false);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, w.dlg.get(),
                     [&w] { w.dlg->rereadSettings(); });
    w.dlg->show();
    w.dlg->OnSend();
    const QString loaded = w.dlg->controls().loadState->loadLabel()->text();
    QVERIFY2(loaded.startsWith("Loaded "), qPrintable(loaded));
    const std::size_t sent = w.port.written.size();
    w.prompter.boxes.clear();

    const std::filesystem::path away = w.settings.path().string() + ".moved";
    w.dlg->rereadSettings();  // as each turn of the event loop does: a read is due
    std::filesystem::rename(w.settings.path(), away);
    // The preview's timer may come before anything else notices the file is
    // gone: it keeps the wall rather than read the file as empty.
    w.dlg->controls().preview->refresh();
    QCOMPARE(w.dlg->controls().preview->wall()->slotList().size(), std::size_t(3));
    QLabel* problem = w.dlg->controls().loadState->problemLabel();
    QTRY_VERIFY(problem->isVisible());
    QVERIFY2(problem->text().startsWith("The settings file " + QString::fromStdString(w.settings.path().string()) +
                                        " is gone (moved or deleted by another program)."),
             qPrintable(problem->text()));
    QVERIFY(w.dlg->fileGone());
    QTest::qWait(1200);  // the preview and the load state are worked out again meanwhile
    // As their timers do each second: a read now would find an empty file.
    w.dlg->controls().preview->refresh();
    w.dlg->controls().loadState->refresh();
    QCOMPARE(w.displayList(), (QStringList{"Rome", "Oslo", "Paris"}));
    QCOMPARE(w.cityBox(), (QStringList{"Oslo", "Paris", "Rome"}));
    QCOMPARE(w.dlg->controls().preview->wall()->slotList().size(), std::size_t(3));
    QCOMPARE(w.dlg->controls().loadState->loadLabel()->text(), loaded);

    // Send and Sync refuse, saying why; nothing reaches the port. No change
    // is written either: it would make a new file holding only itself.
    w.dlg->OnSend();
    w.dlg->OnSync();
    w.selectCity("Paris");
    QTest::mouseClick(w.controls().addToDisplay, Qt::LeftButton);
    QVERIFY2(w.prompter.boxes.size() == 3, qPrintable(w.prompter.texts().join("\n")));
    QVERIFY(w.prompter.boxes[0].text.contains("is gone (moved or deleted by another program), so nothing is sent"));
    QVERIFY(w.prompter.boxes[2].text.contains("so the Display list is not changed"));
    QCOMPARE(w.port.written.size(), sent);
    QCOMPARE(w.displayList(), (QStringList{"Rome", "Oslo", "Paris"}));
    QVERIFY(!std::filesystem::exists(w.settings.path()));

    std::filesystem::rename(away, w.settings.path());
    QTRY_VERIFY(!problem->isVisible());
    QVERIFY(!w.dlg->fileGone());
    w.prompter.boxes.clear();
    w.dlg->OnSync();
    QCOMPARE(w.prompter.texts(), QStringList{"Sync Clock Finished!"});
    QCOMPARE(w.port.written.size(), sent + 1);
}

void TestMainDlgSharedFile::aHundredthShownCityIsRefusedAtOnce() {
    std::string display = "Rome";
    for (int i = 1; i < 99; ++i) display += ",Rome";
    MainDlgRig w(march2026("[City]\nName=Paris,Rome\nDisplay=" + display + "\n[Paris]\nAttr=+010010100\n[Rome]\nAttr=+010000000\n"));
    QCOMPARE(w.displayList().size(), 99);
    w.selectCity("Paris");
    QTest::mouseClick(w.controls().addToDisplay, Qt::LeftButton);
    QCOMPARE(w.prompter.texts(), QStringList{"The clock has room for 99 cities, and the Display list holds 99. Remove "
                                             "one before adding Paris."});
    QCOMPARE(w.prompter.boxes[0].icon, Prompter::Icon::Warning);
    QCOMPARE(w.displayList().size(), 99);
    QCOMPARE(displayNames(w.profile).size(), std::size_t(99));
}

QTEST_MAIN(TestMainDlgSharedFile)
#include "test_main_dlg_shared_file.moc"
