/*
 * Puts `prefix` before every piece that starts a line, passes pieces as soon as they are written,
 * and ends a line left open when the stream ends.
 */
#include "prefix_stream.h"

namespace quorlane {

PrefixStream::PrefixStream(std::ostream& target, std::string prefix)
    : LineStream(target, {[prefix = std::move(prefix)](std::string_view text, bool lineStart) {
                              return lineStart ? prefix + std::string(text) : std::string(text);
                          },
                          OpenLine::AtOnce, true}) {}

}  // namespace quorlane
