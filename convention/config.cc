// SPDX-License-Identifier: MIT
// Reads the team's file with toml++, through convention/toml.h (its headers
// used alone, without exceptions: a parse error is a value, with its line
// and column).
#include "convention/config.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/text.h"
#include "convention/toml.h"

namespace gitcmt {
namespace {

// ReadHeader rejects any max-length below this.
constexpr int64_t kShortestHeaderLimit = 10;

// The words name the node kinds in type-mismatch messages; `none`, and any value not listed, falls
// through to the last word.
std::string_view KindName(toml::node_type type) {
  switch (type) {
    case toml::node_type::table:
      return "表";
    case toml::node_type::array:
      return "数组";
    case toml::node_type::string:
      return "字符串";
    case toml::node_type::integer:
      return "整数";
    case toml::node_type::floating_point:
      return "浮点数";
    case toml::node_type::boolean:
      return "布尔值";
    case toml::node_type::date:
      return "日期";
    case toml::node_type::time:
      return "时间";
    case toml::node_type::date_time:
      return "日期时间";
    case toml::node_type::none:
      break;
  }
  return "空值";
}

// Puts an enumeration comma between words and none before the first: {"a", "b"} gives "a、b".
std::string Joined(std::initializer_list<std::string_view> words) {
  std::string text;
  for (std::string_view word : words) {
    if (!text.empty()) text += "、";
    text += word;
  }
  return text;
}

// Whether `text` is a decimal number, an optional sign and ASCII digits,
// which the dialogue takes as a position in its list.
bool IsNumber(std::string_view text) {
  // Only one sign is dropped: "+12" and "-3" are numbers, while "+", "", "1a" and "--1" are not.
  if (text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// Only ASCII letters are lowered; other bytes are copied as they are.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool IsTypeName(std::string_view name) {
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_') return false;
  }
  // The empty check comes after the loop, which passes any empty name.
  return !name.empty();
}

// "<shown_path>:LINE:COL: 错误: <text>".
Failure Diagnostic(std::string_view shown_path,
                   const toml::source_position& where, std::string_view text) {
  std::string line(shown_path);
  line += ':' + std::to_string(where.line) + ':' +
          std::to_string(where.column) + ": 错误: ";
  line += text;
  return {std::move(line)};
}

// Reads a parsed file into a convention. Of the problems it finds, the one
// told is the first in the file (toml++ keeps a table's keys by name).
class Reader {
 public:
  // A deque does not move its elements when one is added at the end, so every view that Keep
  // returns stays valid; the shared deque later goes into the convention, so those views outlive
  // the Reader.
  explicit Reader(std::string_view shown_path)
      : shown_path_(shown_path),
        texts_(std::make_shared<std::deque<std::string>>()) {}

  ConventionOrFailure Read(const toml::table& file) {
    // Types are read before the header, and scope before it too, because CheckRoom needs the final
    // type list and whether a scope is required.
    CheckKeys(file, "顶层",
              {"types", "scope", "header", "workspace", "packages"});
    if (const toml::node* types = file.get("types")) {
      ReadTypes(*types);
    } else {
      // With no `types` key the default types are used; an empty array is instead a problem.
      convention_.types = DefaultConvention().types;
    }
    if (const toml::node* scope = file.get("scope")) ReadScope(*scope);
    if (const toml::node* header = file.get("header")) ReadHeader(*header);
    if (const toml::node* workspace = file.get("workspace")) {
      ReadWorkspace(*workspace);
    }
    if (const toml::node* packages = file.get("packages")) {
      ReadPackages(*packages);
    }
    convention_.workspace.file = Keep(std::string(shown_path_));
    // Only the problem earliest in the file is told, however many were found.
    if (problem_)
      return Diagnostic(shown_path_, problem_->first, problem_->second);
    // The views the convention holds point into `texts_`, so it moves with them.
    convention_.texts = std::move(texts_);
    return std::move(convention_);
  }

