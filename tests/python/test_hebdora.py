# SPDX-License-Identifier: MIT
"""The hebdora package under PyQt6: the types, the view over a
QStandardItemModel and a CalendarModel, signals into Python slots, and a
Python exception raised in a slot."""

import gc
import sys
import unittest

from PyQt6.QtCore import QDate, QDateTime, QPoint, Qt, QTime, QTimeZone
from PyQt6.QtGui import QStandardItem, QStandardItemModel
from PyQt6.QtTest import QTest
from PyQt6.QtWidgets import QApplication

import hebdora

MONDAY = QDate(2026, 1, 12)
UTC = QTimeZone(b"UTC")


def at(day, hour, minute=0):
    return QDateTime(MONDAY.addDays(day), QTime(hour, minute), UTC)


def event_item(title, start, end, all_day=False):
    item = QStandardItem(title)
    item.setData(start, hebdora.StartRole)
    item.setData(end, hebdora.EndRole)
    item.setData(all_day, hebdora.AllDayRole)
    return item


class Recorder:
    """A Python slot that keeps what it was called with."""

    def __init__(self):
        self.calls = []

    def __call__(self, *args):
        self.calls.append(args)


def make_view(model=None):
    view = hebdora.WeekView()
    view.setTimeZone(UTC)
    view.setFirstDayOfWeek(Qt.DayOfWeek.Monday)
    view.setWeek(MONDAY)
    view.setScrollTime(QTime(8, 0))
    view.resize(900, 700)
    if model is not None:
        view.setModel(model)
    view.show()
    QTest.qWaitForWindowExposed(view)
    return view


class TypesTest(unittest.TestCase):
    def test_roles_are_the_numbers_qt_sees(self):
        base = Qt.ItemDataRole.UserRole.value + 0x4800
        roles = [hebdora.StartRole, hebdora.EndRole, hebdora.AllDayRole, hebdora.CalendarRole,
                 hebdora.ColorRole, hebdora.LocationRole, hebdora.UidRole]
        self.assertEqual([int(r) for r in roles], list(range(base, base + 7)))
        self.assertIs(hebdora.EventRole(base), hebdora.StartRole)
        names = hebdora.eventRoleNames()
        self.assertEqual(names[0], "title")
        self.assertEqual(names[int(hebdora.StartRole)], "start")
        self.assertEqual(names[int(hebdora.AllDayRole)], "allDay")
        self.assertEqual(names[Qt.ItemDataRole.ToolTipRole.value], "toolTip")

    def test_classes_are_pyqt_types(self):
        from PyQt6.QtCore import QAbstractListModel
        from PyQt6.QtWidgets import QAbstractItemView, QWidget
        self.assertTrue(issubclass(hebdora.WeekView, QAbstractItemView))
        self.assertTrue(issubclass(hebdora.CalendarModel, QAbstractListModel))
        self.assertTrue(issubclass(hebdora.THebdoraWidget, QWidget))


def own_signals(cls, base):
    """The names of the signals cls's C++ meta-object adds to base's."""
    meta = cls.staticMetaObject
    names = set()
    for i in range(base.staticMetaObject.methodCount(), meta.methodCount()):
        method = meta.method(i)
        if method.methodType() == method.MethodType.Signal:
            names.add(bytes(method.name()).decode())
    return names


def own_properties(cls, base):
    meta = cls.staticMetaObject
    return {meta.property(i).name()
            for i in range(base.staticMetaObject.propertyCount(), meta.propertyCount())}


class CompletenessTest(unittest.TestCase):
    """Every signal of the C++ classes is bound, and every property reads
    through the meta-object (a class extended in C++ shows up here)."""

    def test_every_signal_is_bound(self):
        from PyQt6.QtCore import QAbstractListModel, QObject
        from PyQt6.QtWidgets import QAbstractItemView, QWidget
        for cls, base in [(hebdora.WeekView, QAbstractItemView),
                          (hebdora.CalendarModel, QAbstractListModel),
                          (hebdora.THebdoraWidget, QWidget),
                          (hebdora.CalDavClient, QObject),
                          (hebdora.CalDavModel, QAbstractListModel)]:
            signals = own_signals(cls, base)
            self.assertTrue(signals, cls)
            for name in signals:
                self.assertIn(name, vars(cls), "%s.%s is not bound" % (cls.__name__, name))

    def test_every_property_reads(self):
        from PyQt6.QtWidgets import QAbstractItemView
        view = hebdora.WeekView()
        for name in own_properties(hebdora.WeekView, QAbstractItemView):
            self.assertIsNotNone(view.property(name), name)


