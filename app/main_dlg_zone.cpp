// Check: the cities taken from a time zone against their zones, with the
// zone's dates taken on request.

#include <algorithm>

#include "city_list.h"
#include "clock.h"
#include "main_dlg.h"
#include "profile.h"
#include "prompter.h"
#include "zone_check.h"
#include "zone_check_dlg.h"

namespace quorlane {

void CMainDlg::OnCheck() {
    const std::vector<ZoneCityCheck> checks = checkZoneCities(m_profile, m_clock.localYear());
    const bool differs = std::any_of(checks.begin(), checks.end(), [](const ZoneCityCheck& c) { return c.differs(); });
    if (!differs) {
        m_prompter.message(this, QStringLiteral("Check"), zoneCheckSummary(checks), Prompter::Icon::Information);
        return;
    }
    ZoneCheckDlg dlg(checks, this);
    if (!m_prompter.runDialog(dlg)) return;
    Profile::Change change(m_profile);
    if (!checkWrite(change.result())) return;
    for (const ZoneCityCheck& c : checks) {
        if (c.differs() && c.zone.ok() && !checkWrite(takeZoneDates(m_profile, c))) break;
    }
    ShowDstTable();
}

}  // namespace quorlane
