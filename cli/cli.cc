// SPDX-License-Identifier: MIT
#include "cli/cli.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/output.h"
#include "base/text.h"
#include "check/run.h"
#include "cli/author_config.h"
#include "cli/console.h"
#include "commit/background.h"
#include "commit/commit.h"
#include "commit/kept.h"
#include "commit/signals.h"
#include "convention/config_file.h"
#include "convention/convention.h"
#include "dialogue/complete.h"
#include "dialogue/editor.h"
#include "dialogue/proposal.h"
#include "release/packages.h"
#include "release/run.h"
#include "release/version.h"
#include "workspace/discover.h"

namespace gitcmt {
namespace {

constexpr std::string_view kDefaultProgram = "git-cmt";
constexpr std::string_view kInputEnded = "输入已结束，未提交任何内容";
constexpr std::string_view kKeptHint =
    "上次未能提交的提交信息仍保存着：在各问题按 ↑ 可取回其中的回答，"
    "或用 git cmt -retry 原样提交";
constexpr std::string_view kNothingKept = "没有可以重新提交的提交信息";
constexpr std::string_view kRule = "----------------------------------------";

// An option is a boolean or a string, by which of the two fields is set.
struct OptionSpec {
  std::string_view name;
  std::string_view help;
  bool Options::*flag = nullptr;
  std::optional<std::string> Options::*text = nullptr;
};

// In the order of declaration; the usage listing sorts them by name.
constexpr std::array<OptionSpec, 13> kOptions = {{
    {"amend", "覆盖上次提交信息", &Options::amend, nullptr},
    {"S", "对commit进行签名", &Options::S, nullptr},
    {"author", "关于本软件开发者", &Options::author, nullptr},
    {"check", "检查 `文件` 中的提交信息是否符合约定", nullptr, &Options::check},
    {"check-range", "检查 `范围` 内每个提交的提交信息是否符合约定", nullptr,
     &Options::check_range},
    {"init", "在仓库顶层写出 .git-cmt.toml，写明当前的约定供团队修改",
     &Options::init, nullptr},
    {"retry", "用上次未能提交的提交信息重新提交", &Options::retry, nullptr},
    {"changelog", "把按约定生成的更新日志写入 `文件`（- 为标准输出）", nullptr,
     &Options::changelog},
    {"next-version", "打印按约定算出的下一个版本号", &Options::next_version,
     nullptr},
    {"bump", "发布新版本：更新 CHANGELOG.md，提交并打上版本标签",
     &Options::bump, nullptr},
    {"pre", "发布预发布版本，版本号后加上 `标识` 和序号，如 v1.4.0-rc.1",
     nullptr, &Options::pre},
    {"notes", "把 `版本` 这一版的更新说明写到标准输出，供发布页使用", nullptr,
     &Options::notes},
    {"package", "让发布模式只看工作区中的 `包`：它的提交、标签和更新日志",
     nullptr, &Options::package},
}};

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
  return {.options = {}, .git_args = {}, .exit_status = 2};
}

// The answers of a kept message, for Up; none when it does not follow the
// convention (git's editor may have changed it). A part the message leaves
// out is an empty answer, not none: Up brings the empty line back, so that
// Up and Enter at every question give the kept message again.
RecalledAnswers RecalledFrom(std::string_view kept,
                             const Convention& convention) {
  std::optional<Commit> commit = ParseCommit(kept, convention);
  if (!commit) return {};
  RecalledAnswers recalled;
  recalled[static_cast<size_t>(Question::kType)] =
      std::string(commit->Type.Name);
  recalled[static_cast<size_t>(Question::kScope)] = std::move(commit->Scope);
  recalled[static_cast<size_t>(Question::kSubject)] =
      std::move(commit->Subject);
  recalled[static_cast<size_t>(Question::kBody)] =
      std::move(commit->Body).value_or("");
  recalled[static_cast<size_t>(Question::kBreakingChange)] =
      std::move(commit->BreakingChange).value_or("");
  recalled[static_cast<size_t>(Question::kCloses)] =
      std::move(commit->Closes).value_or("");
  return recalled;
}

// The proposal for the scope question, encoded for the pipe it goes back
// through: run in the child of `OpenEditorForRepository`. git may take some
// seconds at most for each listing; the dialogue does not wait for them.
std::string WorkOutProposal(const Convention& convention,
                            const PackageScopesOf& package_scopes_of) {
  constexpr int kTimeoutMs = 5000;
  constexpr int kCommits = 1000;
  std::vector<std::string> paths =
      SplitPaths(StagedPaths(kTimeoutMs).value_or(""));
  if (paths.empty()) return EncodeProposal({});
  std::vector<std::string> packages;
  if (package_scopes_of) packages = package_scopes_of(paths);
  std::string subjects;
  if (NeedsHistory(packages)) {
    subjects = SubjectsTouching(paths, kCommits, kTimeoutMs).value_or("");
  }
  return EncodeProposal(ProposeScope(packages, subjects, convention));
}

int InputEnded(std::ostream& out) {
  WriteLine(out, kInputEnded);
  return 1;
}

// Commits `message` as the command line asks. When git refuses, the message
// is kept for -retry; after a commit, a kept message is removed when
// `forget_kept` says so. `git_dir` is the git directory when it is known.
int CommitMessage(const std::string& message, const ParsedCommandLine& parsed,
                  bool forget_kept, const std::optional<std::string>& git_dir,
                  std::ostream& out, std::ostream& err) {
  // With arguments of its own, git may open an editor or ask questions: at
  // a terminal it gets the terminal.
  GitPassThrough pass{
      .args = parsed.git_args,
      .terminal = !parsed.git_args.empty() && StandardStreamsAreTerminal()};
  const Options& options = parsed.options;
  GitResult result = GitCommit(message, options.amend, options.S, out, pass);
  if (result.failure) WriteLine(out, result.failure->text);
  if (result.refused) {
    KeepMessage(message, git_dir, err);
  } else if (forget_kept && !result.failure) {
    ForgetKeptMessage(git_dir);
  }
  if (result.end_signal != 0) {
    EndBySignal(result.end_signal);
    return 128 + result.end_signal;
  }
  return result.failure ? 1 : result.status;
}

// Commits the message that git refused last time, asking nothing.
int Retry(const ParsedCommandLine& parsed, std::ostream& out,
          std::ostream& err) {
  std::optional<std::string> git_dir = FindGitDirectory();
  std::optional<std::string> message;
  if (git_dir) message = ReadKeptMessage(*git_dir);
  if (!message) {
    WriteLine(err, kNothingKept);
    return 1;
  }
  return CommitMessage(*message, parsed, true, git_dir, out, err);
}

// The workspace of the current work tree, with the team's settings; an
// empty one outside a work tree (a bare repository has none).
// `before_listing` is called, when given, with the workspace's globs just
// before git starts to list the packages' files, for work that goes on
// beside it.
WorkspaceOrFailure CurrentWorkspace(
    const Convention& convention,
    const std::function<void(const WorkspaceGlobs&)>& before_listing) {
  std::optional<std::string> top = WorkTreeTop();
  if (!top) return Workspace();
  WorkspaceDiscovery discovery;
  if (std::optional<Failure> failure =
          discovery.Start(*top, convention.workspace, before_listing)) {
    return *failure;
  }
  return discovery.Finish();
}

// The release modes in an independent workspace: of the package that
// -package names, or of every package (-notes: of the package its tag
// belongs to).
int RunForPackages(const Options& options, const Convention& convention,
                   const Workspace& workspace, std::ostream& out,
                   std::ostream& err) {
  const Package* package = nullptr;
  if (options.package) {
    auto named = PackageNamed(workspace, *options.package);
    if (const Failure* failure = std::get_if<Failure>(&named)) {
      WriteLine(err, failure->text);
      return 2;
    }
    package = std::get<const Package*>(named);
    if (!package->released) {
      WriteLine(err, "包 " + package->name +
                         " 不发布（私有，或其包文件没有 name）；要发布它，请在 "
                         ".git-cmt.toml 的 "
                         "[[packages]] 中列出它");
      return 2;
    }
  }
  if (options.next_version) {
    return PrintPackageVersions(options.pre, workspace, package, convention,
                                out, err);
  }
  if (options.bump) {
    return BumpPackages(options.S, options.pre, workspace, package, convention,
                        out, err);
  }
  if (options.notes) {
    const Package* of_tag = PackageOfTag(workspace, *options.notes);
    if (package != nullptr && of_tag != package) of_tag = nullptr;
    if (of_tag == nullptr && package != nullptr) of_tag = package;
    return WriteNotes(*options.notes, convention, out, err,
                      {.workspace = &workspace, .package = of_tag});
  }
  return WriteChangelog(*options.changelog, convention, out, err,
                        {.workspace = &workspace, .package = package});
}

// The workspace of the current work tree for the dialogue: its file is read
// before the first question, and the git that lists its packages runs
// until the packages' scopes are first needed (at a terminal, beside the
// type question). Owns the discovery, and that git, until then.
class DialogueWorkspace {
 public:
  explicit DialogueWorkspace(const Convention& team) : team_(team) {}
  DialogueWorkspace(const DialogueWorkspace&) = delete;
  DialogueWorkspace& operator=(const DialogueWorkspace&) = delete;