 private:
  void Add(const toml::source_region& where, std::string text) {
    // The strict comparison keeps the first problem added when two begin at the same position;
    // comparing positions makes the result independent of the order in which the keys are visited.
    if (!problem_ || where.begin < problem_->first) {
      problem_.emplace(where.begin, std::move(text));
    }
  }

  // The node as a `T` (a table, an array or a value), or nullptr after a
  // problem that says what `name` should have been.
  template <typename T>
  const auto* As(const toml::node& node, std::string_view name,
                 toml::node_type kind) {
    // `as<T>` gives nullptr when the node holds another kind, which is the only case reported
    // here.
    const auto* value = node.as<T>();
    if (value == nullptr) {
      // A space between a key and the Chinese words, none after Chinese.
      const bool key = static_cast<unsigned char>(name.back()) < 0x80;
      Add(node.source(), std::string(name) + (key ? " 应为" : "应为") +
                             std::string(KindName(kind)) + "，而不是" +
                             std::string(KindName(node.type())));
    }
    return value;
  }

  const std::string* String(const toml::node& node, std::string_view name) {
    const auto* value = As<std::string>(node, name, toml::node_type::string);
    // The pointer is into the parsed table, so it is valid only while the parsed file lives.
    return value == nullptr ? nullptr : &value->get();
  }

  void CheckKeys(const toml::table& table, std::string_view where,
                 std::initializer_list<std::string_view> known) {
    // Each unknown key is reported at its own position, with the list of every key allowed there.
    for (const auto& [key, node] : table) {
      bool listed = false;
      for (std::string_view name : known) listed = listed || key.str() == name;
      if (!listed) {
        Add(key.source(), "未知的键 " + Quote(key.str()) + "，" +
                              std::string(where) + "可用的键为 " +
                              Joined(known));
      }
    }
  }

  std::string_view Keep(const std::string& text) {
    return texts_->emplace_back(text);
  }

  void ReadTypes(const toml::node& node) {
    const toml::array* types =
        As<toml::array>(node, "types", toml::node_type::array);
    if (types == nullptr) return;
    if (types->empty()) {
      Add(node.source(), "types 不能为空：至少要有一个类型");
      return;
    }
    // A bad element is reported and the others are still read.
    for (const toml::node& element : *types) {
      const toml::table* type =
          As<toml::table>(element, "types 的元素", toml::node_type::table);
      if (type != nullptr) ReadType(*type);
    }
  }

  void ReadType(const toml::table& table) {
    CheckKeys(table, "[[types]] 中",
              {"name", "description", "changelog", "bump"});
    TypeRule type;
    if (const toml::node* node = table.get("name"); node == nullptr) {
      Add(table.source(), "类型缺少 name");
    } else if (const std::string* name = String(*node, "types.name")) {
      const TypeRule* earlier = nullptr;
      // The lookup is in lower case: "feat" twice is reported as a repeat, while "Feat" after
      // "feat" is reported as a case-only duplicate naming the earlier spelling.
      if (auto found = type_names_.find(LowerCase(*name));
          found != type_names_.end()) {
        earlier = &convention_.types[found->second];
      }
      if (name->empty()) {
        Add(node->source(), "类型名不能为空");
      } else if (!IsTypeName(*name)) {
        Add(node->source(), "类型名 " + Quote(*name) +
                                " 只能由 ASCII 字母、数字、'-' 和 '_' 组成");
      } else if (earlier != nullptr && earlier->Name == *name) {
        Add(node->source(), "类型 " + Quote(*name) + " 重复出现");
      } else if (earlier != nullptr) {
        Add(node->source(), "类型 " + Quote(*name) + " 与前面的 " +
                                Quote(earlier->Name) +
                                " 重复（类型名不分大小写）");
      } else {
        type.Name = Keep(*name);
      }
    }
    if (const toml::node* node = table.get("description"); node == nullptr) {
      Add(table.source(), "类型缺少 description");
    } else if (const std::string* text = String(*node, "types.description")) {
      if (TrimSpace(*text).empty()) {
        Add(node->source(), "types.description 不能为空");
      } else {
        type.Description = Keep(*text);
      }
    }
    if (const toml::node* node = table.get("changelog")) {
      if (const std::string* text = String(*node, "types.changelog")) {
        if (TrimSpace(*text).empty()) {
          Add(node->source(),
              "types.changelog 不能为空：不列入更新日志的类型省去 changelog");
        } else if (TrimSpace(*text) == kBreakingSection ||
                   TrimSpace(*text) == kRevertSection) {
          Add(node->source(), "types.changelog 不能为 " + Quote(*text) +
                                  "：更新日志自己的一节已用这个标题");
        } else {
          type.changelog = Keep(*text);
        }
      }
    }
    if (const toml::node* node = table.get("bump")) {
      if (const std::string* bump = String(*node, "types.bump")) {
        // Only the exact lower-case words are accepted.
        if (*bump == "minor") {
          type.bump = Bump::kMinor;
        } else if (*bump == "patch") {
          type.bump = Bump::kPatch;
        } else {
          Add(node->source(),
              "types.bump 应为 \"minor\" 或 \"patch\"，而不是 " + Quote(*bump));
        }
      }
    }
    // A type whose name passed is kept even when another of its keys failed; any problem makes
    // Read fail anyway, so the kept type serves only to catch later duplicate names and for
    // CheckRoom.
    if (!type.Name.empty()) {
      type_names_.emplace(LowerCase(type.Name), convention_.types.size());
      convention_.types.push_back(type);
    }
  }

