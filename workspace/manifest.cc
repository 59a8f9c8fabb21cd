// SPDX-License-Identifier: MIT
// JSON goes through RapidJSON's document, TOML through toml++'s table, YAML
// through libyaml's document: each file is small, and read whole.
#include "workspace/manifest.h"

#include <yaml.h>

#include <memory>
#include <string>
#include <utility>

#include "base/text.h"
#include "convention/rules.h"
#include "convention/toml.h"

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace gitcmt {
namespace {

Failure Diagnostic(std::string_view shown, size_t line, size_t column,
                   std::string_view text) {
  std::string out(shown);
  out += ':' + std::to_string(line) + ':' + std::to_string(column) + ": 错误: ";
  out += text;
  return {std::move(out)};
}

// The line and the column (in characters), from 1, of byte `offset`.
std::pair<size_t, size_t> LineAndColumn(std::string_view text, size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const size_t feed = before.rfind('\n');
  size_t line = 1;
  for (char c : before) line += c == '\n' ? 1 : 0;
  const size_t start = feed == std::string_view::npos ? 0 : feed + 1;
  return {line, CharacterCount(before.substr(start)) + 1};
}

// Sorts each glob into `globs`: one that starts with "!" leaves packages out.
void AddGlob(std::string_view glob, WorkspaceGlobs& globs) {
  if (glob.starts_with('!')) {
    globs.exclude.emplace_back(glob.substr(1));
  } else {
    globs.include.emplace_back(glob);
  }
}

// The member `key` of the object `object`, or nullptr. (RapidJSON's
// member iterators compare ambiguously in C++20: HasMember keeps that
// inside its header.)
const rapidjson::Value* Member(const rapidjson::Value& object,
                               const char* key) {
  return object.HasMember(key) ? &object[key] : nullptr;
}

ManifestOrFailure ReadPackageJson(std::string_view text,
                                  std::string_view shown) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(),
                                                        text.size());
  if (document.HasParseError()) {
    const auto [line, column] = LineAndColumn(text, document.GetErrorOffset());
    return Diagnostic(
        shown, line, column,
        std::string("不是有效的 JSON：") +
            rapidjson::GetParseError_En(document.GetParseError()));
  }
  Manifest manifest;
  if (!document.IsObject()) return manifest;
  if (const rapidjson::Value* name = Member(document, "name");
      name != nullptr && name->IsString()) {
    manifest.name.assign(name->GetString(), name->GetStringLength());
  }
  if (const rapidjson::Value* hidden = Member(document, "private");
      hidden != nullptr && hidden->IsBool()) {
    manifest.is_private = hidden->GetBool();
  }
  const rapidjson::Value* list = Member(document, "workspaces");
  if (list != nullptr && list->IsObject()) list = Member(*list, "packages");
  if (list == nullptr || !list->IsArray()) return manifest;
  manifest.workspace = true;
  for (const rapidjson::Value& glob : list->GetArray()) {
    if (glob.IsString()) {
      AddGlob({glob.GetString(), glob.GetStringLength()}, manifest.globs);
    }
  }
  return manifest;
}

// The strings of the array at `key` of `table`, into `out`.
void Strings(const toml::table& table, std::string_view key,
             std::vector<std::string>& out) {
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
    if (const auto* publish = (*package)["publish"].as_boolean()) {
      manifest.is_private = !publish->get();
    }
  }
  if (const toml::table* workspace = file["workspace"].as_table()) {
    manifest.workspace = true;
    Strings(*workspace, "members", manifest.globs.include);
    Strings(*workspace, "exclude", manifest.globs.exclude);
  }
  return manifest;
}

struct ParserDeleter {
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
  if (node == nullptr || node->type != YAML_SCALAR_NODE) return {};
  return {reinterpret_cast<const char*>(node->data.scalar.value),
          node->data.scalar.length};
}

}  // namespace

ManifestOrFailure ReadManifest(PackageKind kind, std::string_view text,
                               std::string_view shown) {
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
    return Diagnostic(shown, mark.line + 1, mark.column + 1, words);
  }
  WorkspaceGlobs globs;
  const yaml_node_t* root = yaml_document_get_root_node(document.get());
  if (root == nullptr || root->type != YAML_MAPPING_NODE) return globs;
  for (const yaml_node_pair_t* pair = root->data.mapping.pairs.start;
       pair < root->data.mapping.pairs.top; ++pair) {
    if (Scalar(yaml_document_get_node(document.get(), pair->key)) !=
        "packages") {
      continue;
    }
    const yaml_node_t* list =
        yaml_document_get_node(document.get(), pair->value);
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
