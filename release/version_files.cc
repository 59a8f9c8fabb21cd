// SPDX-License-Identifier: MIT
// JSON is read by RapidJSON's SAX reader, in situ, on a copy of the text:
// a string's decoded bytes are written where its text began, so the
// pointer the reader hands out for a value is its place in the file.
// Numbers are taken as text (none is too large). The reader recurses once
// for each level of nesting, so a text nested deeper than kDeepest levels
// is refused before it reads it. (Its iterative mode, which would not
// recurse, does arithmetic on a null pointer in RapidJSON 1.1.0, Debian
// 12's.) TOML is read by toml++, whose
// nodes carry the line and column (in characters) where they begin.
#include "release/version_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/text.h"
#include "convention/json.h"
#include "convention/rules.h"
#include "convention/toml.h"

namespace gitcmt {
namespace {

// "NAME:LINE:COL: 错误: TEXT".
Failure Diagnostic(VersionFileKind kind, size_t line, size_t column,
                   std::string_view text) {
  std::string out(FileName(kind));
  out += ':' + std::to_string(line) + ':' + std::to_string(column) + ": 错误: ";
  out += text;
  return {std::move(out)};
}

// The byte where a value that begins at `line` and `column` (from 1, the
// column in characters, as toml++ counts them) stands; no value past the
// text. toml++ skips a byte order mark without counting it.
std::optional<size_t> OffsetOf(std::string_view text, size_t line,
                               size_t column) {
  size_t offset = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (size_t l = 1; l < line; ++l) {
    const size_t feed = text.find('\n', offset);
    if (feed == std::string_view::npos) return std::nullopt;
    offset = feed + 1;
  }
  for (size_t c = 1; c < column; ++c) {
    if (offset >= text.size()) return std::nullopt;
    const size_t length =
        Utf8SequenceLength(static_cast<unsigned char>(text[offset]));
    offset += length == 0 ? 1 : length;
  }
  return offset;
}

// The bytes between the quotes of the string that starts at `at` ("…",
// '…', """…""" or '''…'''); no value when no string starts there.
std::optional<VersionSpot> QuotedAt(std::string_view text, size_t at) {
  if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
    return std::nullopt;
  }
  const char quote = text[at];
  const bool basic = quote == '"';
  const std::string_view closing = text.substr(at, 3) == std::string(3, quote)
                                       ? text.substr(at, 3)
                                       : text.substr(at, 1);
  const size_t begin = at + closing.size();
  for (size_t i = begin; i < text.size(); ++i) {
    if (basic && text[i] == '\\') {
      ++i;
      continue;
    }
    if (text.substr(i, closing.size()) == closing) {
      // A multi-line string may end in up to two more quotes of its own.
      size_t end = i;
      while (closing.size() == 3 && end + 3 < text.size() &&
             text[end + 3] == quote && end < i + 2) {
        ++end;
      }
      return VersionSpot{.begin = begin, .end = end};
    }
  }
  return std::nullopt;
}

// ---- JSON

// Follows the keys down to each value and notes where the strings at the
// wanted paths stand.
class JsonSpots
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonSpots> {
 public:
  JsonSpots(const char* base, std::string_view text,
            std::vector<std::vector<std::string_view>> wanted)
      : base_(base), text_(text), wanted_(std::move(wanted)) {}

  bool StartObject() {
    frames_.push_back({.object = true, .key = {}});
    return true;
  }
  bool Key(const char* str, rapidjson::SizeType length, bool /*copy*/) {
    frames_.back().key.assign(str, length);
    return true;
  }
  bool EndObject(rapidjson::SizeType /*members*/) {
    frames_.pop_back();
    return true;
  }
  bool StartArray() {
    frames_.push_back({.object = false, .key = {}});
    return true;
  }
  bool EndArray(rapidjson::SizeType /*elements*/) {
    frames_.pop_back();
    return true;
  }
  bool String(const char* str, rapidjson::SizeType /*length*/, bool /*copy*/) {
    if (Wanted()) {
      // The decoded bytes start where the text did; the text's own end is
      // its closing quote, past any escapes.
      const auto begin = static_cast<size_t>(str - base_);
      size_t end = begin;
      while (end < text_.size() && text_[end] != '"') {
        end += text_[end] == '\\' ? 2 : 1;
      }
      spots_.push_back({.begin = begin, .end = std::min(end, text_.size())});
    }
    return true;
  }
  // Any other value at a wanted path is not a version: a number either,
  // though the reader hands its text out as it does a string's.
  static bool Default() { return true; }
  static bool RawNumber(const char* /*str*/, rapidjson::SizeType /*length*/,
                        bool /*copy*/) {
    return true;
  }

  std::vector<VersionSpot> TakeSpots() { return std::move(spots_); }

 private:
  struct Frame {
    bool object;
    std::string key;
  };

  [[nodiscard]] bool Wanted() const {
    for (const std::vector<std::string_view>& path : wanted_) {
      if (path.size() != frames_.size()) continue;
      bool same = true;
      for (size_t i = 0; i < path.size() && same; ++i) {
        same = frames_[i].object && frames_[i].key == path[i];
      }
      if (same) return true;
    }
    return false;
  }

  const char* base_;
  std::string_view text_;
  std::vector<std::vector<std::string_view>> wanted_;
  std::vector<Frame> frames_;
  std::vector<VersionSpot> spots_;
};

std::string_view JsonError(rapidjson::ParseErrorCode code) {
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
      return "文件中没有值";
    case rapidjson::kParseErrorDocumentRootNotSingular:
      return "值之后还有内容";
    case rapidjson::kParseErrorValueInvalid:
      return "无效的值";
    case rapidjson::kParseErrorObjectMissName:
      return "缺少键名";
    case rapidjson::kParseErrorObjectMissColon:
      return "键名之后缺少 ':'";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      return "缺少 ',' 或 '}'";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      return "缺少 ',' 或 ']'";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
      return "\\u 之后不是四位十六进制数";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      return "无效的 UTF-16 代理对";
    case rapidjson::kParseErrorStringEscapeInvalid:
      return "无效的转义";
    case rapidjson::kParseErrorStringMissQuotationMark:
      return "字符串缺少结尾的 '\"'";
    case rapidjson::kParseErrorStringInvalidEncoding:
      return "不是有效的 UTF-8";
    case rapidjson::kParseErrorNumberTooBig:
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
      return "无效的数字";
    default:
      return "语法错误";
  }
}

