#pragma once
// The code page numbers Windows gives Unicode text.

namespace quorlane {

inline constexpr int kUtf8CodePage = 65001;
// The numbers Windows gives UTF-16 text (little- and big-endian).
inline constexpr int kUtf16LeCodePage = 1200;
inline constexpr int kUtf16BeCodePage = 1201;

}  // namespace quorlane