  void ReadScope(const toml::node& node) {
    const toml::table* scope =
        As<toml::table>(node, "scope", toml::node_type::table);
    if (scope == nullptr) return;
    CheckKeys(*scope, "[scope] 中", {"required", "values", "others"});
    // `required` is read before `others`, whose check depends on it, and `values` too, so `scopes`
    // is already filled.
    if (const toml::node* required = scope->get("required")) {
      if (const auto* value =
              As<bool>(*required, "scope.required", toml::node_type::boolean)) {
        convention_.scope_required = value->get();
      }
    }
    if (const toml::node* values = scope->get("values")) ReadScopes(*values);
    if (const toml::node* others = scope->get("others")) {
      if (const auto* value =
              As<bool>(*others, "scope.others", toml::node_type::boolean)) {
        convention_.other_scopes = value->get();
        // With others false and no values, no scope could ever be written; the message differs by
        // whether a scope is required.
        if (!value->get() && convention_.scope_required &&
            convention_.scopes.empty()) {
          Add(others->source(),
              "范围必填又不许 values 之外的范围时，scope.values 不能为空");
        } else if (!value->get() && convention_.scopes.empty()) {
          Add(others->source(),
              "不许 values 之外的范围时，scope.values 不能为空：不写范围就省去 "
              "values 和 others，或把 others 设为 true");
        }
      }
    }
  }

  void ReadScopes(const toml::node& node) {
    const toml::array* values =
        As<toml::array>(node, "scope.values", toml::node_type::array);
    if (values == nullptr) return;
    for (const toml::node& element : *values) {
      const std::string* scope = String(element, "scope.values 的元素");
      if (scope == nullptr) continue;
      if (TrimSpace(*scope).empty()) {
        Add(element.source(), "范围不能为空");
      } else if (std::optional<std::string> fault = ScopeFault(*scope)) {
        Add(element.source(), std::move(*fault));
      } else if (IsNumber(*scope)) {
        Add(element.source(), "范围 " + Quote(*scope) +
                                  " 不能是数字：对话把数字当作列表中的编号");
      } else if (!scope_names_.insert(*scope).second) {
        Add(element.source(), "范围 " + Quote(*scope) + " 重复出现");
      } else {
        convention_.scopes.push_back(Keep(*scope));
      }
    }
  }

  void ReadHeader(const toml::node& node) {
    const toml::table* header =
        As<toml::table>(node, "header", toml::node_type::table);
    if (header == nullptr) return;
    CheckKeys(*header, "[header] 中", {"max-length"});
    if (const toml::node* limit = header->get("max-length")) {
      if (const auto* value = As<int64_t>(*limit, "header.max-length",
                                          toml::node_type::integer)) {
        // A value such as 9 is rejected, and CheckRoom runs only for a limit that was accepted.
        if (value->get() < kShortestHeaderLimit) {
          Add(limit->source(), "header.max-length 至少为 10，而不是 " +
                                   std::to_string(value->get()));
        } else {
          convention_.max_length = static_cast<size_t>(value->get());
          CheckRoom(limit->source());
        }
      }
    }
  }

