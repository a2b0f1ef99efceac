# SPDX-License-Identifier: MIT
"""hebdora.CalDavClient and CalDavModel against a Radicale server on a free
loopback port: discovery hands Python its calendar records, and the model
shows the server's events in the view's week."""

import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from PyQt6.QtCore import QDate, QEventLoop, Qt, QTime, QTimer, QTimeZone, QUrl
from PyQt6.QtWidgets import QApplication

import hebdora

USER, PASSWORD = "ann", "secret-for-tests"

EVENT = b"""BEGIN:VCALENDAR\r
VERSION:2.0\r
PRODID:-//Hebdora//Python test//EN\r
BEGIN:VEVENT\r
UID:review@example.com\r
DTSTAMP:20260101T000000Z\r
DTSTART:20260113T090000Z\r
DTEND:20260113T103000Z\r
SUMMARY:Review\r
END:VEVENT\r
END:VCALENDAR\r
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(signal, timeout_ms=10000):
    """Runs the event loop until signal is emitted; its arguments, or None."""
    loop = QEventLoop()
    got = []

    def done(*args):
        got.append(args)
        loop.quit()

    signal.connect(done)
    QTimer.singleShot(timeout_ms, loop.quit)
    loop.exec()
    signal.disconnect(done)
    return got[0] if got else None


class RadicaleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        users = os.path.join(cls.dir.name, "users")
        config = os.path.join(cls.dir.name, "config")
        with open(users, "w") as f:
            f.write("%s:%s\n" % (USER, PASSWORD))
        cls.port = free_port()
        with open(config, "w") as f:
            f.write("[server]\nhosts = 127.0.0.1:%d\n[auth]\ntype = htpasswd\n"
                    "htpasswd_filename = %s\nhtpasswd_encryption = plain\ndelay = 0\n"
                    "[storage]\nfilesystem_folder = %s\n[rights]\ntype = owner_only\n"
                    "[web]\ntype = none\n[logging]\nlevel = warning\n"
                    % (cls.port, users, os.path.join(cls.dir.name, "collections")))
        cls.server = subprocess.Popen([sys.executable, "-m", "radicale", "--config", config],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", cls.port), timeout=0.05).close()
                break
            except OSError:
                time.sleep(0.05)
        else:
            cls.tearDownClass()
            raise unittest.SkipTest("radicale did not start")
        cls.request("MKCALENDAR", "/ann/work/",
                    b'<?xml version="1.0"?><C:mkcalendar xmlns:D="DAV:" '
                    b'xmlns:C="urn:ietf:params:xml:ns:caldav"><D:set><D:prop>'
                    b'<D:displayname>Work</D:displayname></D:prop></D:set></C:mkcalendar>', 201)
        cls.request("PUT", "/ann/work/review.ics", EVENT, 201)

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.dir.cleanup()

    @classmethod
    def request(cls, method, path, body, status):
        import base64
        connection = http.client.HTTPConnection("127.0.0.1", cls.port, timeout=10)
        token = base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        connection.request(method, path, body, {"Authorization": "Basic " + token,
                                                "Content-Type": "text/calendar"})
        response = connection.getresponse()
        response.read()
        connection.close()
        assert response.status == status, (method, path, response.status)

    def client(self):
        client = hebdora.CalDavClient()
        self.assertTrue(client.setServer(QUrl("http://127.0.0.1:%d/" % self.port)))
        client.setUserName(USER)
        client.setPassword(PASSWORD)
        client.setPollInterval(0)
        return client

    def test_discovery_reaches_python(self):
        client = self.client()
        errors = []
        client.error.connect(lambda status, url, text: errors.append((status, text)))
        client.discover()
        args = wait_for(client.discovered)
        self.assertIsNotNone(args, errors)
        (calendars,) = args
        self.assertEqual([c.displayName for c in calendars], ["Work"])
        self.assertIsInstance(calendars[0], hebdora.CalDavCalendar)
        self.assertTrue(calendars[0].url.path().endswith("/ann/work/"))
        self.assertFalse(calendars[0].readOnly)
        self.assertEqual([c.displayName for c in client.calendars()], ["Work"])

    def test_model_shows_the_servers_week(self):
        client = self.client()
        model = hebdora.CalDavModel(client)
        view = hebdora.WeekView()
        view.setTimeZone(QTimeZone(b"UTC"))
        view.setFirstDayOfWeek(Qt.DayOfWeek.Monday)
        view.setWeek(QDate(2026, 1, 12))
        self.assertTrue(model.follow(view))
        view.setModel(model)
        client.discover()
        deadline = time.monotonic() + 10
        while model.rowCount() == 0 and time.monotonic() < deadline:
            wait_for(model.refreshed, 1000)
        self.assertEqual(model.rowCount(), 1)
        index = model.index(0, 0)
        self.assertEqual(model.data(index), "Review")
        self.assertEqual(model.data(index, hebdora.StartRole).time(), QTime(9, 0))
        self.assertTrue(model.resourceUrl(index).path().endswith("/review.ics"))


if __name__ == "__main__":
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    app = QApplication(sys.argv[:1])
    unittest.main()
