// SPDX-License-Identifier: MIT
// The calendars of hebdora-render's --caldav accounts: each account's
// calendars discovered and the resources of the shown days fetched, on a
// local event loop, before anything is painted.
#pragma once

#include <QByteArray>
#include <QDate>
#include <stdexcept>
#include <string>
#include <vector>

#include "Options.h"

namespace hebdora::render {

// One calendar object resource: its calendar's display name and its text.
struct FetchedResource {
  std::string calendar;
  QByteArray text;
};

// A server that could not be asked or that refused (exit code 1).
class FetchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The resources of every account's calendars that touch the days first to
// first + days - 1. Raises UsageError for a URL that is refused (not http(s),
// with user information, plain http to a host that is not loopback) or a
// password file that cannot be read, FetchError when a server fails.
// Needs a QCoreApplication.
std::vector<FetchedResource> FetchCalDav(const Options& options, QDate first, int days);

}  // namespace hebdora::render
