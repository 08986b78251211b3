// Open...: the window moving to another clock's settings file without
// restarting. The cities, the Display list, the path line, changes, reloads,
// the load state and History... follow the file opened; a file that cannot be
// used is refused and the window keeps its own; a device command under way
// holds the file; the menu lists the files opened last.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "device_fakes.h"
#include "load_state_line.h"
#include "main_dlg_rig.h"
#include "recent_files.h"
#include "settings_path_line.h"

using namespace quorlane;
namespace fs = std::filesystem;

namespace {

const std::string kHall = "[City]\nName=Paris,Rome\nDisplay=Rome\n[Paris]\nAttr=+010000000\n[Rome]\nAttr=+010000000\n";
const std::string kStudio =
    "[City]\nName=Sydney,Tokyo\nDisplay=Tokyo,Sydney\n[Sydney]\nAttr=+100000000\n[Tokyo]\nAttr=+090000000\n";

QString shown(const fs::path& path) { return QString::fromStdString(path.string()); }

// The window over the hall's clock, with the studio's file in a folder of its own.
struct Rig : test::MainDlgRig {
    Rig() : MainDlgRig(test::MainDlgOptions{.content = kHall, .device = true}) {
        dlg->useHistory(history);
        dlg->useRecentFiles(recentList());
        fs::create_directories(studio.parent_path());
        std::ofstream(studio, std::ios::binary) << kStudio;
    }
    fs::path recentList() const { return settings.dir() / "state" / "recent"; }
    std::vector<fs::path> recent() const { return RecentFiles(recentList()).read(); }
    QToolButton* openButton() const { return controls().openButton; }
    QString pathLine() const { return controls().settingsLine->path(); }
    // Open... clicked, and `file` picked in the file dialog.
    void clickOpen(const fs::path& file) {
        prompter.fileAnswers.push_back(shown(file));
        QTest::mouseClick(openButton(), Qt::LeftButton);
    }
    // The entries of Open...'s menu, as the operator sees them when it opens.
    QList<QAction*> recentMenu() const {
        QMenu* menu = openButton()->menu();
        emit menu->aboutToShow();
        return menu->actions();
    }

    test::MemoryHistory history;
    const fs::path studio = settings.dir() / "studio" / "studio.ini";
};

}  // namespace

class TestMainDlgOpen : public QObject {
    Q_OBJECT
private slots:
    void openShowsTheOtherClockAndChangesGoToIt() {
        Rig w;
        w.dlg->show();
        QCOMPARE(w.openButton()->text(), QString("Open..."));
        w.clickOpen(w.studio);
        QCOMPARE(w.prompter.fileQuestions.size(), std::size_t(1));
        QCOMPARE(w.prompter.fileQuestions[0].folder, shown(w.settings.dir()));  // where the file in use lies
        QVERIFY(w.prompter.boxes.empty());
        QCOMPARE(w.cityBox(), (QStringList{"Sydney", "Tokyo"}));
        QCOMPARE(w.displayList(), (QStringList{"Tokyo", "Sydney"}));
        QCOMPARE(w.pathLine(), shown(w.studio));
        QCOMPARE(w.dlg->profile().path(), w.studio);

        // A change is made in the studio's file; the hall's stays as it was.
        w.addCity("Oslo");
        QCOMPARE(w.settings.read(), kHall);
        QVERIFY(test::readFile(w.studio).find("Name=Sydney,Tokyo,Oslo") != std::string::npos);
        QCOMPARE(w.cityBox(), (QStringList{"Oslo", "Sydney", "Tokyo"}));

        // Another program's change to the studio's file is followed; one to the hall's is not.
        std::ofstream(w.studio, std::ios::binary | std::ios::trunc)
            << "[City]\nName=Sydney,Tokyo,Lima\nDisplay=Lima\n[Lima]\nAttr=-050000000\n";
        w.settings.write("[City]\nName=Athens\n");
        QTRY_COMPARE(w.cityBox(), (QStringList{"Lima", "Sydney", "Tokyo"}));
        QTRY_COMPARE(w.displayList(), (QStringList{"Lima"}));
        QTest::qWait(300);
        QCOMPARE(w.cityBox(), (QStringList{"Lima", "Sydney", "Tokyo"}));

        // Both files are among those opened last, the one in use first.
        QCOMPARE(w.recent(), (std::vector<fs::path>{w.studio, w.settings.path()}));
    }

