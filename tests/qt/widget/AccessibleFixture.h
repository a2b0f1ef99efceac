// SPDX-License-Identifier: MIT
// The calendar under test of the accessibility tests: shown and focused on
// the week of Tuesday 4 January 2000, with two Tuesday appointments listed
// out of time order and one on Wednesday; accessibility events are collected
// (Qt delivers them only while an assistive-technology bridge is active).
#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <vector>

#include "hebdora/qt/THebdoraWidget.h"
#include "qt/AccessibleEvents.h"

namespace hebdora::testing {

using hebdora::THebdoraWidget;

inline std::vector<QString> Names(QAccessibleInterface* parent) {
  std::vector<QString> names;
  for (int i = 0; i < parent->childCount(); ++i)
    names.push_back(parent->child(i)->text(QAccessible::Name));
  return names;
}

class AccessibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QAccessible::setActive(true);
    previous_ = QAccessible::installUpdateHandler(&Capture);
    g_events = &events;
    widget = std::make_unique<THebdoraWidget>();
    widget->setWeekDate(QDateTime(QDate(2000, 1, 4), QTime(0, 0)));
    widget->resize(700, 400);
    hebdora::THebdora& c = widget->control();
    c.SetTime(2, "9:00", "10:30", "Review", "ann", "");  // 0
    c.SetTime(2, "8:00", "8:30", "Standup", "bob", "");  // 1
    c.SetTime(3, "11:00", "12:00", "Lunch", "bob", "");  // 2
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    ASSERT_TRUE(HoldFocus(*widget));
    calendar = QAccessible::queryAccessibleInterface(widget.get());
    ASSERT_NE(calendar, nullptr);
    events.clear();
  }
  void TearDown() override {
    widget.reset();
    g_events = nullptr;
    QAccessible::installUpdateHandler(previous_);
    QAccessible::setActive(false);
  }
  std::vector<Event> Take(QAccessible::Event type) {
    std::vector<Event> taken;
    for (const Event& e : events) {
      if (e.type == type) taken.push_back(e);
    }
    events.clear();
    return taken;
  }

  std::unique_ptr<THebdoraWidget> widget;
  QAccessibleInterface* calendar = nullptr;
  std::vector<Event> events;

 private:
  QAccessible::UpdateHandler previous_ = nullptr;
};

}  // namespace hebdora::testing
