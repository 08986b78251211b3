#pragma once
// A searchable list of the system's time zones: typing filters the list
// ("paris", "new york" or "Europe/Paris"); OK or a double-click takes the
// selected zone.

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace quorlane {

class ZonePickerDlg : public QDialog {
    Q_OBJECT
public:
    // `ids` defaults to every zone the system knows.
    explicit ZonePickerDlg(QWidget* parent = nullptr, std::vector<std::string> ids = availableIds());

    // Selects `zoneId` when it is listed (the city's current zone).
    void selectZone(const QString& zoneId);
    // The chosen zone, or empty.
    QString selectedZone() const;

    QLineEdit* filterEdit() const { return m_filter; }
    QListWidget* zoneList() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static std::vector<std::string> availableIds();
    void refill();
    void updateOk();

    std::vector<std::string> m_ids;
    QLineEdit* m_filter = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace quorlane