    void sendAndHistoryFollowTheFileOpened() {
        Rig w;
        w.dlg->show();
        w.dlg->OnSend();  // the hall's clock is loaded
        w.clickOpen(w.studio);
        // Nothing is recorded for the studio's clock yet.
        QCOMPARE(w.dlg->controls().loadState->loadLabel()->text(),
                 QString("No Send to this clock is recorded here. Send to load the clock."));
        w.prompter.boxes.clear();
        w.dlg->OnSend();
        QCOMPARE(w.history.records.size(), std::size_t(4));  // each Send's start and end
        QCOMPARE(w.history.records.back().clock.settings, w.studio.string());
        QVERIFY(w.dlg->controls().loadState->loadLabel()->text().startsWith("Loaded"));
        // The messages went out for the studio's cities: the clear, then Tokyo's and Sydney's ten years.
        QCOMPARE(w.history.records.back().messages, 21);
    }

    void theMenuOffersTheFilesOpenedLast() {
        Rig w;
        w.dlg->show();
        const QList<QAction*> none = w.recentMenu();
        QCOMPARE(none.size(), 1);
        QVERIFY(!none[0]->isEnabled());

        w.clickOpen(w.studio);
        const QList<QAction*> two = w.recentMenu();
        QCOMPARE(two.size(), 2);
        QCOMPARE(two[0]->text(), shown(w.studio));
        QVERIFY(two[0]->isChecked());  // the one in use
        QCOMPARE(two[1]->text(), shown(w.settings.path()));
        QVERIFY(!two[1]->isChecked());

        // Back to the hall's clock from the menu, with no file dialog.
        two[1]->trigger();
        QCOMPARE(w.prompter.fileQuestions.size(), std::size_t(1));
        QCOMPARE(w.cityBox(), (QStringList{"Paris", "Rome"}));
        QCOMPARE(w.displayList(), (QStringList{"Rome"}));
        QCOMPARE(w.pathLine(), shown(w.settings.path()));
        QCOMPARE(&w.dlg->profile(), &w.profile);  // the file the window started with, as it was set up
        QCOMPARE(w.recent(), (std::vector<fs::path>{w.settings.path(), w.studio}));
    }

    void cancellingTheFileDialogKeepsTheFile() {
        Rig w;
        QTest::mouseClick(w.openButton(), Qt::LeftButton);  // no answer: cancelled
        QCOMPARE(w.prompter.fileQuestions.size(), std::size_t(1));
        QCOMPARE(w.cityBox(), (QStringList{"Paris", "Rome"}));
        QVERIFY(w.recent().empty());
    }

    void aFileThatCannotBeUsedIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "gone.ini" << QByteArray() << "no such file";
        QTest::newRow("folder") << "folder" << QByteArray() << "it is a folder, not a settings file";
        QTest::newRow("device") << "/dev/null" << QByteArray() << "it is a character device, not a settings file";
        QTest::newRow("not text") << "odd.ini" << QByteArray("\xFF\xFE[\0S\0]", 7)
                                  << "it cannot be read as text: it is marked as UTF-16 but holds an odd number of bytes";
    }

    void aFileThatCannotBeUsedIsRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        Rig w;
        const fs::path file = name.startsWith('/') ? fs::path(name.toStdString()) : w.settings.dir() / name.toStdString();
        if (name == "folder") fs::create_directory(file);
        if (!bytes.isEmpty()) std::ofstream(file, std::ios::binary) << bytes.toStdString();

        // A missing file comes from the menu of files opened last: Open... would offer to start it.
        if (name == "gone.ini")
            w.dlg->openSettingsFile(file);
        else
            w.clickOpen(file);
        QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
        QCOMPARE(w.prompter.boxes[0].caption, QString("Open Settings"));
        QCOMPARE(w.prompter.boxes[0].text, QString("The settings file cannot be opened.\n\n%1: %2\n\nThe window keeps %3.")
                                               .arg(shown(file), reason, shown(w.settings.path())));
        QCOMPARE(w.cityBox(), (QStringList{"Paris", "Rome"}));
        QCOMPARE(w.displayList(), (QStringList{"Rome"}));
        QCOMPARE(w.pathLine(), shown(w.settings.path()));
        QCOMPARE(w.dlg->profile().path(), w.settings.path());
        QVERIFY(w.recent().empty());
        // The file in use still takes changes.
        w.addCity("Oslo");
        QVERIFY(w.settings.read().find("Name=Paris,Rome,Oslo") != std::string::npos);
    }

    void aNewNameStartsAnEmptyFileOnceAgreed() {
        Rig w;
        const fs::path fresh = w.settings.dir() / "studio" / "new.ini";
        // Declined: nothing is made, the window keeps its file.
        w.clickOpen(fresh);
        QVERIFY(w.prompter.fileQuestions[0].mayBeNew);
        QCOMPARE(w.prompter.questions.size(), std::size_t(1));
        QCOMPARE(w.prompter.questions[0].caption, QString("Open Settings"));
        QCOMPARE(w.prompter.questions[0].text,
                 QString("There is no settings file %1.\n\nStart a new, empty settings file there? The window then "
                         "shows it, with no cities yet.")
                     .arg(shown(fresh)));
        QVERIFY(!fs::exists(fresh));
        QCOMPARE(w.pathLine(), shown(w.settings.path()));

        // Agreed: made empty, and in use as any file opened.
        w.prompter.answers.push_back(true);
        w.clickOpen(fresh);
        QVERIFY2(w.prompter.boxes.empty(), qPrintable(w.prompter.texts().join('\n')));
        QCOMPARE(test::readFile(fresh), std::string());
        QCOMPARE(w.pathLine(), shown(fresh));
        QVERIFY(w.cityBox().isEmpty());
        QCOMPARE(w.recent(), (std::vector<fs::path>{fresh, w.settings.path()}));
        w.addCity("Lima");
        QVERIFY(test::readFile(fresh).find("Name=Lima") != std::string::npos);
        QCOMPARE(w.settings.read(), kHall);
    }

    void aNewFileThatCannotBeMadeIsSaid() {
        Rig w;
        const fs::path nowhere = w.settings.dir() / "missing" / "new.ini";
        w.prompter.answers.push_back(true);
        w.clickOpen(nowhere);
        QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
        const QString text = w.prompter.boxes[0].text;
        QVERIFY2(text.startsWith("The settings file could not be made.\n\n" + shown(nowhere) + ": "), qPrintable(text));
        QVERIFY(text.endsWith("\n\nThe window keeps " + shown(w.settings.path()) + "."));
        QVERIFY(!fs::exists(nowhere.parent_path()));
        QCOMPARE(w.pathLine(), shown(w.settings.path()));
        QVERIFY(w.recent().empty());
    }

    void aDeviceCommandUnderWayHoldsItsFile() {
        Rig w;
        std::optional<bool> opened;
        // While Send talks to the clock, the operator tries to open the studio's file.
        w.port.script = [&](std::size_t i, std::string_view message) {
            if (i == 1) opened = w.dlg->openSettingsFile(w.studio);
            return test::FakePort::echoAck(message);
        };
        w.dlg->OnSend();
        QCOMPARE(opened, std::optional<bool>(false));
        QVERIFY(w.prompter.texts().contains(
            "Another settings file can be opened once the command under way has ended."));
        QCOMPARE(w.pathLine(), shown(w.settings.path()));
        QCOMPARE(w.cityBox(), (QStringList{"Paris", "Rome"}));
        // Once it has ended, the file opens.
        QVERIFY(w.dlg->openSettingsFile(w.studio));
        QCOMPARE(w.cityBox(), (QStringList{"Sydney", "Tokyo"}));
    }
};

QTEST_MAIN(TestMainDlgOpen)
#include "test_main_dlg_open.moc"
