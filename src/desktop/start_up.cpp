#include "desktop/start_up.h"

#include <QApplication>
#include <QIcon>

#include "desktop/app_title.h"
#include "platform/start_meeting.h"
#include "resources/pictures.h"
#include "support/command_answer.h"
#include "version/version.h"

namespace crovanta {

void ConfigureApplication(QApplication& application) {
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  // The product icon is every window's icon.
  QApplication::setWindowIcon(QIcon(QString::fromLatin1(pictures::kProductIcon)));
  // The installed desktop entry (without ".desktop"): the desktop shows its
  // name and icon for our windows and groups them under it.
  QGuiApplication::setDesktopFileName(QStringLiteral("example.balvorn.Crovanta"));
  // Owned windows (preview, About) have a parent, so the main window is the
  // last one that counts: closing it ends the message loop.
  application.setQuitOnLastWindowClosed(true);
}

namespace {

constexpr const char* kHelp =
    "Usage: crovanta [FILE]...\n"
    "Opens the Crovanta window with the FILEs listed, as if they had been dropped on\n"
    "it: cut pixels off the four edges of images and resize them, in batches. The\n"
    "same batch without a window is crovanta-batch.\n"
    "\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "A file whose name starts with a dash is given as ./NAME, or after \"--\".\n";

}  // namespace

StartRequest StartRequestOf(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return StartRequest::Help;
    if (argument == "--version") return StartRequest::Version;
  }
  return StartRequest::Window;
}

int AnswerStartRequest(StartRequest request, std::ostream& out, std::ostream& err) {
  return WriteCommandAnswer(
      "crovanta", request == StartRequest::Help ? std::string(kHelp) : VersionText("crovanta"), out,
      err);
}

StartFilesMeeting::StartFilesMeeting(const QStringList& files,
                                     std::function<void(const QStringList&)> listFiles) {
  platform::NameList names;
  for (const QString& file : files) names.push_back(file.toStdString());
  auto post = [this, listFiles = std::move(listFiles)](platform::NameList later) {
    QStringList laterFiles;
    for (const std::string& name : later) laterFiles << QString::fromStdString(name);
    QMetaObject::invokeMethod(
        &relay_, [listFiles, laterFiles] { listFiles(laterFiles); }, Qt::QueuedConnection);
  };
  platform::Meeting meeting = platform::MeetEarlierStart("crovanta", names, std::move(post));
  handedOver_ = meeting.handedOver;
  receiver_ = std::move(meeting.receiver);
}

StartFilesMeeting::~StartFilesMeeting() = default;

}  // namespace crovanta
