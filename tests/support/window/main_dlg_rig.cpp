/*
 * Builds the main window for a test over one settings file, a pinned clock, a recording prompter,
 * a fake port and a virtual waiter, then reads and drives its city box, Display list and DST table
 * directly. The dialog is built last because it holds references to the members before it.
 */
#include "main_dlg_rig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "city_dlg.h"

namespace quorlane::test {

namespace {

// A given location wins. Otherwise the temporary file is written only when content is given, so
// with none the profile opens a missing file.
std::filesystem::path fileOf(const MainDlgOptions& options, const TempSettings& settings) {
    if (options.location) return options.location->path;
    if (options.content) settings.write(*options.content);
    return settings.path();
}

}  // namespace

// Members start in header order, and settings comes before profile there, so fileOf can already
// write into the temporary folder.
MainDlgRig::MainDlgRig(MainDlgOptions options)
    : profile(fileOf(options, settings), std::move(options.writer)),
      clock(options.now, options.utcOffset) {
    if (options.location) options.location->prepare(profile);
    prompter.showDialogs = options.showDialogs;
    // With no device in the options, opening the port fails.
    port.failOpen = !options.device;
    dlg = std::make_unique<CMainDlg>(profile, clock, prompter, port, waiter);
    // Files opened are listed beside the test's own, not in the shared state folder.
    dlg->useRecentFiles(settings.dir() / "recent");
}

MainDlgRig::~MainDlgRig() = default;

std::string MainDlgRig::get(const std::string& section, const std::string& key) const {
    return profile.GetProfileString(section, key, "?");
}

QStringList MainDlgRig::cityBox() const {
    QStringList items;
    for (int i = 0; i < dlg->m_comboCity->count(); ++i) items << dlg->m_comboCity->itemText(i);
    return items;
}

QString MainDlgRig::selectedCity() const {
    const int i = dlg->m_comboCity->currentIndex();
    return i < 0 ? QString() : dlg->m_comboCity->itemText(i);
}

QString MainDlgRig::cityText() const { return dlg->m_comboCity->currentText(); }

void MainDlgRig::selectCity(const QString& name) {
    // A missing name gives index -1, which leaves the box with no current item.
    dlg->m_comboCity->setCurrentIndex(dlg->m_comboCity->findText(name));
}

QStringList MainDlgRig::displayList() const {
    QStringList items;
    for (int i = 0; i < dlg->m_listDisplay->count(); ++i) items << dlg->m_listDisplay->item(i)->text();
    return items;
}

int MainDlgRig::selectedDisplayRow() const {
    const auto selected = dlg->m_listDisplay->selectedItems();
    return selected.isEmpty() ? -1 : dlg->m_listDisplay->row(selected.first());
}

QTreeWidgetItem* MainDlgRig::dstRow(const QString& text) const {
    const auto rows = dlg->m_listDst->findItems(text, Qt::MatchExactly, 0);
    return rows.isEmpty() ? nullptr : rows.first();
}

void MainDlgRig::addCity(const QString& name) {
    // The step is queued first so that the editor OnAddCity opens through the prompter takes it.
    prompter.steps.push_back(typeName(name));
    dlg->OnAddCity();
}

RecordingPrompter::Step typeName(const QString& name) {
    return [name](QDialog& dialog) {
        auto* d = qobject_cast<CCityDlg*>(&dialog);
        // Any other dialog gets false and is cancelled.
        if (!d) return false;
        d->nameEdit()->setText(name);
        return true;
    };
}

}  // namespace quorlane::test