constexpr size_t kDeepest = 1000;

// Where the nesting of `text` first goes deeper than kDeepest, counting the
// brackets outside strings; no value when it never does.
std::optional<size_t> TooDeep(std::string_view text) {
  size_t depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kDeepest) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

VersionSpotsOrFailure JsonVersions(VersionFileKind kind,
                                   std::string_view text) {
  if (const std::optional<size_t> at = TooDeep(text)) {
    const auto [line, column] = LineAndColumn(text, *at);
    return Diagnostic(
        kind, line, column,
        "不是有效的 JSON：嵌套超过 " + std::to_string(kDeepest) + " 层");
  }
  std::vector<std::vector<std::string_view>> wanted = {{"version"}};
  if (kind == VersionFileKind::kPackageLock) {
    wanted.push_back({"packages", "", "version"});
  }
  InPlaceJson json(text);
  JsonSpots handler(json.data(), text, std::move(wanted));
  if (const std::optional<JsonStop> stop = json.Read(handler)) {
    const auto [line, column] = LineAndColumn(text, stop->offset);
    std::string words = "不是有效的 JSON：";
    words += stop->code != rapidjson::kParseErrorNone ? JsonError(stop->code)
                                                      : "值之后还有内容";
    return Diagnostic(kind, line, column, words);
  }
  VersionSpots found;
  found.spots = handler.TakeSpots();
  if (!found.spots.empty()) found.state = VersionSpots::State::kFound;
  return found;
}

// ---- TOML

// The table at `path` under `table`, or nullptr.
const toml::table* TableAt(const toml::table& table,
                           std::initializer_list<std::string_view> path) {
  const toml::table* at = &table;
  for (std::string_view key : path) {
    const toml::node* node = at->get(key);
    at = node != nullptr ? node->as_table() : nullptr;
    if (at == nullptr) return nullptr;
  }
  return at;
}

// The string at `key` of `table`, or nullptr.
const toml::value<std::string>* StringAt(const toml::table* table,
                                         std::string_view key) {
  if (table == nullptr) return nullptr;
  const toml::node* node = table->get(key);
  return node != nullptr ? node->as_string() : nullptr;
}

