// SPDX-License-Identifier: MIT
// The application error handler: how errors are described, and that a
// failing handler still leaves one line per error on stderr.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "hebdora/qt/host/ErrorHandler.h"
#include "vcl50/SysUtils.h"

namespace {

TEST(ErrorHandler, DescribesErrorsByClassAndMessage) {
  struct Case {
    std::exception_ptr error;
    std::string text;
  };
  const Case cases[] = {
      {std::make_exception_ptr(vcl::EConvertError("'25:00' is not a valid time")),
       "EConvertError: '25:00' is not a valid time"},
      {std::make_exception_ptr(vcl::EZeroDivide("Floating point division by zero")),
       "EZeroDivide: Floating point division by zero"},
      {std::make_exception_ptr(std::out_of_range("index")), "std::out_of_range: index"},
      {std::make_exception_ptr(42), "unknown exception"},
  };
  for (const Case& c : cases) EXPECT_EQ(vclqt::DescribeError(c.error), c.text);
}

TEST(ErrorHandler, DefaultAndFailingHandlersWriteOneLineToStderr) {
  const auto error = std::make_exception_ptr(vcl::EConvertError("'25:00' is not a valid time"));
  const vclqt::ErrorHandler previous = vclqt::SetErrorHandler({});
  ::testing::internal::CaptureStderr();
  vclqt::ReportError(error);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "hebdora: EConvertError: '25:00' is not a valid time\n");

  vclqt::SetErrorHandler([](std::exception_ptr) { throw std::runtime_error("handler broke"); });
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(vclqt::ReportError(error));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "hebdora: EConvertError: '25:00' is not a valid time\n"
            "hebdora: std::runtime_error: handler broke\n");
  vclqt::SetErrorHandler(previous);
}

}  // namespace
