#include "udf/format_text.h"

#include <cstddef>
#include <optional>

namespace tovrik {

namespace {

constexpr std::size_t kSpecifierShown = 31;
// The declared size of FormatStr's result (tovrik.sql): a longer width or
// precision counts as this, so one specifier never asks for more memory than
// a result the server could take.
constexpr long long kNumberLimit = 32767;

// Walks one format, keeping the position in it and the next argument.
class Formatter {
 public:
  Formatter(std::string_view format, std::span<const std::string_view> args)
      : format_(format), args_(args) {}

  std::string Run() {
    while (!AtEnd()) {
      char c = format_[pos_++];
      if (c != '%') {
        out_ += c;
      } else if (!Specifier()) {
        break;
      }
    }
    return std::move(out_);
  }

 private:
  bool AtEnd() const { return pos_ >= format_.size(); }

  // One specifier after its "%"; false when the format ends inside it.
  bool Specifier() {
    std::size_t start = pos_ - 1;
    if (AtEnd()) return false;
    if (format_[pos_] == '%') {
      out_ += format_[pos_++];
      return true;
    }
    bool leftJustify = Dash();
    std::optional<int> number = Number();
    if (AtEnd()) return false;
    if (number && format_[pos_] == ':') {
      ++pos_;
      nextArg_ = static_cast<std::size_t>(*number);
      leftJustify = Dash();
      number = Number();
      if (AtEnd()) return false;
    }
    std::optional<int> precision;
    if (format_[pos_] == '.') {
      ++pos_;
      precision = Number().value_or(0);
      if (AtEnd()) return false;
    }
    ++pos_;  // the type character
    Apply(format_.substr(start, pos_ - start), leftJustify, number.value_or(0), precision);
    return true;
  }

  bool Dash() {
    if (AtEnd() || format_[pos_] != '-') return false;
    ++pos_;
    return true;
  }

  // Digits (saturated at kNumberLimit) or "*"; the star takes the next argument, a text, as
  // the number 0, and uses nothing up when no argument is left.
  std::optional<int> Number() {
    if (AtEnd()) return std::nullopt;
    if (format_[pos_] == '*') {
      ++pos_;
      if (nextArg_ < args_.size()) ++nextArg_;
      return 0;
    }
    if (format_[pos_] < '0' || format_[pos_] > '9') return std::nullopt;
    long long value = 0;
    while (!AtEnd() && format_[pos_] >= '0' && format_[pos_] <= '9') {
      value = value * 10 + (format_[pos_++] - '0');
      if (value > kNumberLimit) value = kNumberLimit;
    }
    return static_cast<int>(value);
  }

  void Apply(std::string_view specifier, bool leftJustify, int width,
             std::optional<int> precision) {
    std::string shown(specifier.substr(0, kSpecifierShown));
    if (nextArg_ >= args_.size()) throw FormatError("No argument for format '" + shown + "'");
    char type = specifier.back();
    if (type != 's' && type != 'S')
      throw FormatError("Format '" + shown + "' invalid or incompatible with argument");
    std::string_view text = args_[nextArg_++];
    if (precision) text = text.substr(0, static_cast<std::size_t>(*precision));
    std::size_t padding =
        static_cast<std::size_t>(width) > text.size() ? static_cast<std::size_t>(width) - text.size() : 0;
    if (!leftJustify) out_.append(padding, ' ');
    out_ += text;
    if (leftJustify) out_.append(padding, ' ');
  }

  std::string_view format_;
  std::span<const std::string_view> args_;
  std::size_t pos_ = 0;
  std::size_t nextArg_ = 0;
  std::string out_;
};

}  // namespace

std::string FormatText(std::string_view format, std::span<const std::string_view> args) {
  return Formatter(format, args).Run();
}

}  // namespace tovrik
