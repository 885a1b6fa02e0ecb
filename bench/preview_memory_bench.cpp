// The memory a large preview holds, in the real main window offscreen: the
// resident size before the preview, while it shows a 100 megapixel photo and
// after it was asked again for the same photo, after its row was removed,
// after the preview was closed, and the peak over all of these.
//
//   preview_memory_bench [JPEG]   (default: a 10000 x 10000 JPEG made in the
//                                  temporary folder on first run)
#include <QApplication>
#include <QListWidget>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "desktop/start_up.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/work_bitmap.h"
#include "main/main_form.h"
#include "preview/prev_form.h"

namespace {

namespace fs = std::filesystem;

// A smooth gradient: a photo's size without a photo's cost to make.
void MakePhoto(const fs::path& path, int side) {
  crovanta::WorkBitmap picture;
  picture.Reset(side, side, crovanta::PixelFormat::Bgr24, crovanta::InitialPixels::Undefined);
  for (int y = 0; y < side; ++y) {
    std::uint8_t* pixel = picture.ScanLine(y);
    for (int x = 0; x < side; ++x, pixel += 3) {
      pixel[0] = std::uint8_t(x * 255 / side);
      pixel[1] = std::uint8_t(y * 255 / side);
      pixel[2] = std::uint8_t((x + y) * 127 / side);
    }
  }
  crovanta::SaveJpegFile(picture, path.string());
}

// VmRSS or VmHWM of this process in MiB, from /proc/self/status.
long StatusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1)) / 1024;
  }
  return -1;
}

void Report(const char* moment) {
  QApplication::processEvents();
  std::cout << moment << ": " << StatusMiB("VmRSS") << " MiB resident\n";
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const fs::path photo =
      argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "crovanta-preview-100mp.jpg";
  if (!fs::exists(photo)) MakePhoto(photo, 10000);

  int appArgc = 1;
  QApplication application(appArgc, argv);
  crovanta::ConfigureApplication(application);
  TMainForm form;
  form.show();
  form.FileList->addItem(QString::fromStdString(photo.string()));
  form.FileList->setCurrentRow(0);
  Report("window open");

  form.PrevBtClick();
  Report("preview shows the photo");
  form.PrevBtClick();
  Report("preview asked again");
  form.FileList->clear();
  Report("its row removed");
  if (PrevForm != nullptr) PrevForm->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Report("preview closed");
  std::cout << "peak: " << StatusMiB("VmHWM") << " MiB resident\n";
}
