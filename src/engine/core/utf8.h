#pragma once

#include <string>
#include <string_view>

namespace engine {

/// Checks and mends UTF-8 text that comes from outside the game (the store, files, the command
/// line) before it reaches the log, the interface or a results file.
class Utf8 {
  public:
    /// True when the text is well-formed UTF-8 (no stray, overlong or surrogate sequences).
    static bool IsValid(std::string_view text);
    /// The text with every byte that is not part of a well-formed sequence replaced by U+FFFD;
    /// valid text comes back unchanged.
    static std::string Valid(std::string_view text);
    /// True when the text holds a control character (C0, DEL or C1), tabs and line ends included.
    static bool HasControlCharacter(std::string_view text);
    /// The text in double quotes, safe for one line of a log or an error message: control
    /// characters (line ends, escape sequences, C1) are written as \n, \t, \r or \xNN, bytes of no
    /// well-formed sequence as \xNN, and a quote or backslash is escaped.
    static std::string Quoted(std::string_view text);
};

}  // namespace engine
