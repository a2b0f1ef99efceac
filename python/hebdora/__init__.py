# SPDX-License-Identifier: MIT
"""Hebdora's Qt classes for PyQt6.

    from PyQt6.QtWidgets import QApplication
    import hebdora

    app = QApplication([])
    model = hebdora.CalendarModel()
    model.addFile("work.ics")
    view = hebdora.WeekView()
    model.follow(view)
    view.setModel(model)

WeekView (the week of events from any item model), the roles it reads them
through (EventRole, also as module-level StartRole, EndRole, ...; an IntEnum,
so a role goes wherever Qt takes an int) and eventRoleNames(), CalendarModel
(iCalendar files as such a model), CalDavClient and CalDavModel (the
calendars of a CalDAV server as such a model) and THebdoraWidget (the
classic control).
"""

# PyQt6's modules first: the extension module's types derive from theirs.
from PyQt6 import QtCore, QtGui, QtWidgets  # noqa: F401

from ._hebdora import hebdora as _ns

WeekView = _ns.WeekView
CalendarModel = _ns.CalendarModel
THebdoraWidget = _ns.THebdoraWidget
CalDavClient = _ns.CalDavClient
CalDavModel = _ns.CalDavModel
CalDavCalendar = _ns.CalDavCalendar
CalDavResource = _ns.CalDavResource
CalDavChange = _ns.CalDavChange
EventRole = _ns.EventRole
StartRole = EventRole.StartRole
EndRole = EventRole.EndRole
AllDayRole = EventRole.AllDayRole
CalendarRole = EventRole.CalendarRole
ColorRole = EventRole.ColorRole
LocationRole = EventRole.LocationRole
UidRole = EventRole.UidRole


def eventRoleNames():
    """{role: name} of the roles WeekView reads: 'title', 'start', 'end', ..."""
    return {role: bytes(name).decode() for role, name in _ns.eventRoleNames().items()}


__all__ = [
    "WeekView", "CalendarModel", "THebdoraWidget", "EventRole", "eventRoleNames",
    "CalDavClient", "CalDavModel", "CalDavCalendar", "CalDavResource", "CalDavChange",
    "StartRole", "EndRole", "AllDayRole", "CalendarRole", "ColorRole", "LocationRole",
    "UidRole",
]
