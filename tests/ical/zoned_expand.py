# SPDX-License-Identifier: MIT
"""Expands zoned recurrence rules with python-dateutil and zoneinfo, for the
zoned differential test.

Reads lines "ZONE<TAB>SEED<TAB>AT<TAB>RULE<TAB>SKIP<TAB>DAYS" and writes, for each:
  ok<TAB>DTSTART<TAB>FIRST_DAY<TAB>UTC starts in the days
or "skip<TAB>reason". SEED is a naive wall time (YYYYMMDDTHHMMSS); AT is
"any" (SEED as it is), "gap" or "fold": then SEED's year's first change of
the zone that opens a gap (or makes a fold), at the middle of it. DTSTART is
the rule's first start from SEED. The days are DAYS UTC days from DTSTART's
date plus SKIP. The rule is expanded on naive wall times, each start then
placed in the zone with fold=0: in a gap the offset before it, in a fold the
first of the two. UNTIL (UTC) is compared with the placed starts. Two wall
times placed at the same moment (an HOURLY start in a gap and the one after
it) are one start, as a recurrence set holds no duplicates.

A rule whose expansion takes more than MAX_CALLS Python function calls is
skipped: a count of work rather than a clock, the same on every machine.
"""
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

from dateutil.rrule import rrulestr

MAX_CALLS = 40000
UTC = timezone.utc


class Timeout(Exception):
    pass


class CallBudget:
    def __init__(self):
        self.calls = 0

    def __call__(self, frame, event, arg):
        if event == "call":
            self.calls += 1
            if self.calls > MAX_CALLS:
                raise Timeout()
        return None

    def __enter__(self):
        self.calls = 0
        sys.settrace(self)
        return self

    def __exit__(self, *_):
        sys.settrace(None)
        return False


def parse(stamp):
    return datetime.strptime(stamp, "%Y%m%dT%H%M%S")


def stamp(d):
    return "%04d%02d%02dT%02d%02d%02d" % (d.year, d.month, d.day, d.hour, d.minute, d.second)


def placed(wall, zone):
    return wall.replace(tzinfo=zone, fold=0).astimezone(UTC).replace(tzinfo=None)


def change(year, zone, gap):
    """The wall time in the middle of the year's first gap (or fold), or None."""
    t = datetime(year, 1, 1, tzinfo=UTC)
    end = datetime(year + 1, 1, 1, tzinfo=UTC)
    before = t.astimezone(zone).utcoffset()
    while t < end:
        t += timedelta(minutes=30)
        after = t.astimezone(zone).utcoffset()
        if after != before and (after > before) == gap:
            # The change is at t or in the half hour before it.
            at = t - timedelta(minutes=30)
            while at.astimezone(zone).utcoffset() == before:
                at += timedelta(minutes=1)
            step = abs(after - before)
            wall = (at + before).replace(tzinfo=None)  # the clock just before the change
            return wall + step / 2 if gap else wall - step / 2
        before = after
    return None


def main():
    budget = CallBudget()
    out = []
    for line in sys.stdin:
        name, seed, at, rule, skip, days = line.rstrip("\n").split("\t")
        zone = ZoneInfo(name)
        try:
            start = parse(seed)
            if at != "any":
                start = change(start.year, zone, at == "gap")
                if start is None:
                    raise ValueError("no change")
            parts = rule.split(";")
            until = [p for p in parts if p.startswith("UNTIL=")]
            until = parse(until[0][6:-1]) if until else None
            rule = ";".join(p for p in parts if not p.startswith("UNTIL="))
            with budget:
                first = next(iter(rrulestr(rule, dtstart=start)), None)
                if first is None:
                    raise ValueError("no start")
                if until is not None and placed(first, zone) > until:
                    raise ValueError("UNTIL before DTSTART")
                day = datetime(first.year, first.month, first.day) + timedelta(days=int(skip))
                last = day + timedelta(days=int(days))
                starts = []
                for wall in rrulestr(rule, dtstart=first):
                    if wall > last + timedelta(days=1):
                        break
                    utc = placed(wall, zone)
                    if until is not None and utc > until:
                        break
                    if day <= utc < last:
                        starts.append(utc)
            out.append("ok\t%s\t%s\t%s" % (stamp(first), stamp(day),
                                           " ".join(map(stamp, sorted(set(starts))))))
        except Timeout:
            out.append("skip\ttoo slow")
        except (ValueError, OverflowError) as e:
            out.append("skip\t%s" % e)
    sys.stdout.write("\n".join(out) + "\n")


main()
