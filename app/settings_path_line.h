#pragma once
// The line at the bottom of the main window that names the settings file in
// use. Further facts about the file (such as its encoding) go in labels added
// after the path.

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quorlane {

class SettingsPathLine : public QWidget {
public:
    explicit SettingsPathLine(QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const { return m_path; }

    // A label after the path (and after the labels added before it).
    QLabel* addLabel(const QString& text = {});
    // A control after those added before it.
    void addWidget(QWidget* widget);

private:
    QHBoxLayout* m_layout = nullptr;
    QLabel* m_labelPath = nullptr;
    QString m_path;
};

}  // namespace quorlane
