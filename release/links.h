// SPDX-License-Identifier: MIT
// The links of a changelog, from the address of the repository's remote:
// commits, comparisons of two tags, a tag's tree and issues, in the form the
// hosting site uses.
//
// Calling sequence:
//
//   std::optional<Links> links = LinksFor("git@github.com:o/r.git");
//   links->Commit(id)   // "https://github.com/o/r/commit/<id>"
//
// Nothing here fails: an address of no known form gives no value, and the
// changelog is then written without links.
#ifndef RELEASE_LINKS_H_
#define RELEASE_LINKS_H_

#include <optional>
#include <string>
#include <string_view>

namespace gitcmt {

/// The web address of a repository and the paths its site uses.
struct Links {
  std::string base;     ///< "https://HOST/OWNER/REPO", no trailing "/"
  bool gitlab = false;  ///< paths under "/-/", as GitLab writes them

  [[nodiscard]] std::string Commit(std::string_view id) const;
  [[nodiscard]] std::string Compare(std::string_view from,
                                    std::string_view to) const;
  [[nodiscard]] std::string Tree(std::string_view tag) const;
  [[nodiscard]] std::string Issue(std::string_view number) const;
};

/// Reads a remote's address: "https://HOST/PATH", "http://HOST/PATH",
/// "git@HOST:PATH" (any user) and "ssh://[USER@]HOST[:PORT]/PATH" give
/// "https://HOST/PATH", with a trailing ".git" and "/" dropped, any user
/// name and password dropped, and a port of ssh:// dropped (one of https://
/// kept); PATH holds at least OWNER/REPO and may hold nested groups. A host
/// whose name contains "gitlab" uses GitLab's paths. Any other address (a
/// local path, file://, one with no path) gives no value.
/// The host is written in lower case; a port of http:// is kept as one of
/// https://. An address whose port is not a number, or whose path has an
/// empty, "." or ".." segment or one holding "@" or ":" (what is left of
/// credentials cut in the wrong place), gives no value, so that no password
/// or token ever reaches a link.
[[nodiscard]] std::optional<Links> LinksFor(std::string_view url);

}  // namespace gitcmt

#endif  // RELEASE_LINKS_H_
