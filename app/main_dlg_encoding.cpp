// What the settings file's text is read as, shown beside its path, and the
// operator's choice of code page for a file that is not UTF-8 (or holds only
// ASCII so far), stored in the file as [File] CodePage, where the Windows
// program does not look.

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "device_settings.h"
#include "main_dlg.h"
#include "profile.h"
#include "text_codec.h"

namespace quorlane {

namespace {

constexpr int kDetect = 0;

}  // namespace

void CMainDlg::setUpEncoding() {
    addEncodingControls(m_controls);
    auto* menu = new QMenu(m_controls.encodingButton);
    auto* group = new QActionGroup(menu);
    const auto add = [&](int page, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setData(page);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, page] { OnEncoding(page); });
    };
    add(kDetect, QStringLiteral("Detect from the city names"));
    menu->addSeparator();
    for (int page : TextCodec::supportedCodePages()) {
        if (page != kUtf8CodePage) add(page, QString::fromStdString(TextCodec::describe(page)));
    }
    m_controls.encodingButton->setMenu(menu);
    showEncoding();
}

void CMainDlg::showEncoding() {
    QLabel* label = m_controls.encodingLabel;
    QToolButton* button = m_controls.encodingButton;
    if (!label) return;
    const FileEncoding encoding = m_profile->encoding();
    const QString described = QString::fromStdString(encoding.describe());
    label->setText(QStringLiteral("(%1)").arg(described));
    // What the label is and what it says, for a screen reader.
    label->setAccessibleName(QStringLiteral("Encoding: %1").arg(described));
    const int stored = readStoredCodePage(*m_profile);
    const int chosen = stored != kUtf8CodePage && TextCodec::forCodePage(stored) ? stored : kDetect;
    for (QAction* action : button->menu()->actions()) {
        if (action->isCheckable()) action->setChecked(action->data().toInt() == chosen);
    }
    // A code page named for this run wins over the file; a file holding UTF-8
    // text is read as UTF-8 whatever is chosen, unless its names may be in a
    // code page after all.
    const bool named = m_profile->namedCodePage() != 0;
    const bool doubt = !encoding.sure();
    button->setEnabled(!named && (!encoding.utf8Text || doubt));
    button->setToolTip(named ? QStringLiteral("The code page was named with --codepage for this run.")
                       : doubt ? QStringLiteral("The names do not tell the code page for sure (%1): choose the one "
                                                "the file was written in; it is kept in the file as [File] CodePage")
                                     .arg(QString::fromStdString(encoding.likely()))
                       : encoding.utf8Text
                           ? QStringLiteral("The settings file holds UTF-8 text, so it is read and written as UTF-8.")
                           : QStringLiteral("The Windows code page the settings file is read and written in, kept "
                                            "in the file as [File] CodePage"));
}

void CMainDlg::OnEncoding(int codePage) {
    if (!checkWrite(writeStoredCodePage(*m_profile, codePage))) {
        showEncoding();
        return;
    }
    // The names are read again in the code page now chosen (or detected afresh).
    m_profile->reread(Profile::Reread::Afresh);
    reloadFromFile();
    showEncoding();
}

}  // namespace quorlane
