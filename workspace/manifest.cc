// SPDX-License-Identifier: MIT
// JSON goes through RapidJSON's reader, TOML through toml++'s table, YAML
// through libyaml's document: each file is small, and read whole.
#include "workspace/manifest.h"

#include <yaml.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "convention/json.h"
#include "convention/rules.h"
#include "convention/toml.h"

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#endif
#include <rapidjson/error/en.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace gitcmt {
namespace {

// Builds "SHOWN:LINE:COLUMN: 错误: TEXT", for example "packages/a/package.json:3:5: 错误: " followed
// by the reason.
Failure Diagnostic(std::string_view shown, size_t line, size_t column,
                   std::string_view text) {
  std::string out(shown);
  out += ':' + std::to_string(line) + ':' + std::to_string(column) + ": 错误: ";
  out += text;
  return {std::move(out)};
}

// Sorts each glob into `globs`: one that starts with "!" leaves packages out.
void AddGlob(std::string_view glob, WorkspaceGlobs& globs) {
  // Only one leading '!' is stripped: "!packages/old" excludes "packages/old", and "!!x" excludes
  // "!x".
  if (glob.starts_with('!')) {
    globs.exclude.emplace_back(glob.substr(1));
  } else {
    globs.include.emplace_back(glob);
  }
}

// Reads a package.json's name, its "private" and its workspaces' globs as
// RapidJSON's reader hands out the values. (Its document would do too, but
// in RapidJSON 1.1.0 the first value it stacks adds to a null pointer.)
class PackageJsonReader
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>,
                                          PackageJsonReader> {
 public:
  // Enter refuses the frame after the thousandth nested object or array and stops the parse, so
  // frames_ grows no further.
  static constexpr size_t kDeepest = 1000;

  explicit PackageJsonReader(Manifest& manifest) : manifest_(manifest) {}

  bool StartObject() { return Enter(true); }
  bool StartArray() {
    // "workspaces": [...], or "workspaces": {"packages": [...]}.
    if (InWorkspaces(frames_.size())) manifest_.workspace = true;
    return Enter(false);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    frames_.back().key.assign(text, length);
    return true;
  }
  bool EndObject(rapidjson::SizeType /*members*/) { return Leave(); }
  bool EndArray(rapidjson::SizeType /*elements*/) { return Leave(); }
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    const std::string_view value(text, length);
    // Only a string that is a direct member of the top object counts as the name; a string counts
    // as a glob only when it is a direct element of the workspaces array, not of an array nested
    // in it.
    if (AtTop("name")) {
      manifest_.name = value;
    } else if (!frames_.empty() && !frames_.back().object &&
               InWorkspaces(frames_.size() - 1)) {
      AddGlob(value, manifest_.globs);
    }
    return true;
  }
  bool Bool(bool value) {
    // A "private" given as a string, or not at the top, is ignored.
    if (AtTop("private")) manifest_.is_private = value;
    return true;
  }
  // RapidJSON's base handler forwards a raw number to String; answering here keeps a number from
  // being taken as a name or a glob.
  static bool RawNumber(const char* /*text*/, rapidjson::SizeType /*length*/,
                        bool /*copy*/) {
    return true;
  }
  // Null, integers and doubles reach Default through the base handler and are skipped without
  // stopping the parse.
  static bool Default() { return true; }

  [[nodiscard]] bool too_deep() const { return too_deep_; }

 private:
  struct Frame {
    bool object;
    std::string key;
  };

  bool Enter(bool object) {
    if (frames_.size() >= kDeepest) {
      too_deep_ = true;
      return false;
    }
    frames_.push_back({.object = object, .key = {}});
    return true;
  }
  bool Leave() {
    // The reader calls an End only after its matching Start, so frames_ is never empty here.
    frames_.pop_back();
    return true;
  }
  // Whether the value now read is the top object's member `key`.
  [[nodiscard]] bool AtTop(std::string_view key) const {
    // True only for a value directly inside the top object, under member `key`.
    return frames_.size() == 1 && frames_[0].object && frames_[0].key == key;
  }
  // Whether the first `depth` frames lead to the list of globs: the top
  // object's "workspaces", or that object's "packages".
  [[nodiscard]] bool InWorkspaces(size_t depth) const {
    if (depth == 1) return frames_[0].object && frames_[0].key == "workspaces";
    return depth == 2 && frames_[0].object && frames_[0].key == "workspaces" &&
           frames_[1].object && frames_[1].key == "packages";
  }

  Manifest& manifest_;
  std::vector<Frame> frames_;
  bool too_deep_ = false;
};

ManifestOrFailure ReadPackageJson(std::string_view text,
                                  std::string_view shown) {
  Manifest manifest;
  PackageJsonReader handler(manifest);
  InPlaceJson json(text);
  if (const std::optional<JsonStop> stop = json.Read(handler)) {
    const auto [line, column] = LineAndColumn(text, stop->offset);
    std::string words = "不是有效的 JSON：";
    // too_deep tells a stop made by Enter apart from a syntax error; a stop without a RapidJSON
    // error code is reported as a root that is not singular.
    if (handler.too_deep()) {
      words +=
          "嵌套超过 " + std::to_string(PackageJsonReader::kDeepest) + " 层";
    } else {
      words += rapidjson::GetParseError_En(
          stop->code != rapidjson::kParseErrorNone
              ? stop->code
              : rapidjson::kParseErrorDocumentRootNotSingular);
    }
    return Diagnostic(shown, line, column, words);
  }
  return manifest;
}

