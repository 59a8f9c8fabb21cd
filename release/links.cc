// SPDX-License-Identifier: MIT
#include "release/links.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"

namespace gitcmt {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         s.substr(s.size() - suffix.size()) == suffix;
}

std::string Lower(std::string_view s) {
  std::string lower(s);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool AllDigits(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `s` could stand in a host name or a path: no white space
// (Unicode's included), control character (C0, DEL, C1), quote, or a
// character that would end or escape a URL's path or a Markdown link.
// Bytes that are not valid UTF-8 are taken one by one, as they are.
bool PlainText(std::string_view s) {
  while (!s.empty()) {
    char32_t c = 0;
    const size_t size = DecodeUtf8(s, c);
    if (size == 0) {
      s.remove_prefix(1);
      continue;
    }
    if (c <= ' ' || (c >= 0x7f && c <= 0x9f) || c == '?' || c == '#' ||
        c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>' ||
        TrimSpace(s.substr(0, size)).empty()) {
      return false;
    }
    s.remove_prefix(size);
  }
  return true;
}

// Splits "HOST[:PORT]" (HOST may be a bracketed IPv6 address) into the host
// and the port; no value when the port is not a number, which is also what
// a password holding a "/" leaves behind, so that it never reaches a link.
std::optional<std::string_view> HostOf(std::string_view host_port,
                                       std::string_view* port) {
  const size_t bracket = host_port.rfind(']');
  const size_t colon = host_port.rfind(':');
  *port = {};
  if (colon != std::string_view::npos &&
      (bracket == std::string_view::npos || colon > bracket)) {
    *port = host_port.substr(colon + 1);
    host_port = host_port.substr(0, colon);
    if (port->empty() || !AllDigits(*port)) return std::nullopt;
  }
  if (host_port.empty() || !PlainText(host_port) ||
      host_port.find_first_of("/@") != std::string_view::npos) {
    return std::nullopt;
  }
  return host_port;
}

// Returns PATH without a trailing "/" and ".git", or no value unless it is
// at least OWNER/REPO with no empty, "." or ".." segment. A segment holding
// "@" or ":" is refused too: it is a sign of credentials that were cut in
// the wrong place, and they must never be written into a changelog.
std::optional<std::string_view> RepositoryPath(std::string_view path) {
  while (EndsWith(path, "/")) path.remove_suffix(1);
  if (EndsWith(path, ".git")) path.remove_suffix(4);
  while (EndsWith(path, "/")) path.remove_suffix(1);
  if (!PlainText(path)) return std::nullopt;
  size_t segments = 0;
  std::string_view rest = path;
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find_first_of("@:") != std::string_view::npos) {
      return std::nullopt;
    }
    ++segments;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  if (segments < 2) return std::nullopt;
  return path;
}

std::optional<Links> Make(std::string_view host, std::string_view port,
                          std::string_view path) {
  const std::optional<std::string_view> repository = RepositoryPath(path);
  if (!repository) return std::nullopt;
  Links links;
  const std::string lower_host = Lower(host);
  links.gitlab = lower_host.find("gitlab") != std::string::npos;
  // Appended piece by piece: g++ 12 at -O3 misreads `"x" + string` as an
  // overlapping copy (-Wrestrict).
  links.base = "https://";
  links.base += lower_host;
  if (!port.empty()) {
    links.base += ':';
    links.base += port;
  }
  links.base += '/';
  links.base += *repository;
  return links;
}

}  // namespace

std::string Links::Commit(std::string_view id) const {
  return base + (gitlab ? "/-/commit/" : "/commit/") + std::string(id);
}

std::string Links::Compare(std::string_view from, std::string_view to) const {
  return base + (gitlab ? "/-/compare/" : "/compare/") + std::string(from) +
         "..." + std::string(to);
}

std::string Links::Tree(std::string_view tag) const {
  return base + (gitlab ? "/-/tree/" : "/tree/") + std::string(tag);
}

std::string Links::Issue(std::string_view number) const {
  return base + (gitlab ? "/-/issues/" : "/issues/") + std::string(number);
}

std::optional<Links> LinksFor(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end != std::string_view::npos) {
    const std::string scheme = Lower(url.substr(0, scheme_end));
    if (scheme != "https" && scheme != "http" && scheme != "ssh") {
      return std::nullopt;
    }
    std::string_view rest = url.substr(scheme_end + 3);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view authority = rest.substr(0, slash);
    // The user name and password end at the last "@": a password may hold
    // one unescaped.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view port;
    const std::optional<std::string_view> host = HostOf(authority, &port);
    if (!host) return std::nullopt;
    // An ssh:// port is the one of the ssh server, not of the site; the one
    // of an http(s):// address is where the site is.
    if (scheme == "ssh") port = {};
    return Make(*host, port, rest.substr(slash + 1));
  }
  // "USER@HOST:PATH", as scp writes it; git reads an address as this form
  // only when no "/" comes before the first ":".
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view user_host = url.substr(0, colon);
  const size_t at = user_host.rfind('@');
  if (user_host.find('/') != std::string_view::npos ||
      at == std::string_view::npos || at == 0) {
    return std::nullopt;
  }
  std::string_view port;
  const std::optional<std::string_view> host =
      HostOf(user_host.substr(at + 1), &port);
  if (!host) return std::nullopt;
  std::string_view path = url.substr(colon + 1);
  if (StartsWith(path, "/")) path.remove_prefix(1);
  return Make(*host, {}, path);
}

}  // namespace gitcmt
