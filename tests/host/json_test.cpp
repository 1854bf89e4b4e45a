/*
 * Checks the JSON parser and serializer together: each case parses text into a Value and compares
 * its compact dump. Invalid text must give no value, and the optional error out-parameter carries
 * the reason, which for nesting 1000 deep must mention depth. Dump must escape control and
 * line-separator characters and turn bytes that are not UTF-8 into replacement characters so the
 * result parses again. The find_ lookups match members only when the kind is right.
 */
#include "bridge/json.h"

#include <gtest/gtest.h>

namespace velto::json {
namespace {

// Numbers come back in shortest form (-3e2 dumps as -300), and all whitespace between tokens is
// dropped.
TEST(JsonParse, ReadsValidTextAndWritesItCompactly) {
  const std::pair<const char*, const char*> cases[] = {
      {R"( {"a" : [1, 2.5, -3e2, true, false, null], "b": "x"} )", R"({"a":[1,2.5,-300,true,false,null],"b":"x"})"},
      {R"("\u00e9\ud83d\ude00\/\t")", "\"\xC3\xA9\xF0\x9F\x98\x80/\\t\""},
      {R"([[],{},""])", R"([[],{},""])"},
      {"0", "0"},
      {"-0.125", "-0.125"},
      {"1700000000000", "1700000000000"},
      // A lone surrogate has no UTF-8 form and becomes U+FFFD, as in the page's encoder.
      {R"("\ud800x")", "\"\xEF\xBF\xBDx\""},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    const std::optional<Value> value = parse(text, &error);
    ASSERT_TRUE(value.has_value()) << text << ": " << error;
    EXPECT_EQ(value->dump(), expected) << text;
  }
}

TEST(JsonParse, RefusesWhatIsNotJson) {
  // The brackets are never closed, yet the error must be the nesting one, so depth is refused
  // before the end of input is reached.
  const std::string deep(1000, '[');
  const char* cases[] = {
      "",      " ",        "{",        "[1,]",  R"({"a" 1})", R"({a:1})", "01",       "1.",          "-",
      ".5",    "1e",       "+1",       "tru",   "nul",        R"("\x")",  "\"a\nb\"", R"("\u12G4")", "\"unterminated",
      "[1] x", "\"\xFF\"", "\"\xC3\"", "[1 2]",
  };
  // Each text either breaks the grammar (leading zero, bare dot, trailing comma, text after the
  // value) or holds invalid UTF-8 inside a string.
  for (const char* text : cases) EXPECT_FALSE(parse(text).has_value()) << text;
  std::string error;
  EXPECT_FALSE(parse(deep, &error).has_value());
  EXPECT_NE(error.find("deep"), std::string::npos) << error;
}

TEST(JsonDump, EscapesHostileTextSoItReadsBackTheSame) {
  const std::string hostile = "\"}); alert(1); ({\"\\ </script>\n\r\t\b\f\x01\x1F \xE2\x80\xA8\xE2\x80\xA9 caf\xC3\xA9";
  const std::string text = Value(hostile).dump();
  // No raw control character or line separator survives; the JSON means the same text.
  for (char c : text) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << text;
  EXPECT_EQ(text.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_NE(text.find("\\u2028"), std::string::npos);
  EXPECT_NE(text.find("\\u0001"), std::string::npos);
  const std::optional<Value> back = parse(text);
  ASSERT_TRUE(back.has_value()) << text;
  EXPECT_EQ(back->as_string(), hostile);
}

TEST(JsonDump, WritesBytesThatAreNotUtf8AsReplacementCharacters) {
  // A file name may hold any bytes; the answer must still be valid JSON.
  const std::string text = Value(std::string("a\xFF"
                                             "b\xC3"))
                               .dump();
  // Both bad bytes, the lone \xFF and the truncated \xC3 lead byte, become the three-byte U+FFFD
  // sequence.
  EXPECT_EQ(text,
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"");
  EXPECT_TRUE(parse(text).has_value());
}

TEST(JsonValue, FindsMembersByKindOnly) {
  const Value value = *parse(R"({"path":"/a","multiple":true,"count":2})");
  ASSERT_NE(value.find_string("path"), nullptr);
  EXPECT_EQ(*value.find_string("path"), "/a");
  // A number member is not a string, so find_string gives nullptr.
  EXPECT_EQ(value.find_string("count"), nullptr);
  EXPECT_TRUE(value.find_bool("multiple", false));
  // "count" holds a number, so find_bool returns the default passed in, true here.
  EXPECT_TRUE(value.find_bool("count", true));
  // On a value that is not an object, find gives nullptr rather than failing.
  EXPECT_EQ(Value("text").find("path"), nullptr);
}

}  // namespace
}  // namespace velto::json