// The strings of the array at `key` of `table`, into `out`.
void Strings(const toml::table& table, std::string_view key,
             std::vector<std::string>& out) {
  // A missing key, or a value that is not an array, adds nothing; items that are not strings are
  // skipped, so members = ["a", 1] gives only "a".
  const toml::array* array = table[key].as_array();
  if (array == nullptr) return;
  for (const toml::node& item : *array) {
    if (const auto* text = item.as_string()) out.push_back(text->get());
  }
}

ManifestOrFailure ReadCargoToml(std::string_view text, std::string_view shown) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    std::string words = "不是有效的 TOML：";
    for (char c : parsed.error().description()) {
      // Line breaks in toml++'s description become spaces, so the diagnostic stays on one line.
      words += c == '\n' || c == '\r' ? ' ' : c;
    }
    const toml::source_position where = parsed.error().source().begin;
    return Diagnostic(shown, where.line, where.column, words);
  }
  const toml::table& file = parsed.table();
  Manifest manifest;
  if (const toml::table* package = file["package"].as_table()) {
    if (const auto* name = (*package)["name"].as_string()) {
      manifest.name = name->get();
    }
    // publish = false makes the package private; a publish that is not a boolean leaves is_private
    // unchanged.
    if (const auto* publish = (*package)["publish"].as_boolean()) {
      manifest.is_private = !publish->get();
    }
  }
  if (const toml::table* workspace = file["workspace"].as_table()) {
    // A [workspace] table makes a workspace even without members; Cargo's exclude list goes
    // straight to the excluded globs, with no '!' handling.
    manifest.workspace = true;
    Strings(*workspace, "members", manifest.globs.include);
    Strings(*workspace, "exclude", manifest.globs.exclude);
  }
  return manifest;
}

struct ParserDeleter {
  // Each deleter releases libyaml's own allocations before freeing the object that was allocated
  // with new.
  void operator()(yaml_parser_t* parser) const {
    yaml_parser_delete(parser);
    delete parser;
  }
};
struct DocumentDeleter {
  void operator()(yaml_document_t* document) const {
    yaml_document_delete(document);
    delete document;
  }
};

std::string_view Scalar(const yaml_node_t* node) {
  // A null or non-scalar node reads as empty, so a key that is not a scalar never equals
  // "packages".
  if (node == nullptr || node->type != YAML_SCALAR_NODE) return {};
  return {reinterpret_cast<const char*>(node->data.scalar.value),
          node->data.scalar.length};
}

}  // namespace

ManifestOrFailure ReadManifest(PackageKind kind, std::string_view text,
                               std::string_view shown) {
  // Every kind other than kCargo is read as a package.json.
  if (kind == PackageKind::kCargo) return ReadCargoToml(text, shown);
  return ReadPackageJson(text, shown);
}

GlobsOrFailure ReadPnpmWorkspace(std::string_view text,
                                 std::string_view shown) {
  std::unique_ptr<yaml_parser_t, ParserDeleter> parser(new yaml_parser_t{});
  if (yaml_parser_initialize(parser.get()) == 0) {
    return Failure{std::string(shown) + ": 错误: 无法读取 YAML：内存不足"};
  }
  yaml_parser_set_input_string(
      parser.get(), reinterpret_cast<const unsigned char*>(text.data()),
      text.size());
  std::unique_ptr<yaml_document_t, DocumentDeleter> document(
      new yaml_document_t{});
  if (yaml_parser_load(parser.get(), document.get()) == 0) {
    // A failed load has emptied the document, which is deleted as one.
    const yaml_mark_t mark = parser->problem_mark;
    std::string words = "不是有效的 YAML：";
    if (parser->problem != nullptr) words += parser->problem;
    // libyaml's marks count from 0, so 1 is added to give line and column counted from 1.
    return Diagnostic(shown, mark.line + 1, mark.column + 1, words);
  }
  WorkspaceGlobs globs;
  const yaml_node_t* root = yaml_document_get_root_node(document.get());
  // yaml_parser_load reads only the first document; an empty document or a root that is not a
  // mapping gives no globs rather than a failure.
  if (root == nullptr || root->type != YAML_MAPPING_NODE) return globs;
  for (const yaml_node_pair_t* pair = root->data.mapping.pairs.start;
       pair < root->data.mapping.pairs.top; ++pair) {
    if (Scalar(yaml_document_get_node(document.get(), pair->key)) !=
        "packages") {
      continue;
    }
    const yaml_node_t* list =
        yaml_document_get_node(document.get(), pair->value);
    // A "packages" whose value is not a sequence is skipped, and repeated "packages" keys each add
    // their globs; items that are not scalars are skipped.
    if (list == nullptr || list->type != YAML_SEQUENCE_NODE) continue;
    for (const yaml_node_item_t* item = list->data.sequence.items.start;
         item < list->data.sequence.items.top; ++item) {
      const yaml_node_t* node = yaml_document_get_node(document.get(), *item);
      if (node != nullptr && node->type == YAML_SCALAR_NODE) {
        AddGlob(Scalar(node), globs);
      }
    }
  }
  return globs;
}

}  // namespace gitcmt
