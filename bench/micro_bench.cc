// SPDX-License-Identifier: MIT
// Micro-benchmarks of the paths that every answer goes through: the shared
// line reader, the white-space trimming and the message layout. bench/run
// runs them on the release build; CI only builds them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "convention/convention.h"
#include "dialogue/dialogue.h"

namespace gitcmt {
namespace {

// A source over bytes in memory that, like a pipe, hands out as much as the
// reader asks for.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view data) : data_(data) {}

  long Read(char* buffer, size_t size) override {
    size_t n = std::min(size, data_.size());
    std::memcpy(buffer, data_.data(), n);
    data_.remove_prefix(n);
    return static_cast<long>(n);
  }
  bool IsTerminal() const override { return false; }

 private:
  std::string_view data_;
};

void SetBytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes));
}

// Reads `input` to its end through one reader, each line into a new string
// as the questions do.
void ReadLines(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    MemorySource source(input);
    StdinReader reader(source);
    for (;;) {
      std::string line;
      bool fed = reader.ReadLine(line);
      benchmark::DoNotOptimize(line.data());
      if (!fed) break;
    }
  }
  SetBytes(state, input.size());
}

// range(0) bytes of 32-byte lines.
void BM_ReadShortLines(benchmark::State& state) {
  const std::string line = std::string(31, 'x') + '\n';
  std::string input;
  while (input.size() < static_cast<size_t>(state.range(0))) input += line;
  ReadLines(state, input);
}
BENCHMARK(BM_ReadShortLines)->Arg(1 << 20);

// One line of range(0) bytes, far longer than the reader's buffer.
void BM_ReadOneHugeLine(benchmark::State& state) {
  std::string input(static_cast<size_t>(state.range(0)), 'x');
  input += '\n';
  ReadLines(state, input);
}
BENCHMARK(BM_ReadOneHugeLine)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond);

// Trims `text`: short answers with ASCII, Unicode or no white space around
// them, and a long one with white space at both ends.
void BM_TrimSpace(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::string_view kept = TrimSpace(text);
    benchmark::DoNotOptimize(kept.data());
    benchmark::DoNotOptimize(kept.size());
  }
}
BENCHMARK_CAPTURE(BM_TrimSpace, none, std::string("add login"));
BENCHMARK_CAPTURE(BM_TrimSpace, ascii, std::string(" \t add login \r"));
BENCHMARK_CAPTURE(BM_TrimSpace, unicode,
                  std::string("\u3000\u00a0增加 登录\u2003\u3000"));
BENCHMARK_CAPTURE(BM_TrimSpace, long_answer,
                  "\u3000 " + std::string(1 << 20, 'x') + " \u3000");

// Lays out a commit with a body of range(0) bytes and every other part.
void BM_GenerateCommit(benchmark::State& state) {
  Commit commit{.Type = DefaultConvention().types[1],
                .Scope = "parser",
                .Subject = "handle empty input",
                .Body = std::string(static_cast<size_t>(state.range(0)), 'x'),
                .BreakingChange = "The old entry point is gone.",
                .Closes = "#12"};
  size_t size = 0;
  for (auto _ : state) {
    std::string message = GenerateCommit(commit);
    size = message.size();
    benchmark::DoNotOptimize(message.data());
  }
  SetBytes(state, size);
}
BENCHMARK(BM_GenerateCommit)->Arg(40)->Arg(1 << 20)->Arg(16 << 20);

// The same, from a commit that the layout may take apart, as a run does: the
// message is built in the body's storage. Making each commit is not timed.
void BM_GenerateCommitTakingBody(benchmark::State& state) {
  const std::string body(static_cast<size_t>(state.range(0)), 'x');
  size_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Commit commit{.Type = DefaultConvention().types[1],
                  .Scope = "parser",
                  .Subject = "handle empty input",
                  .Body = body,
                  .BreakingChange = "The old entry point is gone.",
                  .Closes = "#12"};
    commit.Body->reserve(body.size() + 100);
    state.ResumeTiming();
    std::string message = GenerateCommit(std::move(commit));
    size = message.size();
    benchmark::DoNotOptimize(message.data());
  }
  SetBytes(state, size);
}
BENCHMARK(BM_GenerateCommitTakingBody)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace
}  // namespace gitcmt

BENCHMARK_MAIN();
