// cities: every city in the order it was added.

#include <ostream>

#include "city_list.h"
#include "cli.h"
#include "cli_command.h"
#include "profile.h"

namespace quorlane {
namespace {

int listCities(ClockContext& context, const Arguments&) {
    // Names come from cityNames, so the order is the one in which cities were stored; each city's
    // Attr and Rule are read again per name and printed as stored, tab-separated.
    for (const std::string& name : cityNames(context.profile)) {
        const StoredCity city = readCity(context.profile, name);
        context.env.out << name << '\t' << city.attr << '\t' << city.rule << '\n';
    }
    return kExitOk;
}

}  // namespace

Command citiesCommand() {
    return {.name = "cities",
            .arguments = {},
            .description = "  Lists every city in the order it was added: name, Attr, Rule (tab-separated).\n",
            .handler = listCities};
}

}  // namespace quorlane
