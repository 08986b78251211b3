#include "main_dlg_layout.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

#include "dialog_units.h"
#include "display_list_view.h"
#include "dst_table_view.h"
#include "load_state_line.h"
#include "preview_panel.h"
#include "profile.h"
#include "settings_path_line.h"

namespace quorlane {

namespace {

QPushButton* iconButton(const QString& iconPath, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(QIcon(iconPath));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setFixedSize(30, 30);
    return button;
}

QComboBox* cityBox(const DialogUnits& du, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // Enter in the text field must not add what was typed as a city.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(du.w(60));
    box->setMaxVisibleItems(12);
    box->setAccessibleName(QStringLiteral("City"));
    return box;
}

// The City group: the city box with Add, Edit and Delete beside it, and the
// DST table below. `tableTop` is where the table starts in the group.
QGroupBox* cityGroup(QDialog& dlg, const DialogUnits& du, MainDlgLayout& made, int& tableTop) {
    MainDlgControls& c = made.controls;
    auto* group = new QGroupBox(QStringLiteral("City"), &dlg);
    made.cityBox = cityBox(du, group);
    c.addCity = iconButton(QStringLiteral(":/icons/add.svg"), QStringLiteral("Add"), group);
    c.editCity = iconButton(QStringLiteral(":/icons/edit.svg"), QStringLiteral("Edit"), group);
    c.deleteCity = iconButton(QStringLiteral(":/icons/delete.svg"), QStringLiteral("Delete"), group);
    made.dstTable = new DstTableView(du, group);

    auto* row = new QHBoxLayout;
    row->addWidget(made.cityBox, 1);
    row->addSpacing(du.w(10));
    row->setSpacing(0);
    row->addWidget(c.addCity);
    row->addWidget(c.editCity);
    row->addWidget(c.deleteCity);
    row->addStretch(0);
    auto* column = new QVBoxLayout(group);
    column->addLayout(row);
    column->addWidget(made.dstTable, 1);
    tableTop = row->sizeHint().height() + qMax(0, column->spacing());
    return group;
}

// The Display group: the list stands level with the DST table, as tall as it.
QGroupBox* displayGroup(QDialog& dlg, const DialogUnits& du, Profile& profile, MainDlgLayout& made, int tableTop) {
    auto* group = new QGroupBox(QStringLiteral("Display"), &dlg);
    made.displayList = new DisplayListView(profile, group);
    made.displayList->setMinimumWidth(du.w(60));
    auto* column = new QVBoxLayout(group);
    column->addSpacing(tableTop);
    column->addWidget(made.displayList);
    column->addStretch(1);
    made.displayList->setFixedHeight(made.dstTable->height());
    return group;
}

QHBoxLayout* commandRow(const DialogUnits& du, const MainDlgControls& c) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : {c.send, c.sync, c.option}) {
        row->addWidget(b);
        row->addSpacing(du.w(20));
    }
    row->addWidget(c.check);
    row->addStretch(1);
    return row;
}

// The order of the original template.
void setTemplateTabOrder(const MainDlgLayout& made) {
    const MainDlgControls& c = made.controls;
    QWidget* order[] = {made.cityBox,  c.addCity,        c.editCity, c.deleteCity, made.dstTable,
                        c.addToDisplay, made.displayList, c.send,     c.sync,       c.option};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace

MainDlgLayout layOutMainDlg(QDialog& dlg, Profile& profile, const Clock& clock) {
    const DialogUnits du(dlg.font());
    MainDlgLayout made;
    MainDlgControls& c = made.controls;

    int tableTop = 0;
    QGroupBox* cities = cityGroup(dlg, du, made, tableTop);
    c.addToDisplay = new QPushButton(QStringLiteral(">>"), &dlg);
    c.addToDisplay->setFixedSize(qMax(du.w(17), 36), qMax(du.h(16), 30));
    c.addToDisplay->setToolTip(QStringLiteral("Show the selected city on the clock"));
    QGroupBox* display = displayGroup(dlg, du, profile, made, tableTop);

    c.send = new QPushButton(QStringLiteral("Send"), &dlg);
    c.sync = new QPushButton(QStringLiteral("Sync"), &dlg);
    c.option = new QPushButton(QStringLiteral("Option"), &dlg);
    c.check = new QPushButton(QStringLiteral("Check"), &dlg);
    c.check->setToolTip(QStringLiteral("Find DST dates that run out within the ten years Send transmits, and cities "
                                       "that differ from their time zone"));
    for (QPushButton* b : {c.send, c.sync, c.option, c.check}) b->setMinimumSize(du.w(46), qMax(du.h(22) - 12, 30));
    c.preview = new PreviewPanel(profile, clock, &dlg);
    c.loadState = new LoadStateLine(profile, clock, &dlg);
    c.settingsLine = new SettingsPathLine(&dlg);
    c.settingsLine->setPath(QString::fromStdString(profile.path().string()));

    // Enter presses no button: no default button, and no button becomes one
    // when it has the focus.
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* lists = new QHBoxLayout;
    lists->addWidget(cities, 175);
    lists->addWidget(c.addToDisplay, 0, Qt::AlignVCenter);
    lists->addWidget(display, 86);

    // The lists keep their height (the DST table and the Display list have a
    // fixed one); the wall of clocks takes what the window grows by.
    auto* top = new QVBoxLayout(&dlg);
    top->addLayout(lists, 0);
    top->addWidget(c.preview, 1);
    top->addWidget(c.loadState);
    top->addSpacing(du.h(6));
    top->addLayout(commandRow(du, c));
    top->addSpacing(du.h(4));
    top->addWidget(c.settingsLine);
    top->setSizeConstraint(QLayout::SetMinimumSize);

    setTemplateTabOrder(made);
    return made;
}

void addEncodingControls(MainDlgControls& controls) {
    controls.encodingLabel = controls.settingsLine->addLabel();
    controls.encodingLabel->setAccessibleName(QStringLiteral("Encoding"));
    auto* button = new QToolButton(controls.settingsLine);
    button->setText(QStringLiteral("Encoding..."));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    controls.settingsLine->layout()->addWidget(button);
    controls.encodingButton = button;
}

}  // namespace quorlane
