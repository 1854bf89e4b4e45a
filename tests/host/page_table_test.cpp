// The generated page table against the tree it was made from, and the Brotli rows it
// holds. The Windows build made here has neither (no Brotli for mingw-w64 in Debian, and
// the table comes from a generator that runs on the build machine), so only Linux runs these.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "assets/page_files.h"
#include "temp_folder.h"

namespace velto::assets {
namespace {

// Every file of the assembled page tree is in the table and decompresses to its bytes,
// and the table holds nothing else.
TEST(EmbeddedPages, MatchThePageTreeByteForByte) {
  const std::filesystem::path root = VELTO_TEST_PAGE_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  std::set<std::string> on_disk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string key = "/";
    key += std::filesystem::relative(entry.path(), root).generic_string();
    on_disk.insert(key);
    const PageFile* file = find_page_file(kPageTable, key);
    ASSERT_NE(file, nullptr) << key << " is not embedded";
    const std::optional<std::string> bytes = decompress(*file);
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_TRUE(*bytes == testing::read_file(entry.path())) << key << " differs from the page tree";
    EXPECT_LT(file->compressed_size, file->size + 16) << key;
  }
  std::set<std::string> embedded;
  for (size_t i = 0; i < kPageTable.count; ++i) embedded.insert(kPageTable.files[i].key);
  EXPECT_EQ(embedded, on_disk);
  EXPECT_TRUE(on_disk.count("/index.html")) << "the page tree has no entry page";
}

TEST(EmbeddedPages, LookupFindsEveryKeyAndNothingElse) {
  for (size_t i = 0; i < kPageTable.count; ++i) {
    EXPECT_EQ(find_page_file(kPageTable, kPageTable.files[i].key), &kPageTable.files[i]);
  }
  EXPECT_EQ(find_page_file(kPageTable, "/missing.html"), nullptr);
  EXPECT_EQ(find_page_file(kPageTable, ""), nullptr);
  EXPECT_EQ(find_page_file(kPageTable, "/index.htm"), nullptr);
}

TEST(Decompress, RefusesADamagedOrMislabelledStream) {
  const std::string text = "body { color: red; } /* some text that compresses */ body { color: red; }";
  std::string compressed(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t size = compressed.size();
  ASSERT_TRUE(BrotliEncoderCompress(11, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(compressed.data())));
  compressed.resize(size);
  const auto* data = reinterpret_cast<const unsigned char*>(compressed.data());

  EXPECT_EQ(decompress(PageFile{"/a.css", data, size, text.size()}), text);
  EXPECT_FALSE(decompress(PageFile{"/a.css", data, size, text.size() - 1}).has_value());
  EXPECT_FALSE(decompress(PageFile{"/a.css", data, size, text.size() + 1}).has_value());
  EXPECT_FALSE(decompress(PageFile{"/a.css", data, size / 2, text.size()}).has_value());
}

}  // namespace
}  // namespace velto::assets
