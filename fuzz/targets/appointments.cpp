// SPDX-License-Identifier: MIT
// The appointment file reader on any bytes: appointments that the control
// can paint and that write back to a file read as the same, or an
// AppointmentFileError whose message names the line and holds no raw bytes.
#include <cstdint>
#include <sstream>
#include <string>

#include "AppointmentFile.h"
#include "FuzzContract.h"

using hebdora::apps::Appointment;
using hebdora::apps::AppointmentFileError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<Appointment> list;
  const bool read = hebdora::fuzz::Returns<AppointmentFileError>("ReadAppointments", [&] {
    try {
      list = hebdora::apps::ReadAppointments(in);
    } catch (const AppointmentFileError& e) {
      const std::string message = e.what();
      FUZZ_REQUIRE(e.Line >= 1 && message.rfind("line " + std::to_string(e.Line) + ": ", 0) == 0,
                   message);
      for (const char ch : message) {
        const auto byte = static_cast<unsigned char>(ch);
        FUZZ_REQUIRE(byte >= 0x20 && byte != 0x7F, "a raw control byte in: " + message);
      }
      FUZZ_REQUIRE(message.size() < 400, "a long message");
      throw;
    }
  });
  if (!read) return 0;
  for (const Appointment& a : list) {
    FUZZ_REQUIRE(a.Day >= 0 && a.Day <= 6, std::to_string(a.Day));
    FUZZ_REQUIRE(hebdora::apps::IsPaintableTime(a.Start) && hebdora::apps::IsPaintableTime(a.End),
                 a.Start + " " + a.End);
  }
  std::ostringstream out;
  FUZZ_REQUIRE(hebdora::fuzz::Returns<>("WriteAppointments",
                                        [&] { hebdora::apps::WriteAppointments(out, list); }),
               "a read result did not write");
  std::istringstream again(out.str());
  const auto back = hebdora::apps::ReadAppointments(again);
  FUZZ_REQUIRE(back == list, "written appointments read back differently");
  std::ostringstream twice;
  hebdora::apps::WriteAppointments(twice, back);
  FUZZ_REQUIRE(twice.str() == out.str(), "writing is not stable");
  return 0;
}
