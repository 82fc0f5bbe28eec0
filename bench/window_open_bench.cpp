// From process start to the first paint of the main window with 100 tasks,
// beside a bare window of the same toolkit (bare_window), on the X display
// that DISPLAY names (run it under "xvfb-run -a"). Each round starts both
// programs in turns; a start ends when the program's first window is mapped
// and its pixels show more than a few colours (painted), then the program is
// killed. Reports minimum and median of each and the ratio of the medians
// (goal: at most 2).
//
//   window_open_bench [rounds]      (20 by default)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Display {
 public:
  Display() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X display answers (DISPLAY)");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  ~Display() { xcb_disconnect(connection_); }

  // Drops the events so far (windows of an earlier start going away).
  void Drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }

  // The next top-level window that is mapped, within the deadline.
  xcb_window_t NextMapped(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      xcb_generic_event_t* event = xcb_poll_for_event(connection_);
      if (event == nullptr) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      xcb_window_t window = 0;
      if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
        auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (!map->override_redirect) window = map->window;
      }
      std::free(event);
      if (window != 0) return window;
    }
    throw std::runtime_error("no window was mapped");
  }

  // True once the window's pixels hold more than a few colours.
  bool Painted(xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (geometry == nullptr) return false;
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                          geometry->height, ~0u),
                            nullptr);
    std::free(geometry);
    if (image == nullptr) return false;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
    const int count = xcb_get_image_data_length(image) / 4;
    std::set<uint32_t> colours;
    for (int i = 0; i < count && colours.size() <= 4; i += 7) colours.insert(pixels[i] & 0xFFFFFF);
    std::free(image);
    return colours.size() > 4;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_;
};

// Milliseconds from the start of Program to the first paint of its window.
double TimeToFirstPaint(Display& display, const std::string& program) {
  display.Drain();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + program);
  const Clock::time_point deadline = start + std::chrono::seconds(30);
  const xcb_window_t window = display.NextMapped(deadline);
  while (!display.Painted(window)) {
    if (Clock::now() > deadline) throw std::runtime_error(program + " painted nothing");
  }
  const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return milliseconds;
}

// A copy of vardeck with 100 tasks in the settings file beside it.
std::string InstallWithTasks(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path program = folder / "vardeck";
  fs::copy_file(VARDECK_PROGRAM, program, fs::copy_options::overwrite_existing);
  std::ofstream ini(folder / "vardeck.ini");
  for (int task = 1; task <= 100; ++task) {
    ini << "[Task " << task << "]\nUser=SYSDBA\nPass=\nServer=127.0.0.1\nLocation=/srv/backups/" << task
        << "\nDB=/data/database" << task << ".fdb\nDoArchive=1\nRestoreTest=1\nDoSendMail=0\n"
        << "Address=ops@example.test\nSender=vardeck@example.test\nMailServer=smtp.example.test\n";
  }
  return program.string();
}

struct Figures {
  double min, median;
};

Figures Summary(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return {values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  try {
    Display display;
    const fs::path folder = fs::temp_directory_path() / ("window_open_bench-" + std::to_string(::getpid()));
    const std::string vardeck = InstallWithTasks(folder);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    TimeToFirstPaint(display, BARE_WINDOW);  // warms the file cache for both
    TimeToFirstPaint(display, vardeck);
    std::vector<double> main_window, bare_window;
    for (int round = 0; round < rounds; ++round) {
      main_window.push_back(TimeToFirstPaint(display, vardeck));
      bare_window.push_back(TimeToFirstPaint(display, BARE_WINDOW));
    }
    fs::remove_all(folder);
    const Figures main_figures = Summary(main_window), bare_figures = Summary(bare_window);
    std::printf("start to first paint, %d rounds (min / median, ms)\n", rounds);
    std::printf("  main window, 100 tasks  %8.1f / %8.1f\n", main_figures.min, main_figures.median);
    std::printf("  bare window             %8.1f / %8.1f\n", bare_figures.min, bare_figures.median);
    std::printf("  ratio of the medians    %8.2f   (goal: at most 2)\n", main_figures.median / bare_figures.median);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_open_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
