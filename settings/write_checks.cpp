/*
 * Checks a section, key and value before a settings write and returns the first reason to refuse
 * them, or nothing. The checks run in a fixed order, so the reason given depends on which rule is
 * tested first.
 */
#include "write_checks.h"

#include "text_codec.h"

namespace quorlane {

std::optional<std::string> refusal(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasBreak = [](std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; };
    const auto hasEdgeBlank = [](std::string_view text) {
        return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t');
    };
    // Emptiness is tested first because key.front() below needs a non-empty key.
    if (section.empty()) return "the section name is empty";
    if (key.empty()) return "the key name is empty";
    if (hasBreak(section) || hasBreak(key) || hasBreak(value))
        return "a section name, key name or value cannot contain a line break";
    // A "]" would end the section header early when the file is read back.
    if (section.find(']') != std::string_view::npos) return "a section name cannot contain \"]\"";
    // The rest would be read back as another key, a comment or a section.
    if (key.find('=') != std::string_view::npos) return "a key name cannot contain \"=\"";
    // A leading ";" would read back as a comment, and a leading "[" as a section header.
    if (key.front() == ';' || key.front() == '[') return "a key name cannot begin with \";\" or \"[\"";
    // Only spaces and tabs count as blanks; the value may keep them.
    if (hasEdgeBlank(section) || hasEdgeBlank(key)) return "a section or key name cannot begin or end with a blank";
    // Tested last, so invalid text that also holds a line break is refused for the line break.
    if (!isValidUtf8(section) || !isValidUtf8(key) || !isValidUtf8(value)) return "the text is not valid UTF-8";
    return std::nullopt;
}

}  // namespace quorlane
