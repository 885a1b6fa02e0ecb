// Makes the product icon's hicolor theme sizes from its one drawn size:
//   crovanta-icon-sizes SOURCE.png OUTPUT_ROOT NAME SIZE...
// writes OUTPUT_ROOT/SIZExSIZE/apps/NAME.png for each SIZE. The drawn size is
// copied byte for byte; the others are scaled smoothly with their alpha.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <cstdio>

namespace {

int Fail(const QString& text) {
  std::fprintf(stderr, "crovanta-icon-sizes: %s\n", qPrintable(text));
  return 1;
}

bool WriteSize(const QString& sourcePath, const QImage& source, int size, const QString& target) {
  if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
  QFile::remove(target);
  if (source.width() == size && source.height() == size) return QFile::copy(sourcePath, target);
  const QImage scaled = source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return scaled.save(target, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Fail("usage: SOURCE.png OUTPUT_ROOT NAME SIZE...");
  const QString sourcePath = QString::fromLocal8Bit(argv[1]);
  const QString outputRoot = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  QImage source(sourcePath);
  if (source.isNull()) return Fail("cannot read " + sourcePath);
  if (source.width() != source.height()) return Fail(sourcePath + " is not square");
  // Premultiplied alpha keeps transparent pixels from bleeding their colour into the edges.
  source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int i = 4; i < argc; ++i) {
    bool isNumber = false;
    const int size = QString::fromLocal8Bit(argv[i]).toInt(&isNumber);
    if (!isNumber || size <= 0) return Fail(QStringLiteral("not a size: ") + argv[i]);
    const QString target = QStringLiteral("%1/%2x%2/apps/%3.png").arg(outputRoot).arg(size).arg(name);
    if (!WriteSize(sourcePath, source, size, target)) return Fail("cannot write " + target);
  }
  return 0;
}
