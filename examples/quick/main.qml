// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Hebdora

ApplicationWindow {
    id: window
    width: 1100
    height: 760
    visible: true
    title: qsTr("Hebdora week")

    CalendarModel {
        id: calendars
        view: week
    }

    FileDialog {
        id: chooser
        title: qsTr("Open calendars")
        nameFilters: [qsTr("iCalendar files (*.ics)"), qsTr("All files (*)")]
        fileMode: FileDialog.OpenFiles
        onAccepted: {
            for (const file of selectedFiles) calendars.addFile(file)
        }
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { text: qsTr("Open…"); onClicked: chooser.open() }
            ToolButton { text: "◀"; onClicked: week.showPreviousWeek() }
            ToolButton { text: qsTr("Today"); onClicked: week.showToday() }
            ToolButton { text: "▶"; onClicked: week.showNextWeek() }
            Label {
                Layout.fillWidth: true
                text: week.week.toLocaleDateString(week.locale, Locale.LongFormat)
                elide: Text.ElideRight
            }
            ToolButton { text: "−"; onClicked: week.hourHeight = week.hourHeight * 4 / 5 }
            ToolButton { text: "+"; onClicked: week.hourHeight = week.hourHeight * 5 / 4 + 1 }
            CheckBox {
                text: qsTr("Week numbers")
                checked: week.showWeekNumbers
                onToggled: week.showWeekNumbers = checked
            }
        }
    }

    WeekView {
        id: week
        anchors.fill: parent
        model: calendars
        focus: true
        onActivated: (row) => status.text = qsTr("Activated row %1").arg(row)
        onDateTimeClicked: (at) => status.text = at.toLocaleString(week.locale, Locale.ShortFormat)
    }

    footer: Label {
        id: status
        padding: 4
        text: calendars.problems.length > 0 ? calendars.problems[0] : qsTr("%n event(s)", "", week.shownEvents)
    }

    Component.onCompleted: {
        if (initialWeek !== "") week.setWeek(new Date(initialWeek + "T12:00"))
        for (const file of initialFiles) calendars.addFile(file)
    }
}