class WeekViewTest(unittest.TestCase):
    def test_properties_through_methods_and_meta_object(self):
        view = hebdora.WeekView()
        changed = Recorder()
        view.daysChanged.connect(changed)
        for asked, kept in [(5, 5), (0, 1), (12, 7)]:
            view.setDays(asked)
            self.assertEqual(view.days(), kept)
            self.assertEqual(view.property("days"), kept)
        self.assertEqual(changed.calls, [(5,), (1,), (7,)])
        self.assertTrue(view.setProperty("hourHeight", 60))
        self.assertEqual(view.hourHeight(), 60)
        view.setWorkdayStart(QTime(7, 30))
        self.assertEqual(view.property("workdayStart"), QTime(7, 30))
        view.setFirstDayOfWeek(Qt.DayOfWeek.Sunday)
        view.setWeek(QDate(2026, 1, 14))
        self.assertEqual(view.week(), QDate(2026, 1, 11))
        # Keyword arguments set properties and connect signals, as for PyQt's own classes.
        weeks = Recorder()
        configured = hebdora.WeekView(days=5, hourHeight=80, weekChanged=weeks)
        self.assertEqual((configured.days(), configured.hourHeight()), (5, 80))
        configured.showNextWeek()
        self.assertEqual(len(weeks.calls), 1)

    def test_standard_item_model_rects_and_hits(self):
        model = QStandardItemModel()
        model.appendRow(event_item("Review", at(1, 9), at(1, 10, 30)))
        model.appendRow(event_item("Offsite", at(2, 0), at(4, 0), all_day=True))
        model.appendRow(event_item("Next week", at(8, 9), at(8, 10)))
        view = make_view(model)
        for row in (0, 1):
            index = model.index(row, 0)
            rect = view.visualRect(index)
            self.assertFalse(rect.isEmpty(), row)
            self.assertEqual(view.indexAt(rect.center()), index, row)
        self.assertTrue(view.visualRect(model.index(2, 0)).isEmpty())
        # The timed event's box spans its times on Tuesday's column.
        rect = view.visualRect(model.index(0, 0))
        top = view.dateTimeAt(QPoint(rect.center().x(), rect.top() + 1))
        self.assertEqual(top.date(), MONDAY.addDays(1))
        self.assertEqual(top.time().hour(), 9)
        self.assertEqual(view.dateTimeAt(QPoint(rect.center().x(), rect.bottom())).time().hour(), 10)
        # Rows come and go with the model.
        model.removeRow(0)
        self.assertTrue(view.visualRect(model.index(0, 0)).isValid())
        self.assertEqual(view.indexAt(rect.center()).isValid(), False)

    def test_signals_with_model_index_and_date_time_reach_python(self):
        model = QStandardItemModel()
        model.appendRow(event_item("Review", at(1, 9), at(1, 10, 30)))
        view = make_view(model)
        clicked, free = Recorder(), Recorder()
        view.clicked.connect(clicked)
        view.dateTimeClicked.connect(free)
        rect = view.visualRect(model.index(0, 0))
        QTest.mouseClick(view.viewport(), Qt.MouseButton.LeftButton, pos=rect.center())
        self.assertEqual(len(clicked.calls), 1)
        self.assertEqual(clicked.calls[0][0], model.index(0, 0))
        # Free grid below the event, an hour later.
        spot = QPoint(rect.center().x(), rect.bottom() + 2 * view.hourHeight())
        QTest.mouseClick(view.viewport(), Qt.MouseButton.LeftButton, pos=spot)
        self.assertEqual(len(free.calls), 1)
        when = free.calls[0][0]
        self.assertIsInstance(when, QDateTime)
        self.assertEqual(when, view.dateTimeAt(spot))
        self.assertEqual(when.date(), MONDAY.addDays(1))
        weeks = Recorder()
        view.weekChanged.connect(weeks)
        view.showNextWeek()
        view.showPreviousWeek()
        self.assertEqual(weeks.calls, [(MONDAY.addDays(7),), (MONDAY,)])

    def test_python_subclass_keeps_the_views_own_virtuals(self):
        class Counting(hebdora.WeekView):
            def __init__(self):
                super().__init__()
                self.hits = 0

            def indexAt(self, point):
                self.hits += 1
                return super().indexAt(point)

        model = QStandardItemModel()
        model.appendRow(event_item("Review", at(1, 9), at(1, 10)))
        view = Counting()
        view.setTimeZone(UTC)
        view.setFirstDayOfWeek(Qt.DayOfWeek.Monday)
        view.setWeek(MONDAY)
        view.setScrollTime(QTime(8, 0))
        view.resize(900, 700)
        view.setModel(model)
        view.show()
        QTest.qWaitForWindowExposed(view)
        rect = view.visualRect(model.index(0, 0))
        self.assertFalse(rect.isEmpty())
        before = view.hits
        self.assertEqual(view.indexAt(rect.center()), model.index(0, 0))
        self.assertEqual(view.hits, before + 1)
        # Qt's own calls go through the override too.
        before = view.hits
        clicked = Recorder()
        view.clicked.connect(clicked)
        QTest.mouseClick(view.viewport(), Qt.MouseButton.LeftButton, pos=rect.center())
        self.assertGreater(view.hits, before)
        self.assertEqual(len(clicked.calls), 1)


