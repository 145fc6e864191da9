// What the Wine prefix costs the start-up and each game-running check:
// parsing a user.reg of a prefix full of programs (about 2 MB, the size of a
// well-used Proton prefix), and one scan of the system's processes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/ProcessScan.h"
#include "platform/WinePrefix.h"
#include "platform/WineRegistry.h"

namespace {

// Keys and values of the kinds Wine writes, with escapes and wrapped hex.
std::string LargeUserReg() {
  std::vector<platform::WineRegistryKey> keys;
  for (int k = 0; keys.size() < 6000; ++k) {
    platform::WineRegistryKey key{"Software\\Vendor " + std::to_string(k % 97) + "\\Product\\Settings " + std::to_string(k), {}, {}};
    const std::string text = "C:\\Program Files\\Vendor\\Product " + std::to_string(k) + "\\";
    std::vector<std::uint8_t> utf16;
    for (char c : text) utf16.insert(utf16.end(), {static_cast<std::uint8_t>(c), 0});
    utf16.insert(utf16.end(), {0xB2, 0x30, 0, 0});  // a character past ASCII, then the terminator
    key.values.push_back({"Path", platform::kRegSz, utf16});
    key.values.push_back({"Count", platform::kRegDword, {1, 2, 3, 4}});
    key.values.push_back({"Blob", platform::kRegBinary, std::vector<std::uint8_t>(120, 0x5A)});
    keys.push_back(std::move(key));
  }
  return platform::FormatWineRegistry(keys);
}

void BM_ParseUserReg(benchmark::State& state) {
  const std::string text = LargeUserReg();
  std::vector<platform::WineRegistryKey> keys;
  std::string error;
  for (auto _ : state) {
    if (!platform::ParseWineRegistry(text, &keys, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseUserReg)->Unit(benchmark::kMillisecond);

void BM_ScanProcesses(benchmark::State& state) {
  platform::WinePrefix prefix("/nonexistent-prefix");
  for (auto _ : state) benchmark::DoNotOptimize(platform::ProcessRunsFrom("/nonexistent-game/", &prefix));
}
BENCHMARK(BM_ScanProcesses)->Unit(benchmark::kMillisecond);

}  // namespace
