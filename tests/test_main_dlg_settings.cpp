// The main window and its settings file: the line naming the file in use, the
// per-user file made by the first change only, the start-up report of a file
// that cannot serve, the window's own arguments.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "main_dlg_rig.h"
#include "settings_location.h"
#include "settings_path_line.h"
#include "window_args.h"

using namespace quorlane;
using test::MainDlgRig;
namespace fs = std::filesystem;

namespace {

// The window over the settings file a location names, written through its writer.
test::MainDlgOptions over(SettingsLocation where) { return {.location = std::move(where)}; }

// The hint closes both the start-up report and the save-failure text below.
const QString kHint = QString::fromLatin1(kWindowSettingsFileHint);

// This builds the expected start-up box. The problem text goes in the middle and the hint goes on
// its own line at the end, so each case passes only its path and reason.
QString startupReport(const std::string& problem) {
    return QStringLiteral("Quorlane: The settings file cannot be used.\n\n%1\n\nThe window shows the defaults, and no change "
                          "can be saved to this file.\n%2")
        .arg(QString::fromStdString(problem), kHint);
}

}  // namespace

class TestMainDlgSettings : public QObject {
    Q_OBJECT
private slots:
    void pathLineNamesTheFileAndNeverWidensTheWindow() {
        test::TempSettings dir("[City]\nName=Paris\n");
        MainDlgRig shortPath(over({dir.path(), SettingsLocation::Source::Named}));
        shortPath.dlg->show();
        // The window is waited on until it is shown, so its width below is the laid-out one.
        QVERIFY(QTest::qWaitForWindowExposed(shortPath.dlg.get()));
        QCOMPARE(shortPath.dlg->windowTitle(), QString("Quorlane V1.5"));
        QCOMPARE(shortPath.controls().settingsLine->path(), QString::fromStdString(dir.path().string()));

        // A 300-character folder name makes a path far wider than the window. The file does not
        // need to exist for the path line to show it.
        const fs::path deep = dir.dir() / std::string(300, 'd') / "Setting.ini";
        MainDlgRig longPath(over({deep, SettingsLocation::Source::Named}));
        longPath.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(longPath.dlg.get()));
        // Equal widths show that the long path neither grew the window nor forced a minimum size
        // on it.
        QCOMPARE(longPath.dlg->width(), shortPath.dlg->width());
        QCOMPARE(longPath.controls().settingsLine->path(), QString::fromStdString(deep.string()));
        // The shown text is the path shortened in its middle; the tooltip holds all of it.
        const auto labels = longPath.controls().settingsLine->findChildren<QLabel*>();
        // The shown label is found through its tooltip, which must hold the full path.
        const auto shown = std::find_if(labels.begin(), labels.end(),
                                        [&](QLabel* l) { return l->toolTip() == longPath.controls().settingsLine->path(); });
        QVERIFY(shown != labels.end());
        // U+2026 is the horizontal ellipsis that stands in for the cut middle of the path.
        QVERIFY((*shown)->text().contains(QChar(0x2026)));
        QVERIFY((*shown)->text().endsWith("Setting.ini"));

