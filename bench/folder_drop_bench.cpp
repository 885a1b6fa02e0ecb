// A folder tree of 100,000 small pictures (100 folders of 1,000) dropped on
// the real main window, offscreen: the time until the last row is listed, and
// the longest the window thread went without turning its event loop meanwhile
// (what a user feels as a frozen window). A timer that fires every 10 ms on
// the window thread records the gaps.
//
//   folder_drop_bench [FOLDER] [FILES]   (default: a temporary folder, 100000)
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "desktop/start_up.h"
#include "main/main_form.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFilesPerFolder = 1000;

void MakeTree(const fs::path& top, int files) {
  for (int i = 0; i < files; ++i) {
    const fs::path folder = top / ("day " + std::to_string(i / kFilesPerFolder));
    if (i % kFilesPerFolder == 0) fs::create_directories(folder);
    std::ofstream(folder / ("IMG_" + std::to_string(i) + ".jpg")) << 'x';
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool ownFolder = argc < 2;
  const fs::path top = ownFolder ? fs::temp_directory_path() / "crovanta-folder-drop-bench" : fs::path(argv[1]);
  const int files = argc > 2 ? std::atoi(argv[2]) : 100000;
  if (!fs::exists(top)) MakeTree(top, files);

  int appArgc = 1;
  QApplication application(appArgc, argv);
  crovanta::ConfigureApplication(application);
  TMainForm form;
  form.show();

  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.restart());
  });
  ticks.start(10);

  QElapsedTimer clock;
  clock.start();
  sinceTick.start();
  form.WMDropFiles({QString::fromStdString(top.string())});
  while (form.ListingDrops()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const qint64 listed = clock.elapsed();

  std::cout << form.FileList->count() << " rows (" << form.ListInfo->text().toStdString() << ") in "
            << listed << " ms; the window thread's longest gap between ticks " << longestGap << " ms\n";
  if (ownFolder) fs::remove_all(top);
  return 0;
}
