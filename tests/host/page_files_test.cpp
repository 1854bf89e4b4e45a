#include "assets/page_files.h"

#include <gtest/gtest.h>

namespace velto::assets {
namespace {

struct KeyCase {
  const char* uri;
  const char* key;  // nullptr: no page file can answer
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.uri;
}

class KeyForUri : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyForUri, MapsTheRequestToItsKey) {
  const KeyCase& c = GetParam();
  const std::optional<std::string> key = key_for_uri(c.uri);
  if (c.key) {
    ASSERT_TRUE(key.has_value()) << c.uri;
    EXPECT_EQ(*key, c.key) << c.uri;
  } else {
    EXPECT_FALSE(key.has_value()) << c.uri << " gave " << key.value_or("");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, KeyForUri,
    ::testing::Values(
        // The bare origin and "/" are the entry page, with or without query and fragment.
        KeyCase{"velto://app", "/index.html"}, KeyCase{"velto://app/", "/index.html"},
        KeyCase{"velto://app/?from=start", "/index.html"}, KeyCase{"velto://app#top", "/index.html"},
        // Query and fragment are not part of the key.
        KeyCase{"velto://app/assets/css/main.css?v=2", "/assets/css/main.css"},
        KeyCase{"velto://app/main.js#section?x", "/main.js"},
        KeyCase{"velto://app/assets/js/vue.prod.js", "/assets/js/vue.prod.js"},
        // Percent-encoded characters are decoded as UTF-8, in either case of hex digit.
        KeyCase{"velto://app/assets/img/place%68older.png", "/assets/img/placeholder.png"},
        KeyCase{"velto://app/a%20b/caf%C3%A9.css", "/a b/caf\xC3\xA9.css"},
        KeyCase{"velto://app/%e2%82%ac.js", "/\xE2\x82\xAC.js"},
        // Bad escapes, bytes that are not UTF-8, NUL and dot components name nothing.
        KeyCase{"velto://app/%ZZ.css", nullptr}, KeyCase{"velto://app/x%4", nullptr},
        KeyCase{"velto://app/x%", nullptr}, KeyCase{"velto://app/%FF.js", nullptr},
        KeyCase{"velto://app/%C0%AF.js", nullptr}, KeyCase{"velto://app/a%00.js", nullptr},
        KeyCase{"velto://app/../etc/passwd", nullptr}, KeyCase{"velto://app/assets/%2e%2e/x.js", nullptr},
        KeyCase{"velto://app/assets/..", nullptr}, KeyCase{"velto://app/./index.html", nullptr},
        // Other origins are not served.
        KeyCase{"velto://other/index.html", nullptr}, KeyCase{"velto://apple/index.html", nullptr},
        KeyCase{"https://app/index.html", nullptr}, KeyCase{"file:///index.html", nullptr}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return "case" + std::to_string(info.index); });

TEST(ContentType, FollowsTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/css/main.css", "text/css"},
      {"/main.js", "text/javascript"},
      {"/assets/js/module.mjs", "text/javascript"},
      {"/assets/img/placeholder.png", "image/png"},
      {"/assets/img/logo.svg", "image/svg+xml"},
      {"/assets/fonts/a.woff2", "font/woff2"},
      {"/data/blocks.json", "application/json"},
      {"/notes.txt", "application/octet-stream"},
      {"/folder.js/readme", "application/octet-stream"},  // a dot in a folder is no extension
      {"/.js", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for_key(key), type) << key;
}

TEST(AppOrigin, RecognisesOnlyItsOwnAddresses) {
  EXPECT_TRUE(is_app_uri("velto://app/index.html"));
  EXPECT_TRUE(is_app_uri("velto://app"));
  EXPECT_FALSE(is_app_uri("velto://app.evil/index.html"));
  EXPECT_FALSE(is_app_uri("velto://apple/"));
  EXPECT_FALSE(is_app_uri("about:blank"));
  EXPECT_FALSE(is_app_uri("http://127.0.0.1/"));
}

}  // namespace
}  // namespace velto::assets