  // Tells a limit that leaves some type's header no room for a description
  // of one character, with the shortest scope when one is required.
  void CheckRoom(const toml::source_region& where) {
    const size_t limit = *convention_.max_length;
    for (const TypeRule& type : convention_.types) {
      // Without a scope the shortest header is the name, ": " and one character, so 3 more; with
      // one, "(", one character, ")", ": " and one character, so 6 more. "refactor" (8) with a
      // required scope needs 14, more than a limit of 10.
      const size_t shortest =
          CharacterCount(type.Name) + (convention_.scope_required ? 6 : 3);
      if (shortest > limit) {
        Add(where, "header.max-length 为 " + std::to_string(limit) +
                       "，容不下类型 " + Quote(type.Name) + " 的头部（至少 " +
                       std::to_string(shortest) + " 个字符）");
        // Only the first type that does not fit is told.
        return;
      }
    }
  }

  void ReadWorkspace(const toml::node& node) {
    const toml::table* workspace =
        As<toml::table>(node, "workspace", toml::node_type::table);
    if (workspace == nullptr) return;
    CheckKeys(*workspace, "[workspace] 中", {"independent", "check-scope"});
    WorkspaceRules& rules = convention_.workspace;
    if (const toml::node* independent = workspace->get("independent")) {
      if (const auto* value = As<bool>(*independent, "workspace.independent",
                                       toml::node_type::boolean)) {
        rules.independent = value->get();
      }
    }
    if (const toml::node* check = workspace->get("check-scope")) {
      if (const auto* value = As<bool>(*check, "workspace.check-scope",
                                       toml::node_type::boolean)) {
        rules.check_scope = value->get();
      }
    }
  }

  void ReadPackages(const toml::node& node) {
    const toml::array* packages =
        As<toml::array>(node, "packages", toml::node_type::array);
    if (packages == nullptr) return;
    for (const toml::node& element : *packages) {
      const toml::table* package =
          As<toml::table>(element, "packages 的元素", toml::node_type::table);
      if (package != nullptr) ReadPackage(*package);
    }
  }

  // The value at `key` of a [[packages]] entry, when it is a string that no
  // earlier entry gave as its own `what` (`seen` holds those).
  std::optional<std::string_view> PackageKey(
      const toml::table& table, std::string_view key, std::string_view what,
      std::unordered_map<std::string, std::string_view>& seen,
      std::string_view path) {
    // A missing key is no problem: the entry simply gives no value for it.
    const toml::node* node = table.get(key);
    if (node == nullptr) return std::nullopt;
    const std::string* value = String(*node, "packages." + std::string(key));
    if (value == nullptr) return std::nullopt;
    // Only `tag-prefix` may be an empty or blank string.
    if (key != "tag-prefix" && TrimSpace(*value).empty()) {
      Add(node->source(), "packages." + std::string(key) + " 不能为空");
      return std::nullopt;
    }
    if (key == "scope") {
      if (std::optional<std::string> fault = ScopeFault(*value)) {
        Add(node->source(), std::move(*fault));
        return std::nullopt;
      }
      if (IsNumber(*value)) {
        Add(node->source(), "范围 " + Quote(*value) +
                                " 不能是数字：对话把数字当作列表中的编号");
        return std::nullopt;
      }
    }
    // `seen` maps each value to the path of the package that first gave it, and a repeat names
    // that path; values are compared exactly.
    const auto [earlier, fresh] = seen.emplace(*value, path);
    if (!fresh) {
      Add(node->source(), std::string(what) + " " + Quote(*value) + " 与前面 " +
                              std::string(earlier->second) + " 的包相同");
      return std::nullopt;
    }
    return Keep(*value);
  }