class ExceptionInSlotTest(unittest.TestCase):
    """PyQt6 calls qFatal for an exception that a slot (or a Python override
    of a virtual) leaves unhandled, unless sys.excepthook is replaced; with a
    hook the process goes on."""

    def test_process_survives_with_excepthook(self):
        seen = []
        previous = sys.excepthook
        sys.excepthook = lambda kind, value, tb: seen.append(value)
        try:
            view = hebdora.WeekView()
            after = Recorder()

            def failing(first):
                raise RuntimeError("slot failed for %s" % first.toString(Qt.DateFormat.ISODate))

            view.weekChanged.connect(failing)
            view.weekChanged.connect(after)
            view.setWeek(QDate(2026, 3, 4))
            view.showNextWeek()
        finally:
            sys.excepthook = previous
        self.assertEqual(len(seen), 2)
        self.assertIsInstance(seen[0], RuntimeError)
        self.assertIn("slot failed", str(seen[0]))
        # The other slot still ran each time, and the view still works.
        self.assertEqual(len(after.calls), 2)
        self.assertEqual(view.week(), after.calls[1][0])

    def test_process_survives_an_exception_in_a_virtual(self):
        class Failing(hebdora.WeekView):
            def indexAt(self, point):
                raise ValueError("indexAt failed")

        seen = []
        previous = sys.excepthook
        sys.excepthook = lambda kind, value, tb: seen.append(value)
        try:
            view = Failing()
            view.resize(600, 500)
            view.show()
            QTest.qWaitForWindowExposed(view)
            # Qt asks the view for the event under a click: the Python override raises.
            QTest.mouseClick(view.viewport(), Qt.MouseButton.LeftButton, pos=QPoint(300, 300))
            self.assertEqual(view.days(), 7)
            # Gone before the hook is, so no later pointer event reaches it.
            view.hide()
            del view
            gc.collect()
        finally:
            sys.excepthook = previous
        self.assertTrue(seen)
        self.assertTrue(all(isinstance(e, ValueError) for e in seen))


ICS = b"""BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Hebdora//Python test//EN
X-WR-CALNAME:Work
BEGIN:VEVENT
UID:review@example.com
DTSTAMP:20260101T000000Z
DTSTART:20260113T090000Z
DTEND:20260113T103000Z
SUMMARY:Review
LOCATION:Room 4
END:VEVENT
BEGIN:VEVENT
UID:standup@example.com
DTSTAMP:20260101T000000Z
DTSTART:20260112T083000Z
DTEND:20260112T084500Z
RRULE:FREQ=DAILY;COUNT=5
SUMMARY:Standup
END:VEVENT
END:VCALENDAR
"""


class CalendarModelTest(unittest.TestCase):
    def test_model_follows_the_view(self):
        model = hebdora.CalendarModel()
        problems = Recorder()
        model.problemsReported.connect(problems)
        self.assertTrue(model.addText(ICS, "work"))
        self.assertEqual(problems.calls, [])
        view = make_view()
        self.assertTrue(model.follow(view))
        self.assertIs(model.followed(), view)
        view.setModel(model)
        self.assertEqual((model.first(), model.days()), (MONDAY, 7))
        titles = sorted(model.data(model.index(r, 0)) for r in range(model.rowCount()))
        self.assertEqual(titles, ["Review"] + ["Standup"] * 5)
        review = next(model.index(r, 0) for r in range(model.rowCount())
                      if model.data(model.index(r, 0)) == "Review")
        self.assertEqual(model.data(review, hebdora.StartRole), at(1, 9))
        self.assertEqual(model.data(review, hebdora.LocationRole), "Room 4")
        self.assertEqual(model.data(review, hebdora.CalendarRole), "Work")
        self.assertEqual(bytes(model.roleNames()[int(hebdora.UidRole)]), b"uid")
        self.assertEqual(view.indexAt(view.visualRect(review).center()), review)
        ranges = Recorder()
        model.rangeChanged.connect(ranges)
        view.showNextWeek()
        self.assertEqual(ranges.calls, [(MONDAY.addDays(7), 7)])
        self.assertEqual(model.rowCount(), 0)

    def test_bad_input_is_reported(self):
        model = hebdora.CalendarModel()
        problems = Recorder()
        model.problemsReported.connect(problems)
        self.assertFalse(model.addText(b"not a calendar", "broken"))
        self.assertEqual(len(problems.calls), 1)
        self.assertTrue(problems.calls[0][0])
        self.assertTrue(all("broken" in line for line in model.problems()))
        self.assertFalse(model.setRange(QDate(2026, 1, 1), 0))
        self.assertFalse(model.addFile("/nonexistent/calendar.ics"))
        self.assertFalse(model.follow(hebdora.CalendarModel()))
        self.assertEqual(model.editScope(), hebdora.CalendarModel.EditScope.ThisOccurrence)
        scopes = Recorder()
        model.editScopeChanged.connect(scopes)
        model.setEditScope(hebdora.CalendarModel.EditScope.AllOccurrences)
        self.assertEqual(scopes.calls, [(hebdora.CalendarModel.EditScope.AllOccurrences,)])


