/*
 * Builds the two file type icons as SVG text, each held in a function-local static string, so
 * every call returns a reference to the same object, built on the first call and kept until the
 * process ends.
 */
#include "app/shell/file_type_icons.h"

namespace app {

// A database: three stacked discs.
const std::string& DatabaseIconSvg() {
  // C++ builds a function-local static once even when the first calls come from several threads at
  // the same time.
  static const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">\n"
      "  <path d=\"M8 10v28c0 3.3 7.2 6 16 6s16-2.7 16-6V10\" fill=\"#c4572a\" stroke=\"#6b2a10\" stroke-width=\"2\"/>\n"
      "  <ellipse cx=\"24\" cy=\"10\" rx=\"16\" ry=\"6\" fill=\"#e8875a\" stroke=\"#6b2a10\" stroke-width=\"2\"/>\n"
      "  <path d=\"M8 20c0 3.3 7.2 6 16 6s16-2.7 16-6M8 29c0 3.3 7.2 6 16 6s16-2.7 16-6\" fill=\"none\" "
      "stroke=\"#6b2a10\" stroke-width=\"2\"/>\n"
      "</svg>\n";
  return svg;
}

// A backup: a box holding a disc, with an arrow into it.
const std::string& BackupIconSvg() {
  // Uses the same 48-by-48 canvas as the database icon and the same disc colours.
  static const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">\n"
      "  <rect x=\"4\" y=\"18\" width=\"40\" height=\"26\" rx=\"3\" fill=\"#3a6ea5\" stroke=\"#1c3a5a\" "
      "stroke-width=\"2\"/>\n"
      "  <ellipse cx=\"24\" cy=\"31\" rx=\"10\" ry=\"5\" fill=\"#e8875a\" stroke=\"#6b2a10\" stroke-width=\"2\"/>\n"
      "  <path d=\"M24 2v14M17 10l7 7 7-7\" fill=\"none\" stroke=\"#1c3a5a\" stroke-width=\"3\" "
      "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
      "</svg>\n";
  return svg;
}

}  // namespace app