// Where the string `node` stands in `text`.
std::optional<VersionSpot> SpotOf(std::string_view text,
                                  const toml::value<std::string>& node) {
  const toml::source_position begin = node.source().begin;
  const std::optional<size_t> at = OffsetOf(text, begin.line, begin.column);
  if (!at) return std::nullopt;
  return QuotedAt(text, *at);
}

VersionSpotsOrFailure TomlVersions(VersionFileKind kind, std::string_view text,
                                   std::string_view crate) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    std::string words = "不是有效的 TOML：";
    for (char c : parsed.error().description()) {
      words += c == '\n' || c == '\r' ? ' ' : c;
    }
    const toml::source_position where = parsed.error().source().begin;
    return Diagnostic(kind, where.line, where.column, words);
  }
  const toml::table& file = parsed.table();
  VersionSpots found;
  const toml::value<std::string>* version = nullptr;
  bool elsewhere = false;
  switch (kind) {
    case VersionFileKind::kCargoToml: {
      const toml::table* package = TableAt(file, {"package"});
      if (const auto* name = StringAt(package, "name"))
        found.crate = name->get();
      version = StringAt(package, "version");
      if (version == nullptr) {
        version = StringAt(TableAt(file, {"workspace", "package"}), "version");
      }
      if (version == nullptr && package != nullptr) {
        const toml::node* node = package->get("version");
        elsewhere = node != nullptr && node->is_table();
      }
      break;
    }
    case VersionFileKind::kCargoLock: {
      const toml::node* packages = file.get("package");
      const toml::array* list =
          packages != nullptr ? packages->as_array() : nullptr;
      if (list == nullptr || crate.empty()) break;
      for (const toml::node& entry : *list) {
        const toml::table* package = entry.as_table();
        const auto* name = StringAt(package, "name");
        if (name != nullptr && name->get() == crate) {
          version = StringAt(package, "version");
          break;
        }
      }
      break;
    }
    case VersionFileKind::kPyproject: {
      const toml::table* project = TableAt(file, {"project"});
      version = StringAt(project, "version");
      if (version == nullptr) {
        version = StringAt(TableAt(file, {"tool", "poetry"}), "version");
      }
      const toml::node* dynamic =
          project != nullptr ? project->get("dynamic") : nullptr;
      if (version == nullptr && dynamic != nullptr && dynamic->is_array()) {
        for (const toml::node& item : *dynamic->as_array()) {
          const auto* name = item.as_string();
          if (name != nullptr && name->get() == "version") elsewhere = true;
        }
      }
      break;
    }
    default:
      break;
  }
  if (version != nullptr) {
    const std::optional<VersionSpot> spot = SpotOf(text, *version);
    if (!spot) {
      const toml::source_position where = version->source().begin;
      return Diagnostic(kind, where.line, where.column,
                        "无法在文件中找到版本号");
    }
    found.spots.push_back(*spot);
    found.state = VersionSpots::State::kFound;
  } else if (elsewhere) {
    found.state = VersionSpots::State::kElsewhere;
  }
  return found;
}

}  // namespace

std::string_view FileName(VersionFileKind kind) {
  switch (kind) {
    case VersionFileKind::kPackageJson:
      return "package.json";
    case VersionFileKind::kPackageLock:
      return "package-lock.json";
    case VersionFileKind::kCargoToml:
      return "Cargo.toml";
    case VersionFileKind::kCargoLock:
      return "Cargo.lock";
    case VersionFileKind::kPyproject:
      return "pyproject.toml";
  }
  return {};
}

bool IsLockFile(VersionFileKind kind) {
  return kind == VersionFileKind::kPackageLock ||
         kind == VersionFileKind::kCargoLock;
}

VersionSpotsOrFailure FindVersionSpots(VersionFileKind kind,
                                       std::string_view text,
                                       std::string_view crate) {
  if (kind == VersionFileKind::kPackageJson ||
      kind == VersionFileKind::kPackageLock) {
    return JsonVersions(kind, text);
  }
  return TomlVersions(kind, text, crate);
}

std::string WriteVersion(std::string_view text,
                         std::span<const VersionSpot> spots,
                         std::string_view version) {
  std::string out;
  out.reserve(text.size() + spots.size() * version.size());
  size_t from = 0;
  for (const VersionSpot& spot : spots) {
    out.append(text.substr(from, spot.begin - from));
    out.append(version);
    from = spot.end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace gitcmt
