#pragma once
// Message boxes and the default beep. Callers pass the buttons and the icon as
// MB_ flags and read the answer as an ID value (the constants below); the box
// itself is drawn by the installed presenter. Without one (no display, as
// in scheduled runs) the caption and the text go to standard error; a
// question is asked on the terminal when standard input is one, and otherwise
// answered with its last button (No or Cancel), which changes nothing.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

inline constexpr uint32_t MB_OK = 0x00000000;
inline constexpr uint32_t MB_OKCANCEL = 0x00000001;
inline constexpr uint32_t MB_YESNOCANCEL = 0x00000003;
inline constexpr uint32_t MB_YESNO = 0x00000004;
inline constexpr uint32_t MB_ICONERROR = 0x00000010;
inline constexpr uint32_t MB_ICONQUESTION = 0x00000020;
inline constexpr uint32_t MB_ICONWARNING = 0x00000030;
inline constexpr uint32_t MB_ICONINFORMATION = 0x00000040;
inline constexpr uint32_t MB_SERVICE_NOTIFICATION = 0x00200000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Draws a box and returns the ID of the button pressed.
using MessageBoxPresenter =
    std::function<int(const std::string& caption, const std::string& text, uint32_t flags)>;

// Shows a box with the given caption, text and flags; returns the answer.
int MessageBox(const std::string& caption, const std::string& text, uint32_t flags);

// The console form of a box, as MessageBox shows it without a presenter.
int ConsoleMessageBox(const std::string& caption, const std::string& text, uint32_t flags);

// Installs the presenter that draws boxes (the window layer's, or a test's);
// an empty presenter restores the console form.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Sounds the default beep: the installed beep presenter's (the desktop's),
// else BEL on a terminal, nothing where there is none.
void MessageBeep();

// Installs what sounds the beep; an empty function restores the terminal's.
using BeepPresenter = std::function<void()>;
void SetBeepPresenter(BeepPresenter presenter);

// The terminal's beep, as MessageBeep sounds it without a presenter.
void ConsoleBeep();

}  // namespace platform