  // Reads the workspace file and starts git; nothing outside a work tree.
  // Fails as `LoadWorkspace` does before git's listing.
  std::optional<Failure> Start() {
    std::optional<std::string> top = WorkTreeTop();
    if (!top) return std::nullopt;
    discovering_ = true;
    std::optional<Failure> failure = discovery_.Start(*top, team_.workspace);
    if (failure) discovering_ = false;
    return failure;
  }

  // The convention with the packages, once the discovery has ended (the
  // first call ends it); nullptr when it failed, as `failure` tells.
  const PackagedConvention* Packaged() {
    if (discovering_) {
      discovering_ = false;
      WorkspaceOrFailure read = discovery_.Finish();
      if (Failure* failure = std::get_if<Failure>(&read)) {
        failure_ = std::move(*failure);
      } else {
        workspace_ = std::get<Workspace>(std::move(read));
      }
    }
    if (failure_) return nullptr;
    if (!convention_) {
      convention_ = WithPackageScopes(team_, workspace_);
      packaged_.convention = &*convention_;
      // The child that works out the proposal has its own copy of the
      // workspace, made once it is here.
      if (!workspace_.empty()) {
        packaged_.package_scopes_of =
            [this](std::span<const std::string> paths) {
              return workspace_.ScopesHolding(paths);
            };
      }
    }
    return &packaged_;
  }

