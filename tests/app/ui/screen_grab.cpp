// Saves the screen of the display that DISPLAY names into a PNG file and
// prints how many colours it holds (1: a blank screen, counted up to 256).
// A program of its own, so that it grabs the windows of other processes.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <set>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: screen_grab <file.png>\n", stderr);
    return 2;
  }
  QGuiApplication application(argc, argv);
  const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1]), "PNG")) return 1;
  std::set<QRgb> colours;
  for (int y = 0; y < image.height() && colours.size() < 256; ++y)
    for (int x = 0; x < image.width() && colours.size() < 256; ++x) colours.insert(image.pixel(x, y));
  std::printf("%zu\n", colours.size());
  return 0;
}
