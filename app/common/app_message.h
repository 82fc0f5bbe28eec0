#pragma once
// The program's own message boxes: captioned "Vardeck", drawn by the
// platform's message box (a window when one can be shown, else standard error).
#include <cstdint>
#include <string>

namespace app {

// Shows Text with the caption "Vardeck" and the given MB_ flags; the answer is not used.
void ShowAppMessage(const std::string& text, uint32_t flags);

// The usage text of the command line: ten lines joined by CR LF, no line
// break after the last.
const std::string& UsageText();

// Shows the usage text with the information icon.
void ShowUsage();

}  // namespace app
