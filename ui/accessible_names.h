#pragma once
// What a screen reader is told about the window's controls. A combo box is
// named by the name given to it (the list it is: "Start month"), its current
// item being its value; the toolkit's own rule on Linux names it by that
// item instead, so "Jan" would be all a listener hears of the month list.

class QString;

namespace quorlane {

// Installs the rule above for every combo box made from now on; a second
// call does nothing. Windows with combo boxes call it before making them.
void useOwnAccessibleNames();

// `name` shortened to about `maxChars` characters by leaving out its middle,
// for a city name or a path inside a sentence, where a very long one would
// widen the window past the screen; the whole goes in the tooltip.
QString shortenedName(const QString& name, int maxChars = 48);

}  // namespace quorlane
