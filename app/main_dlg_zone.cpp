// Check: every city's DST dates over the ten years Send transmits, and the
// cities taken from a time zone against their zones, with what can be taken
// written on request.

#include <algorithm>

#include "city_check.h"
#include "clock.h"
#include "main_dlg.h"
#include "preview_panel.h"
#include "profile.h"
#include "prompter.h"
#include "zone_check_dlg.h"

namespace quorlane {

void CMainDlg::OnCheck() {
    const int startYear = m_clock.localYear();
    const std::vector<CityCheck> checks = checkCities(m_profile, startYear);
    const bool attention = std::any_of(checks.begin(), checks.end(), [](const CityCheck& c) { return c.needsAttention(); });
    if (!attention) {
        m_prompter.message(this, QStringLiteral("Check"), checkSummary(checks, startYear), Prompter::Icon::Information);
        return;
    }
    ZoneCheckDlg dlg(checks, startYear, this);
    if (!m_prompter.runDialog(dlg)) return;
    FileChange change(*this);
    if (!change) return;
    for (const CityCheck& c : checks) {
        if (c.canTake() && !checkWrite(takeCityCheck(m_profile, c))) break;
    }
    change.commit();  // the table and the preview show what was stored
    ShowDstTable();
    m_controls.preview->refresh();
}

}  // namespace quorlane
