// SPDX-License-Identifier: MIT
#include "release/version_files.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace gitcmt {
namespace {

// The file after writing "9.9.9" where its version is, or the diagnostic.
std::string Written(VersionFileKind kind, const std::string& text,
                    const std::string& crate = "") {
  // Written passes `crate` on for every kind, but only Cargo.lock uses it; with an empty crate a
  // Cargo.lock gives "missing".
  VersionSpotsOrFailure read = FindVersionSpots(kind, text, crate);
  // A failure is returned as its text after "failure: ", so one string can stand for a written
  // file, a state or a diagnostic.
  if (const Failure* failure = std::get_if<Failure>(&read)) {
    return "failure: " + failure->text;
  }
  const VersionSpots& spots = std::get<VersionSpots>(read);
  // The states that write nothing become words that no case's file text equals; only kFound goes
  // on to write.
  switch (spots.state) {
    case VersionSpots::State::kMissing:
      return "missing";
    case VersionSpots::State::kElsewhere:
      return "elsewhere";
    case VersionSpots::State::kFound:
      break;
  }
  // Each spot lies inside its quotes, so the quotes, spacing and line endings around the value
  // stay; a package-lock.json case has two spots.
  return WriteVersion(text, spots.spots, "9.9.9");
}

// The cases show which "version" counts. A nested one, as under "dependencies" or x.y, keeps its
// value. A key written with an escape still matches once decoded. A number at the path gives
// "missing", and so does a top-level array, since every frame on the path must be an object. For
// Cargo.lock, crate "a" picks the second [[package]]. For Cargo.toml, the BOM and the
// triple-quoted string check the offset and the quote handling.
TEST(VersionFiles, WritesOnlyTheVersionValues) {
  using K = VersionFileKind;
  struct Case {
    K kind;
    std::string text, crate, want;
  } cases[] = {
      // Only the top-level "version"; tabs, CRLF and no final newline stay.
      {K::kPackageJson,
       "{\r\n\t\"name\":\"a\",\r\n\t\"dependencies\": {\"version\": "
       "\"1.0.0\"},\r\n\t\"x\": {\"y\": {\"version\": \"2\"}},\r\n\t"
       "\"version\" :  \"1.3.0\"\r\n}",
       "",
       "{\r\n\t\"name\":\"a\",\r\n\t\"dependencies\": {\"version\": "
       "\"1.0.0\"},\r\n\t\"x\": {\"y\": {\"version\": \"2\"}},\r\n\t"
       "\"version\" :  \"9.9.9\"\r\n}"},
      // An escaped value is replaced whole; an escaped key still counts.
      {K::kPackageJson, "{\"vers\\u0069on\": \"1\\u002e0\", \"n\": 1e99}", "",
       "{\"vers\\u0069on\": \"9.9.9\", \"n\": 1e99}"},
      {K::kPackageJson, "{\"name\": \"版本\", \"version\": 1}", "", "missing"},
      {K::kPackageJson, "[{\"version\": \"1.0.0\"}]", "", "missing"},
      {K::kPackageLock,
       "{\"version\": \"1.0.0\", \"packages\": {\"\": {\"version\": "
       "\"1.0.0\"}, \"node_modules/x\": {\"version\": \"1.0.0\"}}}",
       "",
       "{\"version\": \"9.9.9\", \"packages\": {\"\": {\"version\": "
       "\"9.9.9\"}, \"node_modules/x\": {\"version\": \"1.0.0\"}}}"},
      {K::kCargoToml,
       "# 说明\n[package]\nname = \"crate\"  # the crate\nversion='1.0.0' # v\n"
       "[dependencies]\nserde = { version = \"1.0\" }",
       "", "# 说明\n[package]\nname = \"crate\"  # the crate\nversion='9.9.9' # v\n"
       "[dependencies]\nserde = { version = \"1.0\" }"},
      {K::kCargoToml, "package = { name = \"名字\", version = \"0.1.0\" }\n", "",
       "package = { name = \"名字\", version = \"9.9.9\" }\n"},
      {K::kCargoToml, "\xEF\xBB\xBFpackage = { version = \"1.0\" }", "",
       "\xEF\xBB\xBFpackage = { version = \"9.9.9\" }"},
      {K::kCargoToml,
       "[workspace]\nmembers = [\"a\"]\n[workspace.package]\nversion = "
       "\"\"\"1.0.0\"\"\"\n",
       "",
       "[workspace]\nmembers = [\"a\"]\n[workspace.package]\nversion = "
       "\"\"\"9.9.9\"\"\"\n"},
      {K::kCargoToml, "[package]\nname = \"a\"\nversion.workspace = true\n", "",
       "elsewhere"},
      {K::kCargoToml, "[workspace]\nmembers = [\"a\"]\n", "", "missing"},
      {K::kCargoLock,
       "version = 3\n\n[[package]]\nname = \"b\"\nversion = \"1.0.0\"\n\n"
       "[[package]]\nname = \"a\"\nversion = \"1.0.0\"\n",
       "a",
       "version = 3\n\n[[package]]\nname = \"b\"\nversion = \"1.0.0\"\n\n"
       "[[package]]\nname = \"a\"\nversion = \"9.9.9\"\n"},
      {K::kCargoLock, "[[package]]\nname = \"b\"\nversion = \"1.0.0\"\n", "a",
       "missing"},
      {K::kPyproject, "[project]\nname = \"p\"\nversion = \"0.1.0\"\r\n", "",
       "[project]\nname = \"p\"\nversion = \"9.9.9\"\r\n"},
      {K::kPyproject,
       "[tool.poetry]\nname = \"p\"\nversion = \"0.1.0\"\n[tool.other]\n"
       "version = \"5\"",
       "", "[tool.poetry]\nname = \"p\"\nversion = \"9.9.9\"\n[tool.other]\n"
       "version = \"5\""},
      {K::kPyproject, "[project]\nname = \"p\"\ndynamic = [\"version\"]\n", "",
       "elsewhere"},
  };
  for (const Case& c : cases) {
    // The input text is streamed into the failure message, since the cases have no names.
    EXPECT_EQ(Written(c.kind, c.text, c.crate), c.want) << c.text;
  }
}

// A trailing comma fails at 4:1, the "}" where the reader wanted a key name. The text built with
// length 5 keeps its NUL and the second "{}"; the reader stops at column 3 with no error code,
// which gives "值之后还有内容".
TEST(VersionFiles, TellsWhereAFileDoesNotParse) {
  using K = VersionFileKind;
  struct Case {
    K kind;
    std::string text, want;
  } cases[] = {
      {K::kPackageJson, "{\n  \"名\": \"a\",\n  \"version\": \"1.0.0\",\n}",
       "failure: package.json:4:1: 错误: 不是有效的 JSON：缺少键名"},
      {K::kPackageJson, "{\"名\": 1 x}",
       "failure: package.json:1:9: 错误: 不是有效的 JSON：缺少 ',' 或 '}'"},
      {K::kPackageLock, "", "failure: package-lock.json:1:1: 错误: "
       "不是有效的 JSON：文件中没有值"},
      {K::kPackageJson, std::string("{}\0{}", 5),
       "failure: package.json:1:3: 错误: 不是有效的 JSON：值之后还有内容"},
      {K::kCargoToml, "[package]\nversion = 1.0.0\n",
       "failure: Cargo.toml:2:14: 错误: 不是有效的 TOML："},
  };
  for (const Case& c : cases) {
    const std::string got = Written(c.kind, c.text);
    // Only the prefix is compared: after "TOML：" comes toml++'s own description, which these cases
    // do not pin down.
    EXPECT_EQ(got.substr(0, c.want.size()), c.want) << c.text;
  }
}

}  // namespace
}  // namespace gitcmt
