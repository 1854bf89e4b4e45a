#include "bridge/recovery_store.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "bridge/file_commands.h"
#include "bridge/json.h"
#include "bridge/path_commands.h"
#include "bridge/utf8.h"

namespace velto::bridge::recovery {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFormat = "velto-recovery-1";
constexpr std::string_view kCopySuffix = ".copy";
constexpr std::string_view kLockSuffix = ".lock";
constexpr size_t kIdLength = 16;
// A header holds a path and a number; anything longer is not a header.
constexpr size_t kLongestHeader = 64 * 1024;

// "<path>: <reason>", the reason in lower case as the page shows every failure.
std::string failure_text(const std::string& path, const std::error_code& error) {
  std::string reason = error.message();
  if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z') {
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return path + ": " + reason;
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string make_id() {
  std::random_device source;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  while (id.size() < kIdLength) {
    const unsigned int word = source();
    for (int shift = 0; shift < 32 && id.size() < kIdLength; shift += 4) id += kHex[(word >> shift) & 0xF];
  }
  return id;
}

std::string header_line(const std::optional<std::string>& path, int64_t time) {
  json::Value::Object header;
  header.emplace_back("format", std::string(kFormat));
  header.emplace_back("path", path ? json::Value(*path) : json::Value(nullptr));
  header.emplace_back("time", time);
  // JSON text escapes every line break, so the header is exactly one line.
  return json::Value(std::move(header)).dump() + "\n";
}

struct Header {
  std::optional<std::string> path;
  int64_t time = 0;
};

std::optional<Header> parse_header(std::string_view line) {
  const std::optional<json::Value> value = json::parse(line);
  if (!value || !value->is_object()) return std::nullopt;
  const std::string* format = value->find_string("format");
  const json::Value* path = value->find("path");
  const json::Value* time = value->find("time");
  if (!format || *format != kFormat || !path || !(path->is_null() || path->is_string()) || !time ||
      !time->is_number()) {
    return std::nullopt;
  }
  Header header;
  if (path->is_string()) header.path = path->as_string();
  header.time = static_cast<int64_t>(time->as_number());
  return header;
}

// The header of the copy at `file`, read without the article behind it.
std::optional<Header> read_header(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string head(kLongestHeader, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  const size_t end = head.find('\n');
  if (end == std::string::npos) return std::nullopt;
  return parse_header(std::string_view(head).substr(0, end));
}

std::optional<Copy> read_copy(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  const size_t end = bytes.find('\n');
  if (end == std::string::npos || end > kLongestHeader) return std::nullopt;
  const std::optional<Header> header = parse_header(std::string_view(bytes).substr(0, end));
  if (!header) return std::nullopt;
  Copy copy{header->path, bytes.substr(end + 1)};
  // The page only ever hands over text; anything else was damaged on the way.
  if (!utf8::is_valid(copy.text)) return std::nullopt;
  return copy;
}

// The id of a file of the folder named "<id><suffix>", or nullopt for any other name.
std::optional<std::string> id_of(const std::string& name, std::string_view suffix) {
  if (!name.ends_with(suffix)) return std::nullopt;
  std::string id = name.substr(0, name.size() - suffix.size());
  if (!is_copy_id(id)) return std::nullopt;
  return id;
}

}  // namespace

bool is_copy_id(std::string_view id) {
  return id.size() == kIdLength &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Store::Store(std::string folder, Clock clock)
    : folder_(std::move(folder)), clock_(clock ? std::move(clock) : Clock(now_ms)), id_(make_id()) {}

Store::~Store() {
  // A lock file without its copy would only be cleared up by a later list().
  std::error_code error;
  if (lock_.held() && !fs::exists(copy_path(id_), error)) lock_.remove_and_release();
}

std::string Store::copy_path(const std::string& id) const {
  return folder_ + "/" + id + std::string(kCopySuffix);
}

std::string Store::lock_path(const std::string& id) const {
  return folder_ + "/" + id + std::string(kLockSuffix);
}

std::optional<std::string> Store::save(std::string_view text, const std::optional<std::string>& path) {
  if (auto failure = make_private_folder(folder_)) return failure;
  // The lock comes before the first copy: a copy is never there without a live holder
  // for as long as this program runs.
  if (!lock_.held()) {
    std::string error;
    switch (lock_.take(lock_path(id_), &error)) {
      case InstanceLock::Outcome::Taken: break;
      case InstanceLock::Outcome::Busy: return lock_path(id_) + ": held by another program";
      case InstanceLock::Outcome::Failed: return error;
    }
  }
  std::string bytes = header_line(path, clock_());
  bytes += text;
  return files::write_atomically(copy_path(id_), bytes, files::Access::OwnerOnly);
}

std::optional<std::string> Store::clear() {
  std::error_code error;
  fs::remove(copy_path(id_), error);
  if (error) return failure_text(copy_path(id_), error);
  lock_.remove_and_release();
  return std::nullopt;
}

std::optional<std::string> Store::list(std::vector<Listing>& out) {
  out.clear();
  std::error_code error;
  if (!fs::exists(folder_, error)) return std::nullopt;
  std::vector<std::string> copies;
  std::vector<std::string> locks;
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (auto id = id_of(name, kCopySuffix); id && *id != id_) copies.push_back(*id);
    if (auto id = id_of(name, kLockSuffix); id && *id != id_) locks.push_back(*id);
  }
  if (error) return failure_text(folder_, error);

  for (const std::string& id : copies) {
    InstanceLock probe;
    std::string ignored;
    // Busy: its program still runs. Failed: it cannot be told, so it is not offered.
    if (probe.take(lock_path(id), &ignored) != InstanceLock::Outcome::Taken) continue;
    const std::optional<Header> header = read_header(copy_path(id));
    if (!header) continue;
    const std::string base = header->path ? paths::basename(*header->path) : std::string();
    out.push_back({id, header->path, base.empty() ? "Untitled" : base, header->time});
  }
  // A program that ended between taking its lock and writing its first copy left a lock
  // file alone. Once nobody holds it, it is of no use.
  for (const std::string& id : locks) {
    if (std::find(copies.begin(), copies.end(), id) != copies.end()) continue;
    InstanceLock probe;
    std::string ignored;
    if (probe.take(lock_path(id), &ignored) != InstanceLock::Outcome::Taken) continue;
    if (!fs::exists(copy_path(id), error)) probe.remove_and_release();
  }
  std::sort(out.begin(), out.end(),
            [](const Listing& a, const Listing& b) { return a.time != b.time ? a.time > b.time : a.id < b.id; });
  return std::nullopt;
}

std::optional<std::string> Store::open(const std::string& id, Copy& out) {
  if (!is_copy_id(id)) return "there is no recovery copy with that id";
  const std::string missing = "there is no recovery copy " + id;
  std::error_code error;
  if (!fs::exists(copy_path(id), error)) return missing;
  if (id == id_) {
    std::optional<Copy> copy = read_copy(copy_path(id));
    if (!copy) return "the recovery copy " + id + " cannot be read";
    out = std::move(*copy);
    return std::nullopt;
  }

  InstanceLock taken;
  std::string failure;
  switch (taken.take(lock_path(id), &failure)) {
    case InstanceLock::Outcome::Taken: break;
    case InstanceLock::Outcome::Busy: return "the recovery copy " + id + " belongs to a window that is still open";
    case InstanceLock::Outcome::Failed: return failure;
  }
  // Read only once it is ours: its program may have cleared it just before it ended.
  if (!fs::exists(copy_path(id), error)) return missing;
  std::optional<Copy> copy = read_copy(copy_path(id));
  if (!copy) return "the recovery copy " + id + " cannot be read";

  // This instance keeps one copy: the one it had gives way to the one taken over.
  fs::remove(copy_path(id_), error);
  lock_.remove_and_release();
  id_ = id;
  lock_ = std::move(taken);
  out = std::move(*copy);
  return std::nullopt;
}

}  // namespace velto::bridge::recovery