class CalDavTest(unittest.TestCase):
    """The client's checks and the model over it, without a server."""

    def test_client_settings(self):
        from PyQt6.QtCore import QUrl
        client = hebdora.CalDavClient()
        for url, ok in [("https://dav.example.org/cal/", True), ("http://127.0.0.1:5232/", True),
                        ("http://dav.example.org/", False), ("https://ann:pw@dav.example.org/", False),
                        ("ftp://dav.example.org/", False)]:
            self.assertEqual(client.setServer(QUrl(url)), ok, url)
        self.assertEqual(client.server(), QUrl("http://127.0.0.1:5232/"))
        client.setTimeout(2500)
        self.assertEqual(client.timeout(), 2500)
        client.setPollInterval(60000)
        self.assertEqual(client.pollInterval(), 60000)
        self.assertEqual(client.pendingChanges(), [])
        self.assertEqual(client.calendars(), [])
        self.assertFalse(client.busy())
        self.assertFalse(client.setPasswordFile("/nonexistent/password"))

    def test_model_keeps_its_client_and_follows_the_view(self):
        import gc
        model = hebdora.CalDavModel(hebdora.CalDavClient())
        gc.collect()
        self.assertIsInstance(model.client(), hebdora.CalDavClient)
        self.assertFalse(model.client().busy())
        view = make_view()
        self.assertTrue(model.follow(view))
        view.setModel(model)
        self.assertEqual((model.first(), model.days(), model.rowCount()), (MONDAY, 7, 0))
        self.assertEqual(bytes(model.roleNames()[int(hebdora.StartRole)]), b"start")
        change = hebdora.CalDavChange()
        self.assertEqual(change.kind, hebdora.CalDavChange.Kind.Put)
        self.assertFalse(change.conflicted)


class THebdoraWidgetTest(unittest.TestCase):
    def test_properties_and_signals(self):
        widget = hebdora.THebdoraWidget()
        weeks = Recorder()
        widget.weekChanged.connect(weeks)
        widget.setWeek(QDate(2026, 1, 14))
        self.assertEqual(widget.week(), QDate(2026, 1, 11))
        self.assertEqual(weeks.calls, [(QDate(2026, 1, 11),)])
        self.assertEqual(widget.property("WeekDate"), QDateTime(QDate(2026, 1, 14), QTime(0, 0)))
        self.assertTrue(widget.setProperty("DayStart", "7:00"))
        self.assertEqual(widget.dayStart(), "7:00")
        self.assertEqual(widget.property("DayStart"), "7:00")
        for day, start, end, ok in [(1, "9:00", "10:30", True), (7, "9:00", "10:00", False),
                                    (2, "25:00", "26:00", False)]:
            self.assertEqual(widget.addAppointment(day, start, end, "Review"), ok, (day, start))
        widget.clearAppointments()

    def test_click_reaches_python_with_a_date_time(self):
        widget = hebdora.THebdoraWidget()
        widget.setWeek(QDate(2026, 1, 14))
        widget.resize(widget.sizeHint())
        widget.show()
        QTest.qWaitForWindowExposed(widget)
        clicks = Recorder()
        widget.clicked.connect(clicks)
        # Monday's column (columns of 100 pixels from Sunday), inside the day;
        # the control takes the day from the pointer's last move.
        QTest.mouseMove(widget, QPoint(150, 200))
        QTest.mouseClick(widget, Qt.MouseButton.LeftButton, pos=QPoint(150, 200))
        self.assertEqual(len(clicks.calls), 1)
        when = clicks.calls[0][0]
        self.assertIsInstance(when, QDateTime)
        self.assertEqual(when.date(), QDate(2026, 1, 12))


if __name__ == "__main__":
    app = QApplication(sys.argv[:1])
    unittest.main()