        // More facts about the file can stand beside the path.
        QLabel* extra = longPath.controls().settingsLine->addLabel("UTF-8");
        QCOMPARE(extra->text(), QString("UTF-8"));
        QCOMPARE(extra->parentWidget(), longPath.controls().settingsLine);
    }

    void perUserFileIsMadeByTheFirstChangeOnly() {
        test::TempSettings dir;
        const QByteArray config = QByteArray::fromStdString((dir.dir() / "config").string());
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        // Pointing XDG_CONFIG_HOME at the temporary folder puts the per-user file under it. The
        // variable is set back at once, right after the choice is made.
        qputenv("XDG_CONFIG_HOME", config);
        // No file is named, so the choice goes through the candidate list. Here it settles on the
        // per-user path, as the comparison below confirms.
        const SettingsLocation location = chooseSettingsFile(std::nullopt, {dir.dir() / "bin", perUserSettingsFile()});
        qputenv("XDG_CONFIG_HOME", old);
        const fs::path file = dir.dir() / "config" / "quorlane" / "Setting.ini";
        QCOMPARE(location.path, file);

        MainDlgRig window(over(location));
        // A per-user file that does not exist yet is not reported as a problem, so no box appears.
        window.dlg->reportSettingsProblem(settingsFileProblem(location));
        QVERIFY(window.prompter.boxes.empty());
        QCOMPARE(window.controls().settingsLine->path(), QString::fromStdString(file.string()));
        QVERIFY(!fs::exists(dir.dir() / "config"));  // starting wrote nothing

        window.addCity("Paris");
        // If a box did appear, its captions and texts are printed with the failure.
        QVERIFY2(window.prompter.boxes.empty(), qPrintable(window.prompter.captionsAndTexts().join("\n")));
        QVERIFY(fs::is_regular_file(file));
        // Reading the profile back confirms the first change created the file with that change in
        // it.
        QCOMPARE(window.profile.GetProfileString("City", "Name"), std::string("Paris"));
    }

    void unreadableFileIsReportedAtStartUpAndKept() {
        test::TempSettings dir;
        fs::create_directory(dir.path());  // a folder where the file should be
        const SettingsLocation location{dir.path(), SettingsLocation::Source::BesideProgram};
        MainDlgRig window(over(location));
        window.dlg->reportSettingsProblem(settingsFileProblem(location));
        // The reason names the folder found in the file's place. The report comes as a warning
        // box.
        QCOMPARE(window.prompter.captionsAndTexts(), QStringList{startupReport(dir.path().string() + ": it is a folder, not a settings file")});
        QCOMPARE(window.prompter.boxes[0].icon, Prompter::Icon::Warning);

        window.addCity("Paris");
        // Each later save fails and shows its own box, and the folder is left as it was.
        QCOMPARE(window.prompter.boxes.size(), size_t(2));
        QVERIFY(window.prompter.boxes[1].text.startsWith("The settings could not be saved."));
        QVERIFY(fs::is_directory(dir.path()));
    }

    void namedFileInAMissingFolderSaysSoAndHowToNameAnother() {
        test::TempSettings dir;
        const fs::path file = dir.dir() / "missing" / "Setting.ini";
        const SettingsLocation location{file, SettingsLocation::Source::Named};
        MainDlgRig window(over(location));
        window.dlg->reportSettingsProblem(settingsFileProblem(location));
        QCOMPARE(window.prompter.captionsAndTexts(),
                 QStringList{startupReport(file.string() + ": the folder " + (dir.dir() / "missing").string() + " does not exist")});

        window.addCity("Paris");
        QCOMPARE(window.prompter.boxes.size(), size_t(2));
        // The save failure repeats the same missing-folder reason and the hint, but without the
        // start-up wording.
        QCOMPARE(window.prompter.boxes[1].text, "The settings could not be saved.\n\n" + QString::fromStdString(file.string()) +
                                                    ": the folder " + QString::fromStdString((dir.dir() / "missing").string()) +
                                                    " does not exist\n" + kHint);
        // Saving does not create the missing folder.
        QVERIFY(!fs::exists(dir.dir() / "missing"));
    }

    void windowArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("settings");  // empty: none named
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << QStringList{} << "" << false << "";
        QTest::newRow("settings") << QStringList{"--settings", "/tmp/a b.ini"} << "/tmp/a b.ini" << false << "";
        QTest::newRow("help") << QStringList{"-h"} << "" << true << "";
        // `--help` does not cancel `--settings`, so both are kept.
        QTest::newRow("help and settings") << QStringList{"--settings", "x.ini", "--help"} << "x.ini" << true << "";
        QTest::newRow("settings without file") << QStringList{"--settings"} << "" << false << "--settings needs a FILE";
        QTest::newRow("unknown") << QStringList{"--bogus"} << "" << false << "unknown argument '--bogus'";
        // A bare word is not taken as a settings file; only `--settings` names one.
        QTest::newRow("stray word") << QStringList{"Setting.ini"} << "" << false << "unknown argument 'Setting.ini'";
    }
    void windowArguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, settings);
        QFETCH(bool, help);
        QFETCH(QString, error);
        const WindowArgs parsed = parseWindowArgs(args);
        // A missing `settings` is compared as an empty string, matching the data column's
        // convention.
        QCOMPARE(parsed.settings ? QString::fromStdString(parsed.settings->string()) : QString(), settings);
        QCOMPARE(parsed.help, help);
        QCOMPARE(QString::fromStdString(parsed.error), error);
    }

    void helpEndsWithTheFileInUse() {
        // The path comes from a per-user location that does not exist here, so help marks it as
        // not created yet.
        const std::string help = windowHelp({"/home/op/.config/quorlane/Setting.ini", SettingsLocation::Source::PerUser});
        // `rfind` from position 0 succeeds only when the usage line opens the text.
        QVERIFY(help.rfind("Usage: quorlane [--settings FILE] [--codepage N]\n", 0) == 0);
        QVERIFY(help.size() > 60);
        const std::string tail = "Settings file in use: /home/op/.config/quorlane/Setting.ini (not created yet)\n";
        // The tail is compared at the very end, so the line naming the file in use must come last.
        QCOMPARE(help.substr(help.size() - tail.size()), tail);
    }
};

// QTEST_MAIN supplies the main function that creates the Qt application and runs every private
// slot as a test.
QTEST_MAIN(TestMainDlgSettings)
#include "test_main_dlg_settings.moc"