  void ReadPackage(const toml::table& table) {
    CheckKeys(table, "[[packages]] 中",
              {"path", "name", "scope", "tag-prefix"});
    ListedPackage package;
    const toml::node* node = table.get("path");
    // Without a usable path the entry is dropped and its other keys are not checked.
    if (node == nullptr) {
      Add(table.source(), "[[packages]] 缺少 path：包所在的目录");
      return;
    }
    const std::string* path = String(*node, "packages.path");
    if (path == nullptr) return;
    const std::optional<std::string> relative = PackagePath(*path);
    if (!relative) {
      Add(node->source(), "包的路径 " + Quote(*path) +
                              " 不在仓库顶层之下：应为相对于顶层的目录，如 "
                              "\"packages/ui\"");
      return;
    }
    // Paths are compared after normalising, so "./packages/ui/" repeats "packages/ui".
    if (!package_paths_.insert(*relative).second) {
      Add(node->source(), "包的路径 " + Quote(*path) + " 重复出现");
      return;
    }
    package.path = Keep(*relative);
    package.line = node->source().begin.line;
    package.column = node->source().begin.column;
    package.name =
        PackageKey(table, "name", "包名", package_names_, package.path);
    package.scope =
        PackageKey(table, "scope", "包的范围", package_scopes_, package.path);
    package.tag_prefix = PackageKey(table, "tag-prefix", "包的标签前缀",
                                    package_prefixes_, package.path);
    // The package is added even when one of its keys was rejected; that problem makes Read fail
    // anyway.
    convention_.workspace.packages.push_back(package);
  }

  // `path` as a directory under the top, "./" and a final "/" left out; no
  // value when it is absolute, the top itself or climbs out with "..".
  static std::optional<std::string> PackagePath(std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    while (path.ends_with('/')) path.remove_suffix(1);
    // Stripping comes first, so "./" becomes "" and is rejected; "/srv/ui" is rejected as
    // absolute.
    if (path.empty() || path == "." || path.starts_with('/')) {
      return std::nullopt;
    }
    std::string_view rest = path;
    // Each part between slashes is checked, so "a/../b" is rejected as well as "../a".
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      const std::string_view part = rest.substr(0, slash);
      if (part == "..") return std::nullopt;
      // npos means this is the last part, so the rest is used up.
      rest.remove_prefix(slash == std::string_view::npos ? rest.size()
                                                         : slash + 1);
    }
    return std::string(path);
  }

  // A view of the caller's string, which must outlive the Reader; ParseConvention uses the Reader
  // only during its own call.
  std::string_view shown_path_;
  Convention convention_;
  // The paths of the listed packages, and their names, scopes and tag
  // prefixes as given, each with the path of the package that gave it.
  std::unordered_set<std::string> package_paths_;
  std::unordered_map<std::string, std::string_view> package_names_;
  std::unordered_map<std::string, std::string_view> package_scopes_;
  std::unordered_map<std::string, std::string_view> package_prefixes_;
  // The names met so far: the scopes as written, the types in lower case
  // with their place in `convention_.types`.
  std::unordered_set<std::string_view> scope_names_;
  // A place in the vector rather than a pointer, since push_back may move the types.
  std::unordered_map<std::string, size_t> type_names_;
  std::shared_ptr<std::deque<std::string>> texts_;
  // The position and text of the earliest problem found so far; Add replaces it only with an
  // earlier one.
  std::optional<std::pair<toml::source_position, std::string>> problem_;
};

// `text` as a TOML basic string.
std::string TomlString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A quote or a backslash gets a backslash before it; other bytes from 0x80 up are copied, so
    // UTF-8 text passes through.
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      constexpr std::string_view kHex = "0123456789ABCDEF";
      quoted += "\\u00";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xf];
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

}  // namespace

ConventionOrFailure ParseConvention(std::string_view text,
                                    std::string_view shown_path) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    std::string words = "不是有效的 TOML：";
    // Line breaks in toml++'s description become spaces, so the diagnostic stays on one line.
    for (char c : parsed.error().description()) {
      words += c == '\n' || c == '\r' ? ' ' : c;
    }
    // The diagnostic points at where toml++'s error begins.
    return Diagnostic(shown_path, parsed.error().source().begin, words);
  }
  return Reader(shown_path).Read(parsed.table());
}

