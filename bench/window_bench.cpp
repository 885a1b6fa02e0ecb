// "Execute" in the real main window, offscreen, against the floor of the
// streaming benches (the codec work alone, one thread): 8 x 24 MP JPEG, cut
// 10, 20, 30, 40 and scaled to 1920 wide, timed from the click until the last
// result is in place, with one worker and with one per processor, each also
// with every JPEG decoded by one decoder (as before bands and stages). Rounds run
// in turns with the floor, so a busy machine slows both alike.
//
//   window_bench [input folder] [rounds]   (default: codec-inputs beside the program, 3)
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "codec_bench_inputs.h"
#include "desktop/start_up.h"
#include "floor_timing.h"
#include "imaging/formats/decode_policy.h"
#include "imaging/formats/jpeg_file.h"
#include "main/main_form.h"

namespace crovanta::bench {
namespace {

namespace fs = std::filesystem;

// The window as a user leaves it before the click: the files dropped on it,
// the edges typed, the width chosen.
void PrepareWindow(TMainForm& form, const std::vector<std::string>& files) {
  QStringList names;
  for (const std::string& file : files) names << QString::fromStdString(file);
  form.WMDropFiles(names);
  form.TopEdit->setText("10");
  form.BottomEdit->setText("20");
  form.LeftEdit->setText("30");
  form.RightEdit->setText("40");
  form.WidthRadio->setChecked(true);
  form.ResizeEdit->setEnabled(true);
  form.ResizeEdit->setText("1920");
}

void ExecuteAgainstTheFloor(const std::vector<std::string>& files, const std::string& outFolder,
                            int rounds) {
  std::vector<WorkBitmap> results;
  for (const std::string& file : files) results.push_back(ResultPixels(file));
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const std::vector<unsigned> workerCounts = {1, processors};
  TMainForm form;
  form.show();
  PrepareWindow(form, files);
  Series floor{"floor (codec alone)"};
  std::vector<Series> ours;
  for (unsigned workers : workerCounts) {
    ours.emplace_back("Execute, " + std::to_string(workers) + " worker" + (workers > 1 ? "s" : ""));
    ours.emplace_back("  the same, JPEGs by one decoder each");
  }
  for (int round = 0; round < rounds; ++round) {
    floor.Add(Measure([&] {
                for (std::size_t i = 0; i < files.size(); ++i) {
                  DecodeJpegRows(files[i]);
                  SaveJpegFile(results[i], outFolder + "/floor.jpg");
                }
              }),
              kFiles);
    for (std::size_t j = 0; j < workerCounts.size(); ++j) {
      form.BatchWorkers = workerCounts[j];
      form.BatchDecoding = DecodePolicy{};
      ours[2 * j].Add(Measure([&] { form.StartBt->click(); }), kFiles);
      form.BatchDecoding = OneDecoderPolicy();
      ours[2 * j + 1].Add(Measure([&] { form.StartBt->click(); }), kFiles);
    }
  }
  Report("Execute over 8 x 24 MP JPEG to JPEG, the real window offscreen", floor, ours);
}

}  // namespace
}  // namespace crovanta::bench

int main(int argc, char** argv) {
  using namespace crovanta::bench;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const fs::path here = fs::absolute(fs::path(argv[0])).parent_path();
  const std::string inputFolder = argc > 1 ? argv[1] : (here / "codec-inputs").string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  crovanta::ConfigureApplication(application);
  const crovanta::bench::BenchInputs inputs = PrepareBenchInputs(inputFolder);
  // The files lie in a folder of their own, so their "new files" folder is the bench's.
  const std::string folder = (here / "window-inputs").string();
  const std::vector<std::string> files = EightFiles(inputs.jpegs, folder, ".jpg");
  const std::string outFolder = (here / "window-results").string();
  fs::create_directories(outFolder);
  PrintLoad("at start");
  ExecuteAgainstTheFloor(files, outFolder, rounds);
  PrintLoad("at end");
  return 0;
}