  [[nodiscard]] const Failure& failure() const { return *failure_; }

 private:
  const Convention& team_;
  WorkspaceDiscovery discovery_;
  bool discovering_ = false;
  std::optional<Failure> failure_;
  Workspace workspace_;
  std::optional<Convention> convention_;
  PackagedConvention packaged_;
};

}  // namespace

ParsedCommandLine ParseOptions(std::span<const std::string_view> args,
                               std::string_view program, std::ostream& err) {
  ParsedCommandLine parsed;
  size_t next = 0;
  while (next < args.size()) {
    std::string_view arg = args[next];
    if (arg.size() < 2 || arg[0] != '-') break;
    ++next;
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
        return {.options = {}, .git_args = {}, .exit_status = 0};
      }
      return OptionError("flag provided but not defined: -" + std::string(name),
                         program, err);
    }
    if (spec->text != nullptr) {
      if (!value) {
        if (next == args.size()) {
          return OptionError("flag needs an argument: -" + std::string(name),
                             program, err);
        }
        value = args[next++];
      }
      parsed.options.*(spec->text) = std::string(*value);
      continue;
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
    parsed.options.*(spec->flag) = on;
  }
  parsed.git_args.assign(args.begin() + static_cast<ptrdiff_t>(next),
                         args.end());
  if (parsed.options.author) return parsed;

  // The modes that replace the dialogue exclude each other, and the checks
  // commit nothing that arguments for git could be meant for.
  const Options& options = parsed.options;
  std::vector<std::string_view> modes;
  if (options.check) modes.emplace_back("-check");
  if (options.check_range) modes.emplace_back("-check-range");
  if (options.init) modes.emplace_back("-init");
  if (options.retry) modes.emplace_back("-retry");
  if (options.changelog) modes.emplace_back("-changelog");
  if (options.next_version) modes.emplace_back("-next-version");
  if (options.bump) modes.emplace_back("-bump");
  if (options.notes) modes.emplace_back("-notes");
  if (modes.size() > 1) {
    return OptionError("不能同时使用 " + std::string(modes[0]) + " 和 " +
                           std::string(modes[1]),
                       program, err);
  }
  if (!modes.empty() && !options.retry && !parsed.git_args.empty()) {
    return OptionError(std::string(modes[0]) +
                           " 不接受其他参数: " + Quote(parsed.git_args.front()),
                       program, err);
  }
  if (options.pre) {
    if (!options.next_version && !options.bump) {
      return OptionError("-pre 只能与 -next-version 或 -bump 一起使用", program,
                         err);
    }
    if (!IsPreReleaseIdentifier(*options.pre)) {
      return OptionError("-pre 的标识 " + Quote(*options.pre) +
                             " 无效：应为由字母、数字和 '-' 组成、"
                             "不全是数字的一个标识",
                         program, err);
    }
  }
  if (options.package && !options.changelog && !options.next_version &&
      !options.bump && !options.notes) {
    return OptionError(
        "-package 只能与 -changelog、-next-version、-bump 或 -notes 一起使用",
        program, err);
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
    // As Go's flag package prints it: a back-quoted word of a string
    // option's help names its value, and its quotes go.
    std::string entry = "  -";
    entry += option->name;
    std::string help(option->help);
    if (option->text != nullptr) {
      size_t open = help.find('`');
      size_t close = help.find('`', open + 1);
      std::string value_name = "string";
      if (close != std::string::npos) {
        value_name = help.substr(open + 1, close - open - 1);
        help.erase(close, 1);
        help.erase(open, 1);
      }
      entry += ' ';
      entry += value_name;
    }
    entry += entry.size() <= 4 ? "\t" : "\n    \t";
    text += entry;
    text += help;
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

std::unique_ptr<LineSource> OpenEditorForRepository(
    const Convention& team, const RecallSource& recall,
    const PackagedSource& packaged) {
  // Started once the first question is on the screen, so only at a
  // terminal; the scope question takes what it has handed over by then, and
  // ends it. The editor owns it.
  auto work = std::make_shared<std::unique_ptr<BackgroundWork>>();
  ProposalSource propose{
      .start =
          [work, packaged] {
            const PackagedConvention* with = packaged();
            if (with == nullptr) return;
            *work = std::make_unique<BackgroundWork>([with] {
              return WorkOutProposal(*with->convention,
                                     with->package_scopes_of);
            });
          },
      .take = [work]() -> ScopeProposal {
        if (!*work) return {};
        std::optional<std::string> bytes = (*work)->TakeIfDone();
        work->reset();
        if (!bytes) return {};
        return DecodeProposal(*bytes).value_or(ScopeProposal{});
      }};
  return OpenTerminalEditor(
      TypeNames(team),
      [&team, packaged] {
        constexpr int kCommits = 1000;
        constexpr int kTimeoutMs = 300;
        const PackagedConvention* with = packaged();
        const Convention& convention =
            with != nullptr ? *with->convention : team;
        std::vector<std::string> scopes(convention.scopes.begin(),
                                        convention.scopes.end());
        std::optional<std::string> subjects =
            RecentSubjects(kCommits, kTimeoutMs);
        if (!subjects) return scopes;
        for (std::string& scope : ScopesFromSubjects(*subjects)) {
          if (std::find(scopes.begin(), scopes.end(), scope) == scopes.end()) {
            scopes.push_back(std::move(scope));
          }
        }
        return scopes;
      },
      recall, std::move(propose));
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
  // -init writes the file out, and refuses over one, broken or not.
  if (options.init) return InitConventionFile(out, err);
  // Every other mode, and the dialogue, goes by the team's file, and none
  // goes on over a broken one.
  const ConventionOrFailure loaded = LoadConvention();
  if (const Failure* failure = std::get_if<Failure>(&loaded)) {
    WriteLine(err, failure->text);
    return 2;
  }
  if (options.retry) return Retry(parsed, out, err);
  const Convention& team = std::get<Convention>(loaded);
  // The workspace is read by the modes that use it: the dialogue (its
  // packages' scopes join the team's), the checks when a package's scope
  // matters to them, -bump, and every release mode when each package is
  // released on its own. Otherwise -changelog, -next-version and -notes go
  // by the tags alone.
  const bool independent = team.workspace.independent;
  if (options.package && !independent) {
    WriteLine(err,
              "-package 只用于各包独立发布的工作区"
              "（.git-cmt.toml 的 [workspace] 中 independent = true）");
    return 2;
  }
  if (independent && options.changelog && !options.package) {
    WriteLine(err,
              "各包独立发布，-changelog 要用 -package 指明写哪个包的更新日志");
    return 2;
  }
  if (independent && (options.changelog || options.next_version ||
                      options.notes || options.bump)) {
    WorkspaceOrFailure read = CurrentWorkspace(team, nullptr);
    if (const Failure* failure = std::get_if<Failure>(&read)) {
      WriteLine(err, failure->text);
      return 2;
    }
    return RunForPackages(options, team, std::get<Workspace>(read), out, err);
  }
  if (options.changelog) {
    return WriteChangelog(*options.changelog, team, out, err);
  }
  if (options.next_version) {
    return PrintNextVersion(options.pre, team, out, err);
  }
  if (options.notes) return WriteNotes(*options.notes, team, out, err);
  if (options.check || options.check_range || options.bump) {
    // The hook's message is read first, and its failure told after the
    // workspace's, as ever: a header that names a package needs the staged
    // paths under it, which a git lists beside the one that lists the
    // packages (and, taking longer, starts first), and git's settings, when
    // the message needs them, come from a git that starts before both.
    MessageFile message;
    if (options.check) message = ReadMessageFile(*options.check);
    CapturedRun config;
    StagedGuess staged;
    Workspace workspace;
    if (options.bump || team.workspace.check_scope || !team.other_scopes) {
      const bool hook_checks_scope =
          options.check && team.workspace.check_scope;
      if (options.check) StartConfigListing(message, config);
      WorkspaceOrFailure read =
          CurrentWorkspace(team, [&](const WorkspaceGlobs& globs) {
            if (hook_checks_scope) staged.Start(message, globs, team.workspace);
          });
      if (const Failure* failure = std::get_if<Failure>(&read)) {
        WriteLine(err, failure->text);
        return 2;
      }
      workspace = std::get<Workspace>(std::move(read));
    }
    const Convention convention = WithPackageScopes(team, workspace);
    if (options.check) {
      return CheckFile(message, convention, &workspace, err, &staged, &config);
    }
    if (options.check_range) {
      return CheckRange(*options.check_range, convention, &workspace, err);
    }
    return BumpRelease(options.S, options.pre, convention, workspace, out, err);
  }

  DialogueWorkspace packages(team);
  if (std::optional<Failure> failure = packages.Start()) {
    WriteLine(err, failure->text);
    return 2;
  }
  std::string message;
  bool at_terminal = false;
  std::optional<std::string> git_dir;
  {
    // The answers live only until the message is laid out, and the message
    // takes over the body's storage, so that a huge answer is held once,
    // never twice. The editor goes with them: the terminal is the user's
    // again while git runs.
    // At a terminal, a message that git refused before is told of, and its
    // answers come back under Up.
    auto recall = [&git_dir, &out, &team]() -> RecalledAnswers {
      git_dir = FindGitDirectory();
      std::optional<std::string> kept;
      if (git_dir) kept = ReadKeptMessage(*git_dir);
      if (!kept) return {};
      WriteLine(out, kKeptHint);
      return RecalledFrom(*kept, team);
    };
    std::unique_ptr<LineSource> editor =
        open_editor != nullptr
            ? open_editor(team, recall,
                          [&packages] { return packages.Packaged(); })
            : nullptr;
    at_terminal = editor != nullptr;
    // Through a pipe the packages are waited for before the first question,
    // so that a failure to discover them comes before it; at a terminal
    // they come while the type question is asked.
    if (!at_terminal && packages.Packaged() == nullptr) {
      WriteLine(err, packages.failure().text);
      return 2;
    }
    LineSource& answers = editor ? *editor : static_cast<LineSource&>(in);
    const CommitType* type = InputType(answers, out, team);
    if (type == nullptr) return InputEnded(out);
    const PackagedConvention* packaged = packages.Packaged();
    if (packaged == nullptr) {
      WriteLine(err, packages.failure().text);
      return 2;
    }
    const Convention& convention = *packaged->convention;
    std::optional<std::string> scope =
        InputScope(answers, out, convention, type->Name);
    if (!scope) return InputEnded(out);
    std::string header_start(type->Name);
    if (!scope->empty()) header_start += "(" + *scope + ")";
    header_start += ": ";
    std::optional<std::string> subject =
        InputSubject(answers, out, convention, header_start);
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

  // At a terminal, where a person may have left a message for -retry, a
  // commit supersedes it; a script's commit runs git once, as it always did.
  return CommitMessage(message, parsed, at_terminal, git_dir, out, err);
}

}  // namespace gitcmt
