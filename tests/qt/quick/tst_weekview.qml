// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Hebdora

Item {
    id: root
    width: 800
    height: 600

    ListModel {
        id: listModel
        // Monday 12 January 2026: two overlapping meetings; Tuesday a trip of
        // three days in the lane; one event the week after.
        ListElement { title: "Review"; start: "2026-01-12T09:00"; end: "2026-01-12T10:30"; calendar: "Work"; color: "#3f7fd9"; uid: "a" }
        ListElement { title: "Call"; start: "2026-01-12T10:00"; end: "2026-01-12T11:00"; calendar: "Work"; color: "darkorange"; uid: "b" }
        ListElement { title: "Trip"; start: "2026-01-13"; end: "2026-01-16"; allDay: true; calendar: "Home"; color: "#2e9d5b"; uid: "c" }
        ListElement { title: "Later"; start: "2026-01-19T09:00"; end: "2026-01-19T10:00"; calendar: "Work"; uid: "d" }
    }

    // A test case with the helpers every case uses.
    component ViewCase: TestCase {
        when: windowShown

        function createView(properties) {
            const view = createTemporaryObject(viewComponent, root, properties || {})
            verify(view !== null, "a WeekView")
            return view
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function iso(date) { return Qt.formatDate(date, "yyyy-MM-dd") }
        function hhmm(time) { return Qt.formatTime(time, "hh:mm") }
    }

    Component {
        id: viewComponent
        WeekView {
            width: 800
            height: 600
            locale: Qt.locale("en_GB")
            showNowLine: false
        }
    }

    Component {
        id: calendarComponent
        CalendarModel {}
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: delegateComponent
        Rectangle {
            objectName: "eventDelegate"
            color: "#ff00ff"
            property string eventTitle: title
            property int eventRow: index
        }
    }

    ViewCase {
        name: "WeekViewProperties"

        function test_defaults() {
            const view = createView()
            compare(view.days, 7)
            compare(view.hourHeight, 48)
            compare(hhmm(view.workdayStart), "08:00")
            compare(hhmm(view.workdayEnd), "17:00")
            compare(hhmm(view.scrollTime), "08:00")
            compare(view.showWeekNumbers, false)
            compare(view.firstDayOfWeek, Qt.Monday)  // en_GB's
            compare(view.currentRow, -1)
            const today = new Date()
            const first = view.week
            verify(first <= today && (today - first) < 7 * 86400000, "the week of today")
            compare(first.getDay(), 1)
            // The grid starts at the working day: 8 hours scrolled out.
            compare(view.contentY, 8 * 48)
        }

        function test_clamps_data() {
            return [
                { tag: "days below", property: "days", value: 0, expected: 1 },
                { tag: "days above", property: "days", value: 9, expected: 7 },
                { tag: "days", property: "days", value: 3, expected: 3 },
                { tag: "hourHeight below", property: "hourHeight", value: 2, expected: 16 },
                { tag: "hourHeight above", property: "hourHeight", value: 1000, expected: 400 },
                { tag: "hourHeight", property: "hourHeight", value: 60, expected: 60 },
            ]
        }
        function test_clamps(data) {
            const view = createView()
            const changed = spy(view, data.property + "Changed")
            view[data.property] = data.value
            compare(view[data.property], data.expected)
            compare(changed.count, data.expected === (data.property === "days" ? 7 : 48) ? 0 : 1)
        }

        function test_times() {
            const view = createView()
            const scrolled = spy(view, "scrollTimeChanged")
            view.workdayStart = new Date(1970, 0, 1, 7, 30)
            // scrollTime follows the working day until set.
            compare(hhmm(view.scrollTime), "07:30")
            compare(scrolled.count, 1)
            view.scrollTime = new Date(1970, 0, 1, 6, 0)
            compare(hhmm(view.scrollTime), "06:00")
            compare(view.contentY, 6 * 48)
            view.workdayStart = new Date(1970, 0, 1, 9, 0)
            compare(hhmm(view.scrollTime), "06:00")
        }

        function test_zoomKeepsTheTopMinute() {
            const view = createView()
            view.scrollTime = new Date(1970, 0, 1, 6, 0)
            view.hourHeight = 96
            compare(view.contentY, 6 * 96)
        }

        function test_timeZone() {
            const view = createView()
            const changed = spy(view, "timeZoneChanged")
            view.timeZoneId = "Asia/Tokyo"
            compare(view.timeZoneId, "Asia/Tokyo")
            compare(changed.count, 1)
            ignoreWarning("Hebdora.WeekView: an invalid time zone is ignored")
            view.timeZoneId = "Nowhere/Atlantis"
            compare(view.timeZoneId, "Asia/Tokyo")
            compare(changed.count, 1)
        }

        function test_timeZoneMovesEvents() {
            const view = createView({ model: standardModel })
            view.setWeek(new Date(2026, 0, 12))
            const before = view.eventRect(0)
            // The model's times are the system's local times; shown an hour
            // later in a zone an hour ahead of it.
            view.timeZoneId = "UTC"
            const utc = view.eventRect(0)
            view.timeZoneId = "Etc/GMT-1"   // UTC+1
            const ahead = view.eventRect(0)
            compare(ahead.y - utc.y, 48)
            verify(before.width > 0)
        }
    }

    ViewCase {
        name: "WeekViewNavigation"

        function test_setWeekAligns_data() {
            return [
                { tag: "Monday first, a Thursday", first: Qt.Monday, date: new Date(2026, 0, 15), week: "2026-01-12" },
                { tag: "Sunday first, a Thursday", first: Qt.Sunday, date: new Date(2026, 0, 15), week: "2026-01-11" },
                { tag: "Sunday first, a Sunday", first: Qt.Sunday, date: new Date(2026, 0, 18), week: "2026-01-18" },
                { tag: "Saturday first, over a year", first: Qt.Saturday, date: new Date(2026, 0, 2), week: "2025-12-27" },
            ]
        }
        function test_setWeekAligns(data) {
            const view = createView()
            view.firstDayOfWeek = data.first
            view.setWeek(data.date)
            compare(iso(view.week), data.week)
        }

        function test_navigation() {
            const view = createView()
            view.setWeek(new Date(2026, 0, 15))
            const changed = spy(view, "weekChanged")
            view.showNextWeek()
            compare(iso(view.week), "2026-01-19")
            view.showPreviousWeek()
            view.showPreviousWeek()
            compare(iso(view.week), "2026-01-05")
            compare(changed.count, 3)
            compare(iso(changed.signalArguments[2][0]), "2026-01-05")
            view.setWeek(new Date(2026, 0, 6))   // the same week: no signal
            compare(changed.count, 3)
            view.showToday()
            const today = new Date()
            verify(view.week <= today && (today - view.week) < 7 * 86400000)
        }

        function test_firstDayFollowsTheLocale() {
            const view = createView()
            view.setWeek(new Date(2026, 0, 15))
            const changed = spy(view, "firstDayOfWeekChanged")
            view.locale = Qt.locale("en_US")
            compare(view.firstDayOfWeek, Qt.Sunday)
            compare(iso(view.week), "2026-01-11")
            view.firstDayOfWeek = Qt.Wednesday
            compare(iso(view.week), "2026-01-14")
            view.locale = Qt.locale("de_DE")
            compare(view.firstDayOfWeek, Qt.Wednesday)   // set: stays
            view.firstDayOfWeek = undefined              // reset: the locale's again
            compare(view.firstDayOfWeek, Qt.Monday)
            compare(iso(view.week), "2026-01-12")
            compare(changed.count, 3)
        }
    }

    ViewCase {
        name: "WeekViewModels"

        function test_listModel() {
            const view = createView({ model: listModel })
            view.setWeek(new Date(2026, 0, 12))
            compare(view.shownEvents, 3)
            view.showNextWeek()
            compare(view.shownEvents, 1)
            verify(view.eventRect(3).width > 0)
            compare(view.eventRect(0).width, 0)   // not shown
        }

        function test_listModelChanges() {
            const model = Qt.createQmlObject('import QtQuick; ListModel {}', root)
            const view = createView({ model: model })
            view.setWeek(new Date(2026, 0, 12))
            compare(view.shownEvents, 0)
            model.append({ title: "New", start: "2026-01-14T08:00", end: "2026-01-14T09:00" })
            compare(view.shownEvents, 1)
            model.setProperty(0, "start", "2026-01-21T08:00")
            model.setProperty(0, "end", "2026-01-21T09:00")
            compare(view.shownEvents, 0)
            model.setProperty(0, "start", "not a date")
            compare(view.shownEvents, 0)
            model.setProperty(0, "start", "2026-01-14T08:00")
            compare(view.shownEvents, 1)
            model.clear()
            compare(view.shownEvents, 0)
            model.destroy()
        }

        function test_overlapsSideBySide() {
            const view = createView({ model: listModel })
            view.setWeek(new Date(2026, 0, 12))
            const a = view.eventRect(0)   // 9:00-10:30, column 0 of 2
            const b = view.eventRect(1)   // 10:00-11:00, column 1 of 2
            verify(a.width > 0 && b.width > 0)
            compare(b.x, a.x + a.width)
            verify(Math.abs(a.width - b.width) <= 1)
            compare(b.y - a.y, 48)        // an hour at 48 pixels
            compare(a.height, 72)         // an hour and a half
            compare(b.height, 48)
            // The trip: one bar over Tuesday to Thursday, above the grid.
            const trip = view.eventRects(2)
            compare(trip.length, 1)
            verify(trip[0].y + trip[0].height <= a.y + view.contentY - 9 * 48)
            const tuesday = view.dateTimeAt(Qt.point(trip[0].x + 1, trip[0].y + 1))
            compare(iso(tuesday), "2026-01-13")
            const thursday = view.dateTimeAt(Qt.point(trip[0].x + trip[0].width - 1, trip[0].y + 1))
            compare(iso(thursday), "2026-01-15")
        }

        function test_cppModel() {
            const view = createView({ model: standardModel })
            view.setWeek(new Date(2026, 0, 12))
            compare(view.shownEvents, 2)
            const review = view.eventRect(0)
            const lunch = view.eventRect(1)
            verify(lunch.x > review.x)
            compare(lunch.height, 48)
        }

        function test_calendarModel() {
            const view = createView()
            const calendars = createTemporaryObject(calendarComponent, root, { view: view })
            view.model = calendars
            verify(calendars.addFile(fixtures + "/week.ics"))
            view.setWeek(new Date(2026, 0, 12))
            compare(view.shownEvents, 2)
            compare(calendars.count, 2)   // it follows the view's week
            view.showNextWeek()
            compare(view.shownEvents, 1)
            verify(!calendars.addFile(fixtures + "/missing.ics"))
        }

        function test_modelGoesAway() {
            const model = Qt.createQmlObject('import QtQuick; ListModel { ListElement { title: "x"; start: "2026-01-12T09:00" } }', root)
            const view = createView({ model: model })
            view.setWeek(new Date(2026, 0, 12))
            compare(view.shownEvents, 1)
            model.destroy()
            wait(0)
            compare(view.model, null)
            compare(view.shownEvents, 0)
        }
    }

    ViewCase {
        name: "WeekViewInput"

        function centre(r) { return Qt.point(r.x + r.width / 2, r.y + r.height / 2) }

        function test_clicks() {
            const view = createView({ model: listModel })
            view.setWeek(new Date(2026, 0, 12))
            const clicked = spy(view, "clicked")
            const activated = spy(view, "activated")
            const dateTimeClicked = spy(view, "dateTimeClicked")
            const b = centre(view.eventRect(1))
            mouseClick(view, b.x, b.y)
            compare(clicked.count, 1)
            compare(clicked.signalArguments[0][0], 1)
            compare(view.currentRow, 1)
            mouseDoubleClickSequence(view, b.x, b.y)
            compare(activated.count, 1)
            compare(activated.signalArguments[0][0], 1)
            // Free grid: Friday at 14:00 and a bit.
            const a = view.eventRect(0)
            const friday = a.x + 4 * (view.width - a.x) / 7 + 10
            const y = a.y + 5 * 48 + 10   // 14:12
            mouseClick(view, friday, y)
            compare(dateTimeClicked.count, 1)
            const at = dateTimeClicked.signalArguments[0][0]
            compare(iso(at), "2026-01-16")
            compare(Qt.formatTime(at, "hh:mm"), "14:12")
        }

        function test_dragAndWheelScroll() {
            const view = createView({ model: listModel })
            const top = view.contentY
            mouseDrag(view, 400, 400, 0, -100)
            verify(view.contentY > top, "dragging up scrolls down")
            view.contentY = -50
            compare(view.contentY, 0)
            view.contentY = 100000
            compare(view.contentY, view.maximumContentY)
            mouseWheel(view, 400, 400, 0, 120)
            compare(view.contentY, view.maximumContentY - 48)
            mouseWheel(view, 400, 400, 0, 120, Qt.NoButton, Qt.ControlModifier)
            verify(view.hourHeight > 48, "Ctrl+wheel zooms in")
        }

        function test_flickGoesOn() {
            const view = createView({ model: listModel })
            view.contentY = 0
            mousePress(view, 400, 500)
            for (let step = 1; step <= 8; ++step) mouseMove(view, 400, 500 - 25 * step, 10)
            mouseRelease(view, 400, 300, Qt.LeftButton, Qt.NoModifier, 5)
            const atRelease = view.contentY
            verify(atRelease > 0)
            tryVerify(() => view.contentY > atRelease + 20, 2000, "the grid flicks on")
            // A press stops it.
            mousePress(view, 400, 400)
            const held = view.contentY
            wait(100)
            compare(view.contentY, held)
            mouseRelease(view, 400, 400)
        }

        function test_pinchZooms() {
            const view = createView({ model: listModel })
            function pinch(from, to) {
                const touch = touchEvent(view)
                touch.press(0, view, 400 - from, 300).press(1, view, 400 + from, 300).commit()
                for (let step = 1; step <= 10; ++step) {
                    const half = from + (to - from) * step / 10
                    touch.move(0, view, 400 - half, 300).move(1, view, 400 + half, 300).commit()
                }
                touch.release(0, view).release(1, view).commit()
            }
            const before = view.hourHeight
            pinch(20, 100)
            verify(view.hourHeight > before, "spread apart: " + view.hourHeight)
            const zoomed = view.hourHeight
            pinch(100, 20)
            verify(view.hourHeight < zoomed, "pinched together: " + view.hourHeight)
        }

        function test_keyboard() {
            const view = createView({ model: listModel })
            view.setWeek(new Date(2026, 0, 12))
            view.forceActiveFocus()
            verify(view.activeFocus)
            const activated = spy(view, "activated")
            keyClick(Qt.Key_Down)
            compare(view.currentRow, 0)      // Monday's first event
            keyClick(Qt.Key_Down)
            compare(view.currentRow, 1)
            keyClick(Qt.Key_Up)
            compare(view.currentRow, 0)
            keyClick(Qt.Key_Right)           // Tuesday: the trip's bar
            compare(view.currentRow, 2)
            keyClick(Qt.Key_Return)
            compare(activated.count, 1)
            compare(activated.signalArguments[0][0], 2)
            keyClick(Qt.Key_Home, Qt.ControlModifier)
            compare(view.currentRow, 0)
            keyClick(Qt.Key_End)
            compare(view.currentRow, 1)
            keyClick(Qt.Key_PageDown)
            compare(iso(view.week), "2026-01-19")
            compare(view.currentRow, -1)     // its event is not shown
            keyClick(Qt.Key_PageUp)
            compare(iso(view.week), "2026-01-12")
        }
    }

    ViewCase {
        name: "WeekViewPicture"

        function colourAt(image, p) {
            return image.pixel(Math.round(p.x), Math.round(p.y))
        }

        function test_grabMatchesTheLayout() {
            const view = createView({ model: listModel })
            view.setWeek(new Date(2026, 0, 12))
            waitForRendering(view)
            const image = grabImage(view)
            // Each event's box in its colour, below its text, inside its rectangle.
            const cases = [ { row: 0, colour: "#3f7fd9" }, { row: 1, colour: "#ff8c00" },
                            { row: 2, colour: "#2e9d5b" } ]
            for (const c of cases) {
                const r = view.eventRect(c.row)
                const p = Qt.point(r.x + 4, r.y + r.height - 4)
                verify(Qt.colorEqual(colourAt(image, p), c.colour),
                       "row " + c.row + " at " + p + ": " + colourAt(image, p))
            }
            // Between the columns of the two meetings and right of them: no event colour.
            const a = view.eventRect(0)
            const b = view.eventRect(1)
            const beside = Qt.point(b.x + b.width + 2, b.y + 10)
            verify(!Qt.colorEqual(colourAt(image, beside), "#ff8c00"))
            verify(!Qt.colorEqual(colourAt(image, Qt.point(a.x + 4, a.y - 4)), "#3f7fd9"))
        }

        function test_eventDelegate() {
            const view = createView({ model: listModel, eventDelegate: delegateComponent })
            view.setWeek(new Date(2026, 0, 12))
            waitForRendering(view)
            const image = grabImage(view)
            for (const row of [0, 1, 2]) {
                const r = view.eventRect(row)
                verify(Qt.colorEqual(colourAt(image, Qt.point(r.x + r.width / 2, r.y + r.height / 2)),
                                     "#ff00ff"), "row " + row)
            }
            // The delegates know their events.
            let titles = []
            const stack = [view]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.objectName === "eventDelegate") titles.push(item.eventTitle + item.eventRow)
                for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
            }
            titles.sort()
            compare(titles, ["Call1", "Review0", "Trip2"])
            view.eventDelegate = null
            waitForRendering(view)
            const plain = grabImage(view)
            const r = view.eventRect(0)
            verify(Qt.colorEqual(plain.pixel(r.x + 4, r.y + r.height - 4), "#3f7fd9"))
        }
    }

    ViewCase {
        name: "WeekViewAccessibility"

        function named(item, objectName) {
            let found = []
            const stack = [item]
            while (stack.length > 0) {
                const next = stack.shift()
                if (next.objectName === objectName) found.push(next)
                for (let i = 0; i < next.children.length; ++i) stack.push(next.children[i])
            }
            return found
        }

        function test_tableOfDays() {
            const view = createView({ model: listModel })
            view.setWeek(new Date(2026, 0, 12))
            const tables = named(view, "hebdora_accessibleTable")
            compare(tables.length, 1)
            compare(tables[0].Accessible.role, Accessible.Table)
            const days = named(tables[0], "hebdora_accessibleDay")
            compare(days.length, 7)
            compare(days[0].Accessible.role, Accessible.Column)
            compare(days[0].Accessible.name, "Monday, 12 January 2026")
            // Monday's events in time order, named as the widget names them.
            const monday = named(days[0], "hebdora_accessibleEvent")
            compare(monday.map(e => e.Accessible.name), ["09:00–10:30 Review, Work", "10:00–11:00 Call, Work"])
            compare(monday[0].Accessible.role, Accessible.Cell)
            const tuesday = named(days[1], "hebdora_accessibleEvent")
            compare(tuesday.map(e => e.Accessible.name), ["all day Trip, Home"])
            // Scrolled away, Monday's events are not visible.
            verify(monday[0].visible)
            view.contentY = view.maximumContentY
            verify(!monday[0].visible)
            verify(tuesday[0].visible)   // the lane stays
            view.currentRow = 1
            verify(monday[1].Accessible.selected)
            view.showNextWeek()
            const next = named(named(view, "hebdora_accessibleTable")[0], "hebdora_accessibleEvent")
            compare(next.map(e => e.Accessible.name), ["09:00–10:00 Later, Work"])
        }

        ListModel {
            id: dayModel
            ListElement { title: "Early"; start: "2026-01-12T00:30"; end: "2026-01-12T01:30"; uid: "e" }
            ListElement { title: "Night"; start: "2026-01-12T03:00"; end: "2026-01-12T04:00"; uid: "n" }
            ListElement { title: "Late"; start: "2026-01-12T21:00"; end: "2026-01-12T22:00"; uid: "l" }
        }

        function test_itemsOnlyNearTheView() {
            const view = createView({ model: dayModel, hourHeight: 200 })
            view.setWeek(new Date(2026, 0, 12))
            const cells = () => named(view, "hebdora_accessibleEvent")
            const names = () => cells().map(e => e.Accessible.name)
            view.contentY = 0
            compare(names(), ["00:30–01:30 Early", "03:00–04:00 Night"])
            verify(cells()[0].visible)
            verify(!cells()[1].visible)
            // Scrolled into view, the late event comes to have an item; the
            // others, far away, have none.
            view.contentY = view.maximumContentY
            compare(names(), ["21:00–22:00 Late"])
            verify(cells()[0].visible)
            // The current event keeps its item out of view, the others come
            // back before it in keyboard order.
            view.currentRow = 2
            view.contentY = 0
            compare(names(), ["00:30–01:30 Early", "03:00–04:00 Night", "21:00–22:00 Late"])
            verify(!cells()[2].visible)
            verify(cells()[2].Accessible.selected)
        }
    }


    ViewCase {
        name: "WeekViewEditing"

        ListModel {
            id: editModel
            ListElement { title: "Review"; start: "2026-01-12T09:00:00"; end: "2026-01-12T10:00:00"; uid: "a"; readOnly: false }
            ListElement { title: "Trip"; start: "2026-01-13"; end: "2026-01-15"; allDay: true; uid: "b"; readOnly: true }
        }

        function init() {
            editModel.setProperty(0, "start", "2026-01-12T09:00:00")
            editModel.setProperty(0, "end", "2026-01-12T10:00:00")
        }

        function test_keysNeedEditable() {
            const view = createView({ model: editModel })
            view.setWeek(new Date(2026, 0, 12))
            view.forceActiveFocus()
            view.currentRow = 0
            keyClick(Qt.Key_Down, Qt.ControlModifier)
            compare(editModel.get(0).start, "2026-01-12T09:00:00")
            // Editable, but the element is read-only.
            view.editable = true
            view.currentRow = 1
            const committed = spy(view, "editCommitted")
            keyClick(Qt.Key_Right, Qt.ControlModifier)
            compare(editModel.get(1).start, "2026-01-13")
            compare(committed.count, 0)
        }

        function test_moveAndResize_data() {
            return [
                { tag: "later", key: Qt.Key_Down, modifiers: Qt.ControlModifier, start: "2026-01-12T09:15:00", end: "2026-01-12T10:15:00" },
                { tag: "earlier", key: Qt.Key_Up, modifiers: Qt.ControlModifier, start: "2026-01-12T08:45:00", end: "2026-01-12T09:45:00" },
                { tag: "next day", key: Qt.Key_Right, modifiers: Qt.ControlModifier, start: "2026-01-13T09:00:00", end: "2026-01-13T10:00:00" },
                { tag: "longer", key: Qt.Key_Down, modifiers: Qt.ShiftModifier, start: "2026-01-12T09:00:00", end: "2026-01-12T10:15:00" },
                { tag: "shorter", key: Qt.Key_Up, modifiers: Qt.ShiftModifier, start: "2026-01-12T09:00:00", end: "2026-01-12T09:45:00" },
            ]
        }
        function test_moveAndResize(data) {
            const view = createView({ model: editModel, editable: true })
            view.setWeek(new Date(2026, 0, 12))
            view.forceActiveFocus()
            view.currentRow = 0
            const committed = spy(view, "editCommitted")
            keyClick(data.key, data.modifiers)
            compare(editModel.get(0).start, data.start)
            compare(editModel.get(0).end, data.end)
            compare(committed.count, 1)
            compare(committed.signalArguments[0][0], 0)
            compare(view.currentRow, 0)
        }

        function test_neverShorterThanAStep() {
            const view = createView({ model: editModel, editable: true, snapMinutes: 60 })
            view.setWeek(new Date(2026, 0, 12))
            view.forceActiveFocus()
            view.currentRow = 0
            keyClick(Qt.Key_Up, Qt.ShiftModifier)
            compare(editModel.get(0).end, "2026-01-12T10:00:00")
        }

        function test_requests() {
            const view = createView({ model: editModel, editable: true })
            view.setWeek(new Date(2026, 0, 12))
            view.forceActiveFocus()
            const create = spy(view, "createRequested")
            const remove = spy(view, "deleteRequested")
            view.currentRow = 0
            keyClick(Qt.Key_Delete)
            compare(remove.count, 1)
            compare(remove.signalArguments[0][0], 0)
            compare(editModel.count, 2)   // the view deletes nothing
            // Free grid on Wednesday at 14:40: an hour from 14:30.
            const r = view.eventRect(0)
            const x = r.x + 2 * (view.width - r.x) / 7 + 20
            mouseDoubleClickSequence(view, x, r.y + 5 * 48 + 32)
            compare(create.count, 1)
            compare(Qt.formatDateTime(create.signalArguments[0][0], "yyyy-MM-dd hh:mm"), "2026-01-14 14:30")
            compare(Qt.formatDateTime(create.signalArguments[0][1], "yyyy-MM-dd hh:mm"), "2026-01-14 15:30")
            compare(create.signalArguments[0][2], false)
        }
    }

}
