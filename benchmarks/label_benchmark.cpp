// From the verdict to each label handed over: the saved record submitted to
// the print queue until the printer has taken the job. ZPL to a listener on
// the loopback port, a job accepted by a CUPS queue of the benchmark's own
// cupsd, a PDF written. Times are wall-clock milliseconds per label.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "label_print/label_print_queue.h"
#include "labels/cups_server.h"
#include "labels/label_runs.h"
#include "support/loopback_listener.h"
#include "support/temp_dir.h"

namespace {

CupsServer* cups = nullptr;

// Each label from Submit to the queue's answer; fails the run on a label
// the printer did not take.
void HandOver(benchmark::State& state, const LineSettings& settings, const std::string& folder,
              bool reject) {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<LabelPrinted> told;
  LabelPrintQueue queue(
      settings, folder,
      [&](const LabelPrinted& printed) {
        std::lock_guard lock(mutex);
        told = printed;
        done.notify_all();
      },
      [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      });
  const RunRecord record =
      reject ? LabelRun(verdict::kFailed, "No hopper") : LabelRun(verdict::kPassed);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    queue.Submit(record);
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return told.has_value(); });
    const auto took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    if (!told->Outcome.Printed) {
      state.SkipWithError(told->Outcome.Problem.c_str());
      break;
    }
    told.reset();
  }
}

void BM_ZplToLoopbackListener(benchmark::State& state) {
  LoopbackListener printer;
  LineSettings settings;
  settings.Printer = PrinterKind::Zpl;
  settings.Host = "127.0.0.1";
  settings.Port = printer.Port();
  HandOver(state, settings, "", state.range(0) != 0);
}

void BM_CupsJobAccepted(benchmark::State& state) {
  if (!cups->Error().empty()) {
    state.SkipWithError(cups->Error().c_str());
    return;
  }
  static const std::string queue = (cups->AddQueue("bench"), "bench");
  LineSettings settings;
  settings.Printer = PrinterKind::System;
  settings.PrinterName = queue;
  settings.SerialSize = settings.RejectSize = {4000, 2000, 300};
  HandOver(state, settings, "", state.range(0) != 0);
}

void BM_PdfWritten(benchmark::State& state) {
  TempDir dir;
  LineSettings settings;
  settings.Printer = PrinterKind::Pdf;
  settings.Folder = dir.Path();
  HandOver(state, settings, dir.Path(), state.range(0) != 0);
}

// 0: the serial label, 1: the reject tag.
BENCHMARK(BM_ZplToLoopbackListener)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK(BM_CupsJobAccepted)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_PdfWritten)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto server = std::make_unique<CupsServer>();
  cups = server.get();
  setenv("CUPS_SERVER", server->Socket().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
