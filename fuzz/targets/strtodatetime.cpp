// SPDX-License-Identifier: MIT
// StrToDateTime of any text under any short date format: a finite value or
// EConvertError with the documented message; a plain time text agrees with a
// small independent reader of H:M[:S[.ZZZ]], alone and behind a date.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DateFormats.h"

using namespace hebdora::fuzz;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads exactly 1 to maxDigits digits at s[i...]; nullopt when there are none or more.
std::optional<long> Digits(std::string_view s, std::size_t& i, std::size_t minDigits,
                           std::size_t maxDigits) {
  const std::size_t from = i;
  long value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (i - from < 4) value = value * 10 + (s[i] - '0');  // longer runs are refused below
    ++i;
  }
  if (i - from < minDigits || i - from > maxDigits) return std::nullopt;
  return value;
}

struct Reference {
  bool applies = false;  // the text has the plain form the reference reads
  bool valid = false;
  long double value = 0;
};

// Blanks, H:M with 1-2 digit fields, optional :S (1-2 digits) and .ZZZ (3
// digits), blanks. Other texts are left to the contract checks alone.
Reference ReadPlainTime(std::string_view s) {
  Reference r;
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  const auto h = Digits(s, i, 1, 2);
  if (!h || i >= s.size() || s[i++] != ':') return r;
  const auto m = Digits(s, i, 1, 2);
  if (!m) return r;
  long sec = 0, ms = 0;
  if (i < s.size() && s[i] == ':') {
    ++i;
    const auto sv = Digits(s, i, 1, 2);
    if (!sv) return r;
    sec = *sv;
    if (i < s.size() && s[i] == '.') {
      ++i;
      const auto z = Digits(s, i, 3, 3);
      if (!z) return r;
      ms = *z;
    }
  }
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i != s.size()) return r;
  r.applies = true;
  r.valid = *h <= 23 && *m <= 59 && sec <= 59;
  r.value = static_cast<long double>(*h * 3600000L + *m * 60000L + sec * 1000L + ms) / 86400000.0L;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  ChooseShortDateFormat(input);
  const long long day = input.ConsumeIntegralInRange(kFirstSerial, kLastSerial);
  const std::string text = input.ConsumeRemainingBytesAsString();
  double value = 0;
  std::string message;
  const bool read = Returns<vcl::EConvertError>("StrToDateTime", [&] {
    try {
      value = vcl::StrToDateTime(text);
    } catch (const vcl::EConvertError& e) {
      message = e.Message();
      throw;
    }
  });
  if (read) {
    FUZZ_REQUIRE(std::isfinite(value), text);
  } else {
    FUZZ_REQUIRE(message == "'" + text + "' is not a valid time" ||
                     message == "'" + text + "' is not a valid date and time",
                 message);
  }
  const Reference ref = ReadPlainTime(text);
  if (ref.applies) {
    FUZZ_REQUIRE(read == ref.valid, text);
    if (read) {
      FUZZ_REQUIRE(value == static_cast<double>(ref.value),
                   text + " gave " + std::to_string(value));
      FUZZ_REQUIRE(value >= 0 && value < 1, text);

      // The same time behind a date as DateToStr writes it: the day plus the
      // time, or minus it before 1899-12-30, as TDateTime stores it.
      const std::string dated = vcl::DateToStr(static_cast<double>(day)) + " " + text;
      double both = 0;
      FUZZ_REQUIRE(Returns<>("StrToDateTime of a date and a time",
                             [&] { both = vcl::StrToDateTime(dated); }),
                   dated + " under " + vcl::ShortDateFormat());
      const long double date = static_cast<long double>(day);
      const auto at = [&](long double time) {
        return static_cast<double>(day < 0 ? date - time : date + time);
      };
      FUZZ_REQUIRE(both == at(ref.value) || both == at(static_cast<double>(ref.value)),
                   dated + " gave " + std::to_string(both));
    }
  }
  return 0;
}
