// SPDX-License-Identifier: MIT
#include "cli/cli.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli/author_config.h"
#include "commit/commit.h"
#include "commit/posix.h"
#include "dialogue/complete.h"
#include "dialogue/editor.h"

namespace gitcmt {
namespace {

constexpr std::string_view kDefaultProgram = "git-cmt";
constexpr std::string_view kInputEnded = "输入已结束，未提交任何内容";
constexpr std::string_view kRule = "----------------------------------------";

struct OptionSpec {
  std::string_view name;
  std::string_view help;
  bool Options::*field;
};

// In the order of declaration; the usage listing sorts them by name.
constexpr std::array<OptionSpec, 3> kOptions = {{
    {"amend", "覆盖上次提交信息", &Options::amend},
    {"S", "对commit进行签名", &Options::S},
    {"author", "关于本软件开发者", &Options::author},
}};

void WriteLine(std::ostream& out, std::string_view text) {
  std::string line(text);
  line += '\n';
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.flush();
}

std::optional<bool> ParseBool(std::string_view value) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == no) return false;
  }
  return std::nullopt;
}

ParsedCommandLine OptionError(std::string_view message,
                              std::string_view program, std::ostream& err) {
  WriteLine(err, message);
  Usage(program, err);
  return {.options = {}, .exit_status = 2};
}

int InputEnded(std::ostream& out) {
  WriteLine(out, kInputEnded);
  return 1;
}

}  // namespace

ParsedCommandLine ParseOptions(std::span<const std::string_view> args,
                               std::string_view program, std::ostream& err) {
  ParsedCommandLine parsed;
  for (std::string_view arg : args) {
    if (arg.size() < 2 || arg[0] != '-') break;
    size_t hyphens = arg[1] == '-' ? 2 : 1;
    if (arg.size() == hyphens) break;  // "--"
    std::string_view name = arg.substr(hyphens);
    if (name[0] == '-' || name[0] == '=') {
      return OptionError("bad flag syntax: " + std::string(arg), program, err);
    }
    std::optional<std::string_view> value;
    if (size_t equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& option : kOptions) {
      if (option.name == name) spec = &option;
    }
    if (spec == nullptr) {
      if (name == "h" || name == "help") {
        Usage(program, err);
        return {.options = {}, .exit_status = 0};
      }
      return OptionError("flag provided but not defined: -" + std::string(name),
                         program, err);
    }
    bool on = true;
    if (value) {
      std::optional<bool> parsed_value = ParseBool(*value);
      if (!parsed_value) {
        return OptionError("invalid boolean value " + Quote(*value) + " for -" +
                               std::string(name) + ": parse error",
                           program, err);
      }
      on = *parsed_value;
    }
    parsed.options.*(spec->field) = on;
  }
  return parsed;
}

void Usage(std::string_view program, std::ostream& err) {
  std::array<const OptionSpec*, kOptions.size()> sorted;
  for (size_t i = 0; i < kOptions.size(); ++i) sorted[i] = &kOptions[i];
  std::sort(sorted.begin(), sorted.end(),
            [](const OptionSpec* a, const OptionSpec* b) {
              return a->name < b->name;
            });
  std::string text = "Usage of ";
  text += program;
  text += ":\n";
  for (const OptionSpec* option : sorted) {
    text += "  -";
    text += option->name;
    text += option->name.size() == 1 ? "\t" : "\n    \t";
    text += option->help;
    text += '\n';
  }
  err.write(text.data(), static_cast<std::streamsize>(text.size()));
  err.flush();
}

void Author(std::ostream& out) {
  std::string text = "welcome to our website ";
  text += kAuthorWebsite;
  text += '\n';
  text += kRule;
  text += "\n腾讯扣扣：";
  text += kAuthorMessenger;
  text += "\n电子邮箱：";
  text += kAuthorEmail;
  text += '\n';
  text += kRule;
  text += '\n';
  text += kAuthorCopyright;
  text += '\n';
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

std::unique_ptr<LineSource> OpenEditorForRepository() {
  return OpenTerminalEditor([] {
    constexpr int kCommits = 1000;
    constexpr int kTimeoutMs = 300;
    std::optional<std::string> subjects = RecentSubjects(kCommits, kTimeoutMs);
    if (!subjects) return std::vector<std::string>{};
    return ScopesFromSubjects(*subjects);
  });
}

int Run(int argc, const char* const argv[], StdinReader& in, std::ostream& out,
        std::ostream& err, EditorOpener open_editor) {
  std::string_view program = kDefaultProgram;
  std::vector<std::string_view> args;
  if (argc > 0 && argv[0] != nullptr) {
    if (*argv[0] != '\0') program = argv[0];
    args.assign(argv + 1, argv + argc);
  }
  ParsedCommandLine parsed = ParseOptions(args, program, err);
  if (parsed.exit_status) return *parsed.exit_status;
  const Options& options = parsed.options;
  if (options.author) {
    Author(out);
    return 0;
  }

  std::string message;
  {
    // The answers live only until the message is laid out, and the message
    // takes over the body's storage, so that a huge answer is held once,
    // never twice. The editor goes with them: the terminal is the user's
    // again while git runs.
    std::unique_ptr<LineSource> editor =
        open_editor != nullptr ? open_editor() : nullptr;
    LineSource& answers = editor ? *editor : static_cast<LineSource&>(in);
    const CommitType* type = InputType(answers, out);
    if (type == nullptr) return InputEnded(out);
    std::optional<std::string> scope = InputScope(answers, out);
    if (!scope) return InputEnded(out);
    std::optional<std::string> subject = InputSubject(answers, out);
    if (!subject) return InputEnded(out);
    // A braced initializer runs its parts in order: the questions too.
    Commit commit{.Type = *type,
                  .Scope = std::move(*scope),
                  .Subject = std::move(*subject),
                  .Body = InputBody(answers, out),
                  .BreakingChange = InputBreakingChange(answers, out),
                  .Closes = InputCloses(answers, out)};
    message = GenerateCommit(std::move(commit));
  }

  GitResult result = GitCommit(message, options.amend, options.S, out);
  if (result.failure) WriteLine(out, result.failure->text);
  if (result.end_signal != 0) {
    EndBySignal(result.end_signal);
    return 128 + result.end_signal;
  }
  return result.failure ? 1 : result.status;
}

}  // namespace gitcmt
