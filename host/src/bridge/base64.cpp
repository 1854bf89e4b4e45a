#include "bridge/base64.h"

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

}  // namespace velto::base64
