// SPDX-License-Identifier: MIT
// hebdora-demo --quick: the week view of the QML module over the sample
// calendars and the files given, with a bar to walk the weeks and zoom.
import QtQuick
import Hebdora

Rectangle {
    id: root
    width: 1100
    height: 800
    color: palette.window

    SystemPalette { id: palette }

    CalendarModel {
        id: calendars
        view: week
        Component.onCompleted: {
            for (let i = 0; i < sampleNames.length; ++i) addText(sampleTexts[i], sampleNames[i])
            for (const file of demoFiles) {
                if (!addFile(file)) console.warn(file + ": cannot be read")
            }
        }
    }

    Row {
        id: bar
        spacing: 6
        padding: 6
        Repeater {
            model: [
                { label: "◀", act: () => week.showPreviousWeek() },
                { label: qsTr("Today"), act: () => week.showToday() },
                { label: "▶", act: () => week.showNextWeek() },
                { label: "−", act: () => week.hourHeight = week.hourHeight * 4 / 5 },
                { label: "+", act: () => week.hourHeight = week.hourHeight * 5 / 4 + 1 },
            ]
            delegate: Rectangle {
                width: label.implicitWidth + 16
                height: label.implicitHeight + 8
                radius: 3
                color: area.pressed ? palette.mid : palette.button
                border.color: palette.mid
                Text { id: label; anchors.centerIn: parent; text: modelData.label; color: palette.buttonText }
                MouseArea { id: area; anchors.fill: parent; onClicked: modelData.act() }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: week.week.toLocaleDateString(week.locale, Locale.LongFormat)
            color: palette.windowText
        }
    }

    WeekView {
        id: week
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        focus: true
        showWeekNumbers: true
        locale: demoLocale !== "" ? Qt.locale(demoLocale) : Qt.locale()
        model: calendars
        Component.onCompleted: if (demoWeek !== "") setWeek(new Date(demoWeek + "T12:00"))
    }
}
