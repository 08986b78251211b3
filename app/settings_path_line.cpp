#include "settings_path_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace quorlane {

namespace {

// Shows as much of a path as fits, eliding the middle, so a long path never
// widens the window; the whole path is in its tooltip.
class ElidedPathLabel final : public QLabel {
public:
    explicit ElidedPathLabel(QWidget* parent) : QLabel(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    void setFullText(const QString& text) {
        m_full = text;
        setToolTip(text);
        // The whole path, however little of it is shown.
        setAccessibleName(QStringLiteral("Settings file: %1").arg(text));
        fit();
    }
    QSize sizeHint() const override { return {fontMetrics().averageCharWidth() * 20, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(0, width()))); }
    QString m_full;
};

}  // namespace

SettingsPathLine::SettingsPathLine(QWidget* parent) : QWidget(parent) {
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Settings:"), this);
    auto* path = new ElidedPathLabel(this);
    caption->setBuddy(path);
    m_labelPath = path;
    m_layout->addWidget(caption);
    m_layout->addWidget(path, 1);
}

void SettingsPathLine::setPath(const QString& path) {
    m_path = path;
    static_cast<ElidedPathLabel*>(m_labelPath)->setFullText(path);
}

QLabel* SettingsPathLine::addLabel(const QString& text) {
    auto* label = new QLabel(text, this);
    m_layout->addWidget(label);
    return label;
}

void SettingsPathLine::addWidget(QWidget* widget) { m_layout->addWidget(widget); }

}  // namespace quorlane
