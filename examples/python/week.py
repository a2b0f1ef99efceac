#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A week of events in a QMainWindow: hebdora.WeekView over a
hebdora.CalendarModel of the .ics files given as arguments, or of a small
built-in calendar around today when none is given.

    PYTHONPATH=<prefix>/lib/python3/dist-packages python3 week.py [work.ics ...]

Options: --quit-after MS closes the window after MS milliseconds (for tests
and screenshots); --grab FILE saves the window to FILE just before.
"""

import argparse
import sys
import traceback

from PyQt6.QtCore import QDate, QTimer
from PyQt6.QtGui import QAction, QKeySequence
from PyQt6.QtWidgets import QApplication, QMainWindow, QMessageBox

import hebdora


def sample_calendar(monday):
    """An iCalendar text with a few events in the week of monday (local times)."""
    def day(offset):
        return monday.addDays(offset).toString("yyyyMMdd")

    events = [
        ("standup", day(0), "T091500", "T093000", "Standup", "RRULE:FREQ=DAILY;COUNT=5"),
        ("review", day(1), "T100000", "T113000", "Design review", "LOCATION:Room 4"),
        ("lunch", day(2), "T120000", "T130000", "Lunch with Ana", ""),
        ("overlap", day(2), "T123000", "T140000", "Budget call", ""),
        ("release", day(3), "T150000", "T170000", "Release 1.0", ""),
    ]
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Hebdora//week.py//EN",
             "X-WR-CALNAME:Sample"]
    for uid, date, start, end, title, extra in events:
        lines += ["BEGIN:VEVENT", "UID:%s@sample.invalid" % uid, "DTSTAMP:20260101T000000Z",
                  "DTSTART:" + date + start, "DTEND:" + date + end, "SUMMARY:" + title]
        if extra:
            lines.append(extra)
        lines.append("END:VEVENT")
    lines += ["BEGIN:VEVENT", "UID:offsite@sample.invalid", "DTSTAMP:20260101T000000Z",
              "DTSTART;VALUE=DATE:" + day(3), "DTEND;VALUE=DATE:" + day(5),
              "SUMMARY:Team offsite", "END:VEVENT", "END:VCALENDAR", ""]
    return "\r\n".join(lines).encode()


class WeekWindow(QMainWindow):
    def __init__(self, files):
        super().__init__()
        self.model = hebdora.CalendarModel(self)
        self.model.problemsReported.connect(self.report)
        self.view = hebdora.WeekView()
        self.model.follow(self.view)
        self.view.setModel(self.model)
        self.setCentralWidget(self.view)
        self.loaded = [path for path in files if self.model.addFile(path)]
        if not files:
            today = QDate.currentDate()
            monday = today.addDays(1 - today.dayOfWeek())
            self.model.addText(sample_calendar(monday), "Sample")
        self.setWindowTitle("Week: " + (", ".join(self.loaded) if files else "sample calendar"))

        bar = self.addToolBar("Week")
        for text, keys, slot in [("Previous", QKeySequence.StandardKey.MoveToPreviousPage,
                                  self.view.showPreviousWeek),
                                 ("Today", QKeySequence("Ctrl+T"), self.view.showToday),
                                 ("Next", QKeySequence.StandardKey.MoveToNextPage,
                                  self.view.showNextWeek)]:
            action = QAction(text, self)
            action.setShortcut(keys)
            action.triggered.connect(slot)
            bar.addAction(action)
        self.view.activated.connect(self.show_event)
        self.view.dateTimeClicked.connect(
            lambda when: self.statusBar().showMessage(when.toString("dddd d MMMM, hh:mm")))
        self.resize(1000, 720)

    def report(self, lines):
        for line in lines:
            print(line, file=sys.stderr)
        self.statusBar().showMessage("%d problem(s) reading the calendars" % len(lines))

    def show_event(self, index):
        start = self.model.data(index, hebdora.StartRole)
        end = self.model.data(index, hebdora.EndRole)
        QMessageBox.information(self, index.data(), "%s to %s" % (
            start.toString("ddd d MMM hh:mm"), end.toString("ddd d MMM hh:mm")))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="*", help="iCalendar files to show")
    parser.add_argument("--quit-after", type=int, metavar="MS")
    parser.add_argument("--grab", metavar="FILE")
    args = parser.parse_args(argv[1:])
    # A Python error in a slot is printed and the program goes on (PyQt6
    # would otherwise end the process).
    sys.excepthook = lambda kind, value, tb: traceback.print_exception(kind, value, tb)
    app = QApplication(argv[:1])
    window = WeekWindow(args.files)
    if args.files and not window.loaded:
        print("none of the files could be read", file=sys.stderr)
        return 2
    window.show()
    if args.quit_after is not None:
        def finish():
            if args.grab and not window.grab().save(args.grab):
                print("cannot save " + args.grab, file=sys.stderr)
                app.exit(1)
                return
            app.quit()
        QTimer.singleShot(args.quit_after, finish)
    return app.exec()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