std::string InitText() {
  // The file is built from the default convention, so that, left unchanged, it reads back as the
  // defaults.
  const Convention& convention = DefaultConvention();
  std::string text =
      "# git-cmt 的提交约定，供团队修改后提交：对话、-check、-check-range、\n"
      "# -changelog、-next-version 和 -bump 都照它办。各键都可省去，省去的\n"
      "# 取默认值；本文件原样就是默认的约定。\n"
      "\n"
      "# 提交类型：按此顺序列出，对话中从 1 编号；写了 [[types]] 就取代默认的"
      "类型。\n"
      "#   name         类型名：ASCII 字母、数字、'-' 或 "
      "'_'，不能重复（不分大小写）\n"
      "#   description  对话中列出的说明，不能为空\n"
      "#   changelog    更新日志中这一类的标题；省去则不列入更新日志\n"
      "#   bump         这一类要求的新版本：\"minor\" 或 \"patch\"；"
      "省去则不要求\n";
  for (const TypeRule& type : convention.types) {
    text += "\n[[types]]\nname = " + TomlString(type.Name) +
            "\ndescription = " + TomlString(type.Description) + '\n';
    // A type with no changelog title, or with no bump, leaves that key out, as the file's comments
    // describe.
    if (!type.changelog.empty()) {
      text += "changelog = " + TomlString(type.changelog) + '\n';
    }
    if (type.bump != Bump::kNone) {
      text += type.bump == Bump::kMinor ? "bump = \"minor\"\n"
                                        : "bump = \"patch\"\n";
    }
  }
  text +=
      "\n# 提交的影响范围\n"
      "[scope]\n"
      "# 是否必须写范围；false 时可以不写，头部就是 \"类型: 描述\"\n"
      "required = ";
  text += convention.scope_required ? "true" : "false";
  text +=
      "\n# 团队的范围，对话中按编号或 Tab 选取，如 [\"界面\", \"cli\"]\n"
      "values = [";
  for (size_t i = 0; i < convention.scopes.size(); ++i) {
    if (i > 0) text += ", ";
    text += TomlString(convention.scopes[i]);
  }
  text +=
      "]\n"
      "# 是否允许 values 之外的范围\n"
      "others = ";
  text += convention.other_scopes ? "true" : "false";
  text +=
      "\n\n# 提交信息的头部\n"
      "[header]\n"
      "# 头部最多的字符数，至少为 10；不写则不限长度\n";
  // With no default limit, the line is written commented out, with 100 as the example value.
  text += convention.max_length ? "" : "# ";
  text +=
      "max-length = " + std::to_string(convention.max_length.value_or(100)) +
      '\n';
  // The workspace and package sections are written only as comments, so a team enables them by
  // uncommenting.
  text +=
      "\n# 工作区（pnpm-workspace.yaml、package.json 的 \"workspaces\" 或\n"
      "# Cargo.toml 的 [workspace] 列出的包）\n"
      "# [workspace]\n"
      "# 每个包各有版本、标签和更新日志；false：整个仓库一个版本\n"
      "# independent = false\n"
      "# -check 拒绝指某个包的范围，当提交没有改动这个包时\n"
      "# check-scope = false\n"
      "\n"
      "# 增添工作区的包，或为已有的包（按 path）设定各键\n"
      "# [[packages]]\n"
      "# 必填：仓库顶层之下的目录\n"
      "# path = \"packages/ui\"\n"
      "# 默认：包文件中的名字，没有则为目录名\n"
      "# name = \"@org/ui\"\n"
      "# 头部中指这个包的范围；默认：名字去掉 \"@org/\" 部分\n"
      "# scope = \"ui\"\n"
      "# 标签前缀；默认：名字加 \"@\"，如 \"@org/ui@1.0.0\"\n"
      "# tag-prefix = \"@org/ui@\"\n";
  return text;
}

}  // namespace gitcmt
