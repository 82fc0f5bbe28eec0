// The reference of window_open_bench: a bare window of the same toolkit,
// about the size of the main window, with a line of text and a button.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Bare window");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel("A bare window of the same toolkit"));
  layout->addWidget(new QPushButton("Close"));
  window.resize(450, 551);
  window.show();
  return QApplication::exec();
}
