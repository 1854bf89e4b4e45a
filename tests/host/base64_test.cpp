#include "bridge/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::base64 {
namespace {

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  // RFC 4648, section 10, and every tail length: no padding, two and one "=".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // Bytes that reach the last digits of the alphabet, and a NUL inside.
      {std::string("\xFB\xFF\xBF\x00\x3E", 5), "+/+/AD4="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(encode(bytes), text) << text;
    EXPECT_EQ(decode(text), bytes) << text;
  }
}

TEST(Base64, DecodeRefusesWhatEncodeNeverWrites) {
  for (const char* text : {"Zg=", "Zm9", "Z===", "=Zg=", "Zg==Zg==", "Zm9v\n", "Zm 9", "Zh==", "Zm9=", "Zm-_"}) {
    EXPECT_EQ(decode(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace velto::base64
