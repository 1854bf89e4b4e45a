#include "bridge/base64.h"

#include <array>
#include <cstdint>

namespace velto::base64 {

std::string encode(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t whole = bytes.size() / 3 * 3;
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  for (size_t i = 0; i < whole; i += 3) {
    const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    o[0] = kDigits[group >> 18];
    o[1] = kDigits[(group >> 12) & 0x3F];
    o[2] = kDigits[(group >> 6) & 0x3F];
    o[3] = kDigits[group & 0x3F];
    o += 4;
  }
  // The last one or two bytes make two or three digits; the padding is already there.
  if (const size_t left = bytes.size() - whole) {
    const uint32_t group = (uint32_t{in[whole]} << 16) | (left == 2 ? uint32_t{in[whole + 1]} << 8 : 0);
    o[0] = kDigits[group >> 18];
    o[1] = kDigits[(group >> 12) & 0x3F];
    if (left == 2) o[2] = kDigits[(group >> 6) & 0x3F];
  }
  return out;
}

std::optional<std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // 0..63 for a digit, 64 for anything else.
  static constexpr auto kValues = [] {
    std::array<uint8_t, 256> values{};
    values.fill(64);
    constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < digits.size(); ++i) values[static_cast<unsigned char>(digits[i])] = static_cast<uint8_t>(i);
    return values;
  }();
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t digits = text.size() - padding;
  uint32_t group = 0;
  for (size_t i = 0; i < digits; ++i) {
    const uint8_t value = kValues[in[i]];
    if (value == 64) return std::nullopt;
    group = (group << 6) | value;
    if (i % 4 == 3) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>((group >> 8) & 0xFF);
      out += static_cast<char>(group & 0xFF);
      group = 0;
    }
  }
  // Two digits carry one byte and three carry two; the bits left over must be zero, or
  // two texts would decode to the same bytes.
  if (padding == 2) {
    if (group & 0x0F) return std::nullopt;
    out += static_cast<char>(group >> 4);
  } else if (padding == 1) {
    if (group & 0x03) return std::nullopt;
    out += static_cast<char>(group >> 10);
    out += static_cast<char>((group >> 2) & 0xFF);
  }
  return out;
}

}  // namespace velto::base64
