#include "main_dlg_layout.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QLineEdit>
#include <initializer_list>

#include "accessible_names.h"
#include "dialog_units.h"
#include "display_list_view.h"
#include "dst_table_view.h"
#include "load_state_line.h"
#include "menu_tool_button.h"
#include "preview_panel.h"
#include "profile.h"
#include "settings_path_line.h"
#include "wall_view.h"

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

// A name longer than the city box's field shows whole in its tooltip.
class WholeNameTip final : public QObject {
public:
    explicit WholeNameTip(QComboBox* box) : QObject(box), m_box(box) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            const QString name = m_box->currentText();
            const bool cut = m_box->fontMetrics().horizontalAdvance(name) > m_box->lineEdit()->width();
            m_box->setToolTip(cut ? name : QString());
        }
        return false;
    }

private:
    QComboBox* m_box;
};

QComboBox* cityBox(const DialogUnits& du, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // Enter in the text field must not add what was typed as a city.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(du.w(60));
    // A very long name is cut in the box, never widening the window; its
    // list shows the names at the width the screen allows.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    box->setMaxVisibleItems(12);
    box->setAccessibleName(QStringLiteral("City"));
    box->lineEdit()->setAccessibleName(QStringLiteral("City name"));
    box->installEventFilter(new WholeNameTip(box));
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
    column->addWidget(made.displayList, 1);
    // As tall as the DST table: ten rows where there is room, fewer (and
    // scrolled) on a small screen.
    made.displayList->setMinimumHeight(made.dstTable->minimumHeight());
    made.displayList->setMaximumHeight(made.dstTable->maximumHeight());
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

void chainTabOrder(std::initializer_list<QWidget*> order) {
    for (auto it = order.begin(); it + 1 < order.end(); ++it) QWidget::setTabOrder(*it, *(it + 1));
}

// The order of the original template.
void setTemplateTabOrder(const MainDlgLayout& made) {
    const MainDlgControls& c = made.controls;
    chainTabOrder({made.cityBox, c.addCity, c.editCity, c.deleteCity, made.dstTable, c.addToDisplay, made.displayList,
                   c.send, c.sync, c.option});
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
    c.addToDisplay->setAccessibleName(QStringLiteral("Add to Display"));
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
    auto* button = new MenuToolButton(controls.settingsLine);
    button->setText(QStringLiteral("Encoding..."));
    button->setAccessibleName(QStringLiteral("Encoding of the settings file"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    controls.settingsLine->addWidget(button);
    controls.encodingButton = button;
}

void addOpenButton(MainDlgControls& controls) {
    auto* button = new MenuToolButton(controls.settingsLine);
    button->setText(QStringLiteral("Open..."));
    button->setToolTip(QStringLiteral("Open another clock's settings file; the arrow offers the files opened last"));
    button->setAccessibleName(QStringLiteral("Open settings file"));
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setAutoRaise(true);
    controls.settingsLine->addWidget(button);
    controls.openButton = button;
}

void setLastTabOrder(const MainDlgControls& c) {
    // After the commands, the rest as it reads: the wall, History..., then
    // the settings line's buttons.
    chainTabOrder({c.option, c.check, c.preview->wall(), c.loadState->historyButton(), c.encodingButton, c.openButton});
}

}  // namespace quorlane
