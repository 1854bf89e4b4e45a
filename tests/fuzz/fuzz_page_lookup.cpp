// The page table: Brotli decompression of a stored stream and the lookup of a key.
//
// The first byte chooses what the rest is:
//   0: a damaged or hostile stored stream with a recorded size. decompress() must either
//      give exactly the recorded number of bytes, agreeing with a streaming decode of
//      the same stream, or refuse; it must never write past its buffer.
//   1: file contents, compressed here: they must come back whole, and a wrong recorded
//      size must be refused rather than give a short or padded file.
//   2: keys separated by newlines, made into a sorted table: every key must be found,
//      and a probe must be found exactly when the table holds it.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "assets/page_files.h"
#include "fuzz_check.h"

using velto::assets::PageFile;
using velto::assets::PageTable;

namespace {

// The recorded size is capped so that a hostile size costs memory, not the run.
constexpr size_t kLargestFile = 1 << 20;

// The stream decoded with the streaming interface, up to `limit` bytes; nullopt when the
// stream is damaged or not complete within the limit.
std::optional<std::string> reference_decode(std::string_view stream, size_t limit) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::string out(limit, '\0');
  size_t available_in = stream.size();
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(stream.data());
  size_t available_out = limit;
  uint8_t* next_out = reinterpret_cast<uint8_t*>(out.data());
  const BrotliDecoderResult result =
      BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  out.resize(limit - available_out);
  return out;
}

void damaged_stream(std::string_view rest) {
  if (rest.size() < 3) return;
  const size_t size = (static_cast<unsigned char>(rest[0]) | static_cast<unsigned char>(rest[1]) << 8 |
                       static_cast<unsigned char>(rest[2]) << 16) % (kLargestFile + 1);
  const std::string stream(rest.substr(3));  // a copy of its own, so ASan sees its end
  const PageFile file{"/fuzz", reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), size};
  const std::optional<std::string> out = velto::assets::decompress(file);
  // One byte more than recorded lets the reference see a stream that is too long.
  const std::optional<std::string> reference = reference_decode(stream, size + 1);
  if (out) {
    FUZZ_CHECK(out->size() == size);
    FUZZ_CHECK(reference && *reference == *out);
  } else {
    FUZZ_CHECK(!reference || reference->size() != size);
  }
}

void round_trip(std::string_view contents) {
  size_t compressed_size = BrotliEncoderMaxCompressedSize(contents.size());
  if (compressed_size == 0) compressed_size = contents.size() + 1024;
  std::vector<uint8_t> compressed(compressed_size);
  FUZZ_CHECK(BrotliEncoderCompress(contents.size() % 2 ? 1 : 5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                   contents.size(), reinterpret_cast<const uint8_t*>(contents.data()),
                                   &compressed_size, compressed.data()));
  compressed.resize(compressed_size);
  const PageFile file{"/fuzz", compressed.data(), compressed.size(), contents.size()};
  const std::optional<std::string> out = velto::assets::decompress(file);
  FUZZ_CHECK(out && *out == contents);

  PageFile shorter = file;
  if (shorter.size > 0) {
    --shorter.size;
    FUZZ_CHECK(!velto::assets::decompress(shorter));
  }
  PageFile longer = file;
  ++longer.size;
  FUZZ_CHECK(!velto::assets::decompress(longer));
  // A stream cut short is damage, never a shorter file.
  if (compressed.size() > 1) {
    PageFile cut = file;
    std::vector<uint8_t> head(compressed.begin(), compressed.end() - 1);
    cut.compressed = head.data();
    cut.compressed_size = head.size();
    FUZZ_CHECK(!velto::assets::decompress(cut));
  }
}

void lookup(std::string_view rest) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\n', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string part(rest.substr(start, end - start));
    // A key is a C string in the table, so it cannot hold NUL.
    part.erase(std::remove(part.begin(), part.end(), '\0'), part.end());
    parts.push_back(std::move(part));
    start = end + 1;
  }
  const std::string probe = parts.back();
  parts.pop_back();
  const std::set<std::string> keys(parts.begin(), parts.end());
  std::vector<PageFile> rows;
  for (const std::string& key : keys) rows.push_back({key.c_str(), nullptr, 0, 0});
  const PageTable table{rows.data(), rows.size()};
  for (const std::string& key : keys) {
    const PageFile* found = velto::assets::find_page_file(table, key);
    FUZZ_CHECK(found && found->key == key);
  }
  const PageFile* found = velto::assets::find_page_file(table, probe);
  FUZZ_CHECK((found != nullptr) == (keys.count(probe) == 1));
  if (found) FUZZ_CHECK(found->key == probe);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::as_text(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: damaged_stream(rest); break;
    case 1: round_trip(rest); break;
    default: lookup(rest); break;
  }
  return 0;
}
