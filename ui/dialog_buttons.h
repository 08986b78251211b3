#pragma once
// The "OK" (default) and "Cancel" buttons every dialog ends with, wired to
// accept and reject, in English whatever the host's language.

class QDialog;
class QDialogButtonBox;

namespace quorlane {

QDialogButtonBox* okCancelButtons(QDialog* dialog);

}  // namespace quorlane
